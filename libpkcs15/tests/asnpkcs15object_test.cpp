/*
 * Checks the general object record: common attributes, class attributes, an optional [0] and a
 * required [1], each of the last two in explicit or implicit tagging. Paths and a NULL fill the
 * template parameters, so the same small elements serve for all positions. Records are read from
 * hex, OpenSSL output and the Python writer, and must be written back in the tagging form they
 * were found in. That form is state kept inside the attribute objects, which clear and a new read
 * set back to explicit.
 */
#include "libpkcs15/asnpkcs15object.h"

#include <gtest/gtest.h>

#include <string>

#include "libasn/asnbool.h"
#include "libpkcs15/asnpkcs15path.h"
#include "pkcs15test.h"

namespace {

using namespace pkcs15test;

// A record whose class and type attributes are paths and whose [0] holds a NULL.
using Record = ASNPkcs15Object<ASNPkcs15Path, ASNnull, ASNPkcs15Path>;

// The hex may contain blanks, and wasSubClass counts only for rows whose result is 1.
struct ReadCase {
    const char *name;
    const char *hex;
    int result;
    bool wasSubClass;
};

// In the first row 3000 is the empty common part, 300404023f00 the class path and a106 an explicit
// [1] around a whole path, in all 2 + 6 + 8 = 16 = 0x10 bytes. In the implicit rows the context
// tag replaces the inner one: a10404025015 has no 30 of its own, and the NULL becomes 8000.
const ReadCase kReadCases[] = {
    {"no [0]", "30103000300404023f00a106300404025015", 1, false},
    {"explicit [0] and [1]", "30143000300404023f00a0020500a106300404025015", 1, true},
    {"implicit [0]", "30123000300404023f008000a106300404025015", 1, true},
    {"implicit [1]", "300e3000300404023f00a10404025015", 1, false},
    {"implicit [1] with an index", "30113000300404023f00a10704025015020105", 1, false},
    {"[1] before [0]", "30143000300404023f00a106300404025015a0020500", 0, false},
    {"third context element", "30163000300404023f00a0020500a106300404025015a200", 0, false},
    {"no [1]", "300c3000300404023f00a0020500", 0, false},
    {"two [1]", "30183000300404023f00a106300404025015a106300404025015", 0, false},
    {"two [0]", "30183000300404023f00a0020500a0020500a106300404025015", 0, false},
    {"trailing element", "30123000300404023f00a1063004040250150500", 0, false},
    {"application class", "30103000300404023f006106300404025015", 0, false},
    {"[2] for [1]", "30103000300404023f00a206300404025015", 0, false},
    {"explicit [1] with more inside", "30123000300404023f00a10830040402501505 00", 0, false},
    {"[0] neither form", "30153000300404023f00a003020100a106300404025015", 0, false},
    {"no class attributes", "30043000a100", 0, false},
};

// The result serves twice, as the input to decode and as the text the rewritten record is compared
// with, so it must have the exact form toHex gives.
std::string withoutBlanks(const char *hex) {
    std::string out;
    for (const char *p = hex; *p; ++p)
        if (*p != ' ') out += *p;
    return out;
}

TEST(Pkcs15Object, ReadTable) {
    for (const ReadCase &c : kReadCases) {
        SCOPED_TRACE(c.name);
        const std::string hex = withoutBlanks(c.hex);
        Record record;
        const int r = readAll(record, fromHex(hex));
        // Any positive result counts as 1, but zero and negative results are compared exactly, so
        // an expected 0 is not met by a negative result.
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        if (r <= 0) continue;
        EXPECT_EQ(record.wasSubClassAttributes, c.wasSubClass);
        // Written back in the form found, and that reads to itself.
        const Bytes again = encoded(record);
        EXPECT_EQ(toHex(again), hex);
        Record reread;
        ASSERT_GT(readAll(reread, again), 0);
        EXPECT_EQ(encoded(reread), again);
    }
}

TEST(Pkcs15Object, ImplicitFormUntilCleared) {
    Record record;
    ASSERT_GT(readAll(record, fromHex("30103000300404023f008000a10404025015")), 0);
    // Both tags are implicit in this input, 8000 and a104, and the form is remembered for each
    // attribute separately.
    EXPECT_FALSE(pkcs15asn::isExplicitForm(record.subClassAttributes));
    EXPECT_FALSE(pkcs15asn::isExplicitForm(record.typeAttributes));
    EXPECT_EQ(record.typeAttributes.getFileIds(nullptr, 0), 1);

    // Clearing has to drop the presence of [0] and the implicit form as well as the values.
    // Otherwise the encoding below would carry [0] or start its [1] with a104.
    record.clear();
    EXPECT_FALSE(record.wasSubClassAttributes);
    const unsigned short id = 0x5015;
    ASSERT_TRUE(record.typeAttributes.setFileIds(&id, 1));
    // The class path was cleared and not set again, so it is written as an empty path, 30020400.
    EXPECT_EQ(toHex(encoded(record)), "300e300030020400a106300404025015");

    // A new read starts from the explicit form.
    ASSERT_GT(readAll(record, fromHex("30103000300404023f00a106300404025015")), 0);
    EXPECT_TRUE(pkcs15asn::isExplicitForm(record.typeAttributes));
}

// The constructor takes the outer tag. 0x81 with the constructed bit 0x20 gives 0xa1, the first
// byte of the record, and an ordinary SEQUENCE is then refused with 0.
TEST(Pkcs15Object, ContextTaggedRecord) {
    Record record(0x81);
    ASSERT_GT(readAll(record, fromHex("a1103000300404023f00a106300404025015")), 0);
    EXPECT_EQ(toHex(encoded(record)), "a1103000300404023f00a106300404025015");
    EXPECT_EQ(readAll(record, fromHex("30103000300404023f00a106300404025015")), 0);
}

// The buffer is declared before the record and so outlives it, which matters if the record refers
// to the bytes it was read from. The parts must still be readable in this mode, not only the whole
// encoding.
TEST(Pkcs15Object, ReadAsConstant) {
    const Bytes der = fromHex("30143000300404023f00a0020500a106300404025015");
    Record record;
    ASSERT_GT(readAll(record, der, ASN_FLAG_CONST), 0);
    EXPECT_TRUE(record.wasSubClassAttributes);
    EXPECT_EQ(encoded(record), der);
    EXPECT_EQ(record.classAttributes.getFileIds(nullptr, 0), 1);
}

TEST(Pkcs15Object, OpensslFixtures) {
    struct Case {
        const char *name;
        const char *tagging;  // of [0] and [1]
        bool explicitForm;
    } cases[] = {
        {"explicit", "EXPLICIT", true},
        {"implicit", "IMPLICIT", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string t = c.tagging;
        // The same tagging word is inserted for [0] and [1], so one template yields both fixtures.
        // The path is used twice, as class and as type attributes.
        const Bytes der = asntest::opensslGenconf(
            "asn1=SEQUENCE:record\n[record]\ncommon=SEQUENCE:common\nclass=SEQUENCE:path\nsub=" + t +
            ":0,NULL\ntype=" + t + ":1,SEQUENCE:path\n[common]\nlabel=UTF8:Certyfikat\n"
            "flags=FORMAT:BITLIST,BITSTRING:1\n[path]\npath=FORMAT:HEX,OCTETSTRING:3F005015\nindex=INTEGER:0\n");
        Record record;
        ASSERT_GT(readAll(record, der), 0) << toHex(der);
        EXPECT_TRUE(record.wasSubClassAttributes);
        EXPECT_EQ(pkcs15asn::isExplicitForm(record.typeAttributes), c.explicitForm);
        EXPECT_TRUE(record.commonObjectAttributes.wasLabel);
        EXPECT_EQ(record.typeAttributes.getFileIds(nullptr, 0), 2);
        EXPECT_EQ(encoded(record), der);
    }
}

TEST(Pkcs15Object, IndependentReaderAndWriter) {
    Record ours;
    // The null pointer with zero length means no authId, and the expected JSON accordingly has
    // only a label and flags.
    ASSERT_TRUE(ours.commonObjectAttributes.set("Klucz", PKCS15_OBJECT_FLAG_PRIVATE, nullptr, 0, 0));
    const unsigned short ids[] = {0x3F00, 0x4401};
    // A count of 1 takes only 3F00 from the array, and with index and length both 0 neither
    // element is written.
    ASSERT_TRUE(ours.classAttributes.set(ids, 1, 0, 0));
    // A length of 128 makes both elements appear, index 0 included. 128 is 0x80 and needs a
    // leading zero, hence 80020080 at the end of the expected path.
    ASSERT_TRUE(ours.typeAttributes.set(ids, 2, 0, 128));
    // A NULL has no value to set, so this flag alone decides that [0] is written.
    ours.wasSubClassAttributes = true;
    const nlohmann::json values = pyDecode("PKCS15Object", encoded(ours));
    EXPECT_EQ(values["commonObjectAttributes"],
              nlohmann::json::parse(R"({"label": "Klucz", "flags": ["private"]})"));
    EXPECT_EQ(values["classAttributes"], "300404023f00");
    EXPECT_EQ(values["subClassAttributes"], "0500");
    EXPECT_EQ(values["typeAttributes"], "300d04043f00440102010080020080");

    const Bytes der = pyEncode("PKCS15Object", nlohmann::json::parse(R"({"commonObjectAttributes": {"authId": "01"},
        "classAttributes": "300404025031", "typeAttributes": "300a04043f00503102020100"})"));
    Record theirs;
    ASSERT_GT(readAll(theirs, der), 0) << toHex(der);
    EXPECT_FALSE(theirs.wasSubClassAttributes);
    EXPECT_TRUE(theirs.commonObjectAttributes.wasAuthId);
    EXPECT_TRUE(theirs.typeAttributes.wasIndex);
    // The index was written as 02020100, and 0x0100 is 256.
    EXPECT_EQ(theirs.typeAttributes.index.toUint64(), 256u);
    EXPECT_EQ(encoded(theirs), der);
}

}  // namespace
