/*
 * Checks the path record: an OCTET STRING of two-byte file identifiers, then an optional index and
 * an optional [0] length. Tables of hex drive reading and setting, and each record read is written
 * again to see that presence and tagging of the optional parts survive. The wasIndex and wasLength
 * flags tell whether those numbers mean anything. Further tests cover copying, an outer context
 * tag, and exchange with OpenSSL and the Python reader and writer.
 */
#include "libpkcs15/asnpkcs15path.h"

#include <gtest/gtest.h>

#include <vector>

#include "libasn/asnint.h"

#include "pkcs15test.h"

namespace {

using namespace pkcs15test;

struct ReadCase {
    const char *name;
    const char *hex;
    int result;
    // The numbers below are compared only where the matching flag is true; elsewhere the 0 in the
    // table is a filler.
    bool wasIndex, wasLength;
    unsigned index, length;
    const char *rewritten;  // null: written back unchanged
};

// The order inside a record is fixed: path, index, length, each at most once, and the path must
// have an even number of bytes. A length of 0481 04 is accepted but shortened on writing, while
// 80020010, a 16 with a spare zero byte, is written back as it came.
const ReadCase kReadCases[] = {
    {"bare", "300404023f00", 1, false, false, 0, 0, nullptr},
    {"index and length", "300a04023f00020100800110", 1, true, true, 0, 16, nullptr},
    {"explicit length", "300c04023f00020100a003020110", 1, true, true, 0, 16, nullptr},
    {"length alone", "300704023f00800105", 1, false, true, 0, 5, nullptr},
    {"index alone", "300704023f00020103", 1, true, false, 3, 0, nullptr},
    {"empty path", "30020400", 1, false, false, 0, 0, nullptr},
    {"long form length, even", "300704810450155031", 1, false, false, 0, 0, "3006040450155031"},
    {"odd path", "300504033f0050", 0, false, false, 0, 0, nullptr},
    {"long form length, odd", "3006048103501555", 0, false, false, 0, 0, nullptr},
    {"length before index", "300a04023f00800110020100", 0, false, false, 0, 0, nullptr},
    {"two indexes", "300a04023f00020100020101", 0, false, false, 0, 0, nullptr},
    {"two lengths", "300a04023f00800110800111", 0, false, false, 0, 0, nullptr},
    {"other tag", "300604023f000500", 0, false, false, 0, 0, nullptr},
    {"no path first", "3003020100", 0, false, false, 0, 0, nullptr},
    {"trailing byte in length", "300804023f0080020010", 1, false, true, 0, 16, nullptr},
    {"length element cut", "300804023f0080030010", 0, false, false, 0, 0, nullptr},
    {"constructed length that is no integer", "300904023f00a0030401ff", 0, false, false, 0, 0, nullptr},
};

TEST(Pkcs15Path, ReadTable) {
    for (const ReadCase &c : kReadCases) {
        SCOPED_TRACE(c.name);
        const std::string hex = std::string(c.hex);
        const Bytes der = fromHex(hex);
        ASNPkcs15Path path;
        const int r = readAll(path, der);
        // Positive results are folded to 1, so the table does not depend on what positive number
        // the reader returns.
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        if (r <= 0) continue;
        EXPECT_EQ(path.wasIndex, c.wasIndex);
        EXPECT_EQ(path.wasLength, c.wasLength);
        if (c.wasIndex) {
            EXPECT_EQ(path.index.toUint64(), c.index);
        }
        if (c.wasLength) {
            EXPECT_EQ(path.length.toUint64(), c.length);
        }
        const Bytes again = encoded(path);
        EXPECT_EQ(toHex(again), c.rewritten ? std::string(c.rewritten) : hex);
        // What we write reads back to itself.
        ASNPkcs15Path reread;
        ASSERT_GT(readAll(reread, again), 0);
        EXPECT_EQ(toHex(encoded(reread)), toHex(again));
    }
}

TEST(Pkcs15Path, FileIds) {
    ASNPkcs15Path path;
    ASSERT_GT(readAll(path, fromHex("300804063f0050154401")), 0);
    // Called with no buffer, the function only counts: 6 bytes of path make 3 identifiers.
    EXPECT_EQ(path.getFileIds(nullptr, 0), 3);
    unsigned short ids[3] = {};
    // A buffer that is too small gives -2, which a caller can tell from the -1 for a path with
    // half an identifier.
    EXPECT_EQ(path.getFileIds(ids, 2), -2);
    EXPECT_EQ(path.getFileIds(ids, 3), 3);
    EXPECT_EQ(ids[0], 0x3F00);
    EXPECT_EQ(ids[1], 0x5015);
    EXPECT_EQ(ids[2], 0x4401);

    ASNPkcs15Path empty;
    EXPECT_EQ(empty.getFileIds(nullptr, 0), 0);
    EXPECT_EQ(empty.getFileIds(ids, 3), 0);

    // A value set by hand may hold half an identifier.
    ASNPkcs15Path odd;
    const std::uint8_t three[] = {0x3F, 0x00, 0x50};
    // Setting the inner OCTET STRING directly goes past the even-length check made on reading, so
    // getFileIds has to catch the 3 bytes itself, also when only counting.
    ASSERT_EQ(odd.path.setValue(three, 3), 1);
    EXPECT_EQ(odd.getFileIds(nullptr, 0), -1);
    EXPECT_EQ(odd.getFileIds(ids, 3), -1);
}

// Index and length go together: both are left out when both are 0, and both are written as soon as
// one is not. Index 300 with length 0 thus gives 0202012c and 800100, as 300 is 0x012c. Values
// with the top bit set, such as 0x80000000, gain a leading zero and take 5 bytes.
TEST(Pkcs15Path, SetTable) {
    const unsigned short ids[] = {0x3F00, 0x5015, 0x4401};
    struct Case {
        const char *name;
        int count;
        unsigned index, length;
        const char *hex;
    } cases[] = {
        {"no index, no length", 2, 0, 0, "300604043f005015"},
        {"index 0 and length 5", 1, 0, 5, "300a04023f00020100800105"},
        {"index 300 and length 0", 1, 300, 0, "300b04023f000202012c800100"},
        {"large values", 3, 0x80000000u, 0xFFFFFFFFu, "301604063f005015440102050080000000800500ffffffff"},
        {"no identifiers", 0, 0, 0, "30020400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string hex = c.hex;
        ASNPkcs15Path path;
        // Whatever the path held before is replaced.
        ASSERT_GT(readAll(path, fromHex("300a04023f00020101800110")), 0);
        ASSERT_TRUE(path.set(c.count ? ids : nullptr, c.count, c.index, c.length));
        const Bytes der = encoded(path);
        EXPECT_EQ(toHex(der), hex);
        EXPECT_TRUE(opensslParses(der));
        ASNPkcs15Path reread;
        EXPECT_GT(readAll(reread, der), 0);
    }
}

TEST(Pkcs15Path, NewValuesKeepTheLengthFormFound) {
    ASNPkcs15Path path;
    ASSERT_GT(readAll(path, fromHex("300c04023f00020100a003020110")), 0);
    // Only the numbers change: the length was read in the explicit form a003020110 and is written
    // as a003020120, since 32 is 0x20.
    ASSERT_TRUE(path.setIndexAndLength(2, 32));
    EXPECT_EQ(toHex(encoded(path)), "300c04023f00020102a003020120");
    path.clear();
    // After clear the explicit form is forgotten, and the length is written as 800102.
    ASSERT_TRUE(path.set(nullptr, 0, 1, 2));
    EXPECT_EQ(toHex(encoded(path)), "30080400020101800102");
}

TEST(Pkcs15Path, CopyAssignment) {
    ASNPkcs15Path source;
    ASSERT_GT(readAll(source, fromHex("300a04023f00020104800110")), 0);
    ASNPkcs15Path target;
    // Gives the target an index and a length of its own, so the copy has something to overwrite.
    ASSERT_TRUE(target.set(nullptr, 0, 7, 7));
    target = source;
    EXPECT_EQ(toHex(encoded(target)), "300a04023f00020104800110");

    ASNPkcs15Path explicitLength;
    ASSERT_GT(readAll(explicitLength, fromHex("300c04023f00020104a003020110")), 0);
    // The tagging form of the length is copied with its value. Copying the first source again
    // below must therefore bring back the implicit form.
    target = explicitLength;
    EXPECT_EQ(toHex(encoded(target)), "300c04023f00020104a003020110");
    target = source;
    EXPECT_EQ(toHex(encoded(target)), "300a04023f00020104800110");

    ASNPkcs15Path bare;
    ASSERT_GT(readAll(bare, fromHex("300404025031")), 0);
    // Copying from a path without the optional parts must also take them away from the target.
    target = bare;
    EXPECT_FALSE(target.wasIndex);
    EXPECT_FALSE(target.wasLength);
    EXPECT_EQ(toHex(encoded(target)), "300404025031");

    // A path kept as a read-only encoding refuses the copy.
    const Bytes kept = fromHex("300404025031");
    ASNPkcs15Path constant;
    ASSERT_GT(readAll(constant, kept, ASN_FLAG_CONST), 0);
    const std::string text = asntest::assertionText([&] { constant = source; });
    // rfind with position 0 can match only at the start, so this is a test for a prefix; the text
    // after the colon is left open.
    EXPECT_EQ(text.rfind("Assertion !( flags & ASN_FLAG_CONST ) failed in asnpkcs15path:", 0), 0u) << text;
    // The refused assignment must leave the old path in place, not a half-copied one.
    EXPECT_EQ(toHex(encoded(constant)), "300404025031");
}

TEST(Pkcs15Path, TaggedAlternative) {
    // As the [0] alternative of an object value.
    ASNPkcs15Path path(0x80);
    // The tag 0x80 given to the constructor appears as a0, with the constructed bit added. The tag
    // is then required: the same contents under 30 give 0 below.
    ASSERT_GT(readAll(path, fromHex("a00704023f00800110")), 0);
    EXPECT_TRUE(path.wasLength);
    EXPECT_EQ(toHex(encoded(path)), "a00704023f00800110");
    EXPECT_EQ(readAll(path, fromHex("300704023f00800110")), 0);
}

TEST(Pkcs15Path, OpensslFixtures) {
    struct Case {
        const char *name;
        const char *conf;
        bool wasIndex, wasLength;
        unsigned length;
    } cases[] = {
        {"implicit length", "asn1=SEQUENCE:p\n[p]\npath=FORMAT:HEX,OCTETSTRING:3F005015\nindex=INTEGER:0\nlength=IMPLICIT:0,INTEGER:200\n",
         true, true, 200},
        {"explicit length", "asn1=SEQUENCE:p\n[p]\npath=FORMAT:HEX,OCTETSTRING:3F00\nlength=EXPLICIT:0,INTEGER:16\n",
         false, true, 16},
        {"path only", "asn1=SEQUENCE:p\n[p]\npath=FORMAT:HEX,OCTETSTRING:3F0050154402\n", false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The length has the tag [0] in both taggings. 200 is 0xc8, so its INTEGER takes two
        // bytes, 00c8, even in the implicit form.
        const Bytes der = asntest::opensslGenconf(c.conf);
        ASNPkcs15Path path;
        ASSERT_GT(readAll(path, der), 0) << toHex(der);
        EXPECT_EQ(path.wasIndex, c.wasIndex);
        EXPECT_EQ(path.wasLength, c.wasLength);
        if (c.wasLength) {
            EXPECT_EQ(path.length.toUint64(), c.length);
        }
        // Comparing whole encodings also checks that the tagging chosen in the configuration was
        // kept.
        EXPECT_EQ(encoded(path), der);
    }
}

TEST(Pkcs15Path, IndependentReaderAndWriter) {
    // Ours, read there.
    const unsigned short ids[] = {0x3F00, 0x5015};
    ASNPkcs15Path path;
    // 250 is 0xfa and needs a leading zero byte, so the Python reader would show a negative length
    // if it were missing.
    ASSERT_TRUE(path.set(ids, 2, 4, 250));
    const nlohmann::json values = pyDecode("Path", encoded(path));
    EXPECT_EQ(values, nlohmann::json::parse(R"({"path": "3f005015", "index": 4, "length": 250})"));

    // Theirs, read here.
    const Bytes der = pyEncode("Path", nlohmann::json::parse(R"({"path": "3f0050154401", "length": 1000})"));
    ASNPkcs15Path theirs;
    ASSERT_GT(readAll(theirs, der), 0) << toHex(der);
    // The JSON gives a length but no index. Such a record can be read, although set writes the two
    // together.
    EXPECT_FALSE(theirs.wasIndex);
    ASSERT_TRUE(theirs.wasLength);
    EXPECT_EQ(theirs.length.toUint64(), 1000u);
    EXPECT_EQ(theirs.getFileIds(nullptr, 0), 3);
    // Our writer must follow the form of the length that the Python writer chose.
    EXPECT_EQ(encoded(theirs), der);
}

}  // namespace
