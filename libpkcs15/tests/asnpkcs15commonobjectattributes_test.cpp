/*
 * Checks how ASNPkcs15CommonObjectAttributes is read, set, copied and written. Hex strings go
 * through readAll into an object, the was... flags tell which optional fields it holds, and the
 * bytes from encoded are compared with an expected string. The read table makes a second pass,
 * because what the writer produces must be readable and must not change again. The last two tests
 * use OpenSSL and the pyEncode and pyDecode pair, so agreement does not rest on this class's own
 * reader and writer alone.
 */
#include "libpkcs15/asnpkcs15commonobjectattributes.h"

#include <gtest/gtest.h>

#include <string>

#include "pkcs15test.h"

namespace {

using namespace pkcs15test;

// The length is passed along with the pointer, so the copy does not depend on a terminating zero
// after the label's octets.
std::string labelOf(ASNPkcs15CommonObjectAttributes &attributes) {
    return std::string(reinterpret_cast<const char *>(attributes.label.valueData()), attributes.label.length);
}

struct ReadCase {
    const char *name;
    const char *hex;
    int result;
    const char *present;    // of label, objectFlags, authId, userConsent, accessControlRules
    const char *rewritten;  // null: written back unchanged
};

// The fields are optional but have a fixed order and may not repeat, and a foreign tag gives 0. An
// empty flags element and padding counts 9 and 127 without any content are accepted and
// normalised: 030109 comes back as 030100. Padding count 128 is refused, and so is count 9 once a
// content octet follows. In the "trailing octet" row the label claims two octets while only one is
// left in the SEQUENCE.
const ReadCase kReadCases[] = {
    {"empty", "3000", 1, "-----", nullptr},
    {"all fields", "30190c034b6c75030206c004010102010130083006030207800500", 1, "LFACR", nullptr},
    {"label and authId", "30070c0141040245aa", 1, "L-A--", nullptr},
    {"constructed authId", "3006240404020102", 1, "--A--", nullptr},
    {"flags without padding octet", "30020300", 1, "-F---", "3003030100"},
    {"flags of padding count 9", "3003030109", 1, "-F---", "3003030100"},
    {"flags of padding count 127", "300303017f", 1, "-F---", "3003030100"},
    {"flags of padding count 128", "3003030180", 0, "", nullptr},
    {"flags 09 00", "300403020900", 0, "", nullptr},
    {"label after flags", "300703020780 0c0141", 0, "", nullptr},
    {"repeated authId", "3006040101040102", 0, "", nullptr},
    {"universal NULL", "30020500", 0, "", nullptr},
    {"context tag", "30028000", 0, "", nullptr},
    {"trailing octet in element", "30030c0241", 0, "", nullptr},
    {"userConsent", "3003020105", 1, "---C-", nullptr},
};

// Blanks may group the octets in a table entry. They are removed before decoding because the same
// string is later compared with toHex output, which must match exactly.
std::string withoutBlanks(const char *hex) {
    std::string out;
    for (const char *p = hex; *p; ++p)
        if (*p != ' ') out += *p;
    return out;
}

TEST(Pkcs15CommonObjectAttributes, ReadTable) {
    for (const ReadCase &c : kReadCases) {
        SCOPED_TRACE(c.name);
        const std::string hex = withoutBlanks(c.hex);
        ASNPkcs15CommonObjectAttributes attributes;
        const int r = readAll(attributes, fromHex(hex));
        // A positive return is folded to 1, so the table need not state it exactly. Zero and
        // negative results are compared as they are.
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
        if (r <= 0) continue;
        // One letter or dash per field in encoding order, so "L-A--" means label and authId are
        // there and the other three are not.
        const std::string present = std::string(attributes.wasLabel ? "L" : "-") +
                                    (attributes.wasObjectFlags ? "F" : "-") + (attributes.wasAuthId ? "A" : "-") +
                                    (attributes.wasUserConsent ? "C" : "-") +
                                    (attributes.wasAccessControlRules ? "R" : "-");
        EXPECT_EQ(present, c.present);
        const Bytes again = encoded(attributes);
        EXPECT_EQ(toHex(again), c.rewritten ? std::string(c.rewritten) : hex);
        // The normalised form has to be a fixed point: reading the written bytes and writing them
        // once more may change nothing, even in rows where the first input was altered.
        ASNPkcs15CommonObjectAttributes reread;
        ASSERT_GT(readAll(reread, again), 0);
        EXPECT_EQ(encoded(reread), again);
    }
}

TEST(Pkcs15CommonObjectAttributes, FieldValues) {
    ASNPkcs15CommonObjectAttributes attributes;
    ASSERT_GT(readAll(attributes, fromHex("30190c034b6c75030206c004010102010130083006030207800500")), 0);
    EXPECT_EQ(labelOf(attributes), "Klu");
    // The BIT STRING content is 06 c0: six padding bits, then the two leading bits set. Bit 0 of
    // the string becomes value 1 and bit 1 becomes value 2, which makes 3.
    EXPECT_EQ(attributes.objectFlags.toUint(), PKCS15_OBJECT_FLAG_PRIVATE | PKCS15_OBJECT_FLAG_MODIFIABLE);
    ASSERT_EQ(attributes.authId.length, 1);
    EXPECT_EQ(attributes.authId.valueData()[0], 0x01);
    EXPECT_EQ(attributes.userConsent.toUint64(), 1u);
    // Only the content of the rules is counted: 30 08 is followed by the eight octets 30 06 03 02
    // 07 80 05 00.
    EXPECT_EQ(attributes.accessControlRules.contentLen, 8);
}

// Each argument of set has its own value for "absent": a null label, flags 0xFFFFFFFF, a null
// authId or length 0, and consent 0. Flags 0 are therefore not absent but an empty BIT STRING,
// 030100. Consent 255 takes two octets, 00ff, because a lone ff would be a negative INTEGER. The
// Polish label has six letters but ten UTF-8 octets, hence 0c0a.
TEST(Pkcs15CommonObjectAttributes, SetTable) {
    const std::uint8_t id[] = {0x45, 0x01};
    struct Case {
        const char *name;
        const char *label;
        std::uint32_t objectFlags;
        const std::uint8_t *authId;
        int authIdLength;
        int userConsent;
        const char *hex;
    } cases[] = {
        {"nothing", nullptr, 0xFFFFFFFFu, nullptr, 0, 0, "3000"},
        {"label, private, one-byte id", "Podpis", 1, id, 1, 0, "300f0c06506f6470697303020780040145"},
        {"modifiable, consent 3", nullptr, 2, nullptr, 0, 3, "300703020640020103"},
        {"no flag bits", nullptr, 0, id, 0, 0, "3003030100"},
        {"Polish label, two-byte id, consent 255", "Zażółć", 3, id, 2, 255,
         "30180c0a5a61c5bcc3b3c582c487030206c004024501020200ff"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15CommonObjectAttributes attributes;
        // What the attributes held is replaced, the access control rules kept.
        ASSERT_GT(readAll(attributes, fromHex("30190c034b6c75030206c004010102010130083006030207800500")), 0);
        // set leaves the rules alone, so they are switched off here by hand; otherwise they would
        // be written at the end of each expected string.
        attributes.wasAccessControlRules = false;
        ASSERT_TRUE(attributes.set(c.label, c.objectFlags, c.authId, c.authIdLength, c.userConsent));
        EXPECT_EQ(attributes.wasLabel, c.label != nullptr);
        EXPECT_EQ(attributes.wasObjectFlags, c.objectFlags != 0xFFFFFFFFu);
        EXPECT_EQ(attributes.wasAuthId, c.authId && c.authIdLength > 0);
        EXPECT_EQ(attributes.wasUserConsent, c.userConsent != 0);
        const Bytes der = encoded(attributes);
        EXPECT_EQ(toHex(der), withoutBlanks(c.hex));
        EXPECT_TRUE(opensslParses(der));
    }

    // Here the rules stay on. The outer length grows from 10 to 13 octets by the three of the
    // label 0c0141, and the rules follow unchanged.
    ASNPkcs15CommonObjectAttributes kept;
    ASSERT_GT(readAll(kept, fromHex("300a30083006030207800500")), 0);
    ASSERT_TRUE(kept.set("A", 0xFFFFFFFFu, nullptr, 0, 0));
    EXPECT_TRUE(kept.wasAccessControlRules);
    EXPECT_EQ(toHex(encoded(kept)), "300d0c014130083006030207800500");
}

TEST(Pkcs15CommonObjectAttributes, CopyAssignment) {
    ASNPkcs15CommonObjectAttributes source;
    ASSERT_GT(readAll(source, fromHex("30190c034b6c75030206c004010102010130083006030207800500")), 0);
    ASNPkcs15CommonObjectAttributes target;
    // The target starts with other values, consent 9 among them, so that a field the assignment
    // failed to replace would show up in the encoding.
    ASSERT_TRUE(target.set("x", 1, nullptr, 0, 9));
    target = source;
    EXPECT_EQ(toHex(encoded(target)), "30190c034b6c75030206c004010102010130083006030207800500");

    ASNPkcs15CommonObjectAttributes empty;
    // Assigning from an object without fields must also remove what the target had, not just skip
    // the absent ones.
    target = empty;
    EXPECT_EQ(toHex(encoded(target)), "3000");

    // Declared before the object that reads it, so the buffer outlives that object.
    const Bytes keptBytes = fromHex("30030c0141");
    ASNPkcs15CommonObjectAttributes constant;
    ASSERT_GT(readAll(constant, keptBytes, ASN_FLAG_CONST), 0);
    // The unary plus turns each lambda into a plain function pointer. Without it the two have
    // different types and the braced list cannot be looped over. The second lambda ignores its
    // source argument and has it only to share the signature.
    for (auto change : {+[](ASNPkcs15CommonObjectAttributes &a, ASNPkcs15CommonObjectAttributes &s) { a = s; },
                        +[](ASNPkcs15CommonObjectAttributes &a, ASNPkcs15CommonObjectAttributes &) {
                            a.set("B", 1, nullptr, 0, 0);
                        }}) {
        const std::string text = asntest::assertionText([&] { change(constant, source); });
        // rfind from position 0 can match only at the start, so this is a prefix test; whatever
        // follows the colon is left open.
        EXPECT_EQ(text.rfind("Assertion !( flags & ASN_FLAG_CONST ) failed in asnpkcs15commonobjectattributes:", 0),
                  0u)
            << text;
    }
    // Both refused changes must leave the object as it was read, so the assertion has to come
    // before any field is touched.
    EXPECT_EQ(toHex(encoded(constant)), "30030c0141");
}

TEST(Pkcs15CommonObjectAttributes, OpensslFixtures) {
    const Bytes der = asntest::opensslGenconf(
        "asn1=SEQUENCE:coa\n[coa]\nlabel=UTF8:Klucz podpisu\nflags=FORMAT:BITLIST,BITSTRING:0,1\n"
        "authId=FORMAT:HEX,OCTETSTRING:0102\nconsent=INTEGER:2\nrules=SEQUENCE:rules\n"
        "[rules]\nrule=SEQUENCE:rule\n[rule]\nmode=FORMAT:BITLIST,BITSTRING:0\ncond=NULL\n");
    ASNPkcs15CommonObjectAttributes attributes;
    ASSERT_GT(readAll(attributes, der), 0) << toHex(der);
    EXPECT_EQ(labelOf(attributes), "Klucz podpisu");
    EXPECT_EQ(attributes.objectFlags.toUint(), 3u);
    EXPECT_EQ(attributes.userConsent.toUint64(), 2u);
    EXPECT_TRUE(attributes.wasAccessControlRules);
    EXPECT_EQ(encoded(attributes), der);
}

// The two directions use different field sets: label, flags, authId and consent are written here
// and decoded outside, then rules and a label are encoded outside and read here. A mistake shared
// by this class's reader and writer would pass a round trip but not this.
TEST(Pkcs15CommonObjectAttributes, IndependentReaderAndWriter) {
    const std::uint8_t id[] = {0x45};
    ASNPkcs15CommonObjectAttributes ours;
    ASSERT_TRUE(ours.set("Zażółć", PKCS15_OBJECT_FLAG_PRIVATE, id, 1, 4));
    EXPECT_EQ(pyDecode("CommonObjectAttributes", encoded(ours)),
              nlohmann::json::parse(R"({"label": "Zażółć", "flags": ["private"], "authId": "45", "userConsent": 4})"));

    const Bytes der = pyEncode("CommonObjectAttributes", nlohmann::json::parse(R"({"label": "PIN", "flags":
        ["modifiable"], "accessControlRules": [{"accessMode": ["read", "update"], "securityCondition": "0500"}]})"));
    ASNPkcs15CommonObjectAttributes theirs;
    ASSERT_GT(readAll(theirs, der), 0) << toHex(der);
    EXPECT_EQ(labelOf(theirs), "PIN");
    EXPECT_EQ(theirs.objectFlags.toUint(), PKCS15_OBJECT_FLAG_MODIFIABLE);
    EXPECT_FALSE(theirs.wasAuthId);
    EXPECT_TRUE(theirs.wasAccessControlRules);
    EXPECT_EQ(encoded(theirs), der);
}

}  // namespace
