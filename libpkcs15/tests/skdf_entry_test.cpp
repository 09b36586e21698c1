// SKDF entries: the secret key choice over its three members, key types
// and lengths, and the secret key attribute types.

#include <gtest/gtest.h>

#include "keyentry_fixtures.h"
#include "libpkcs15/asnpkcs15secretkeytype.h"
#include "testsupport/asn1_oracle.h"

namespace {

using namespace keyentry;

// A SEQUENCE with one INTEGER whose single content octet is 80. The cases using it expect 128
// bits.
const Bytes kKeyLen128 = fromHex("3003020180");
const Bytes kNoKeyLen = fromHex("3000");

// Generic secret key object: its value by path or given directly.
Bytes genericSecret(std::uint8_t tag, const Bytes &value, const Bytes *subClass = nullptr) {
    return record(tag, commonObject("des"), commonKey("01", "03020430"), subClass, tlv(0x30, value));
}

// OpenSSL encodes the OID, so the expected octets do not come from the classes under test.
Bytes oid(const char *dotted) { return orvalis::test::opensslGenStr(std::string("OID:") + dotted); }

// Generic key object: the key type OID and the value.
Bytes genericKey(std::uint8_t tag, const Bytes &keyType, const Bytes &value, const Bytes *subClass = nullptr) {
    return record(tag, commonObject("aes"), commonKey("02", "03020430"), subClass,
                  tlv(0x30, concat({keyType, value})));
}

// Other key: [14] { keyType, generic secret key object }.
Bytes otherKey(const Bytes &keyType, const Bytes &object) { return tlv(0xAE, concat({keyType, object})); }

// Expected length in bits when the entry has neither a keyLen nor a direct value. 0 means the key
// type has no fixed length.
int defaultLength(int keyType) {
    switch (keyType) {
    case 3: return 64;
    case 4:
    case 10: return 128;
    case 5: return 192;
    case 11: return 96;
    case 12:
    case 13: return 320;
    default: return 0;
    }
}

// Each encoding is read twice, straight from the octets and through an already parsed ASNany, and
// both ways must give the same result, kind, key type, length and re-encoding.
TEST(SecretKeyType, ChoiceTable) {
    struct Case {
        std::string what;
        Bytes der;
        int result;
        int kind;
        int keyType;
        int keyLength;
    };
    const Bytes valuePath = path("3F0050154501");
    std::vector<Case> cases = {{"generic secret key", genericSecret(0x30, valuePath), 1, 0, 0, 0}};
    // Tag [n] stands for key type n + 1, as 0 is taken by the untagged SEQUENCE. For n = 2 the tag
    // is 0xA2, the key type 3 and the default length 64. The loop stops at 13 because 0xAE and
    // 0xAF introduce the other two kinds.
    for (int n = 0; n <= 13; ++n) {
        const int keyType = n + 1;
        cases.push_back({"[" + std::to_string(n) + "]", genericSecret(static_cast<std::uint8_t>(0xA0 + n), valuePath),
                         1, 0, keyType, defaultLength(keyType)});
    }
    const Bytes aes = oid("2.16.840.1.101.3.4.1.42");
    cases.push_back({"[14] other key", otherKey(aes, genericSecret(0x30, valuePath)), 1, 1, 15, 0});
    // The key type follows the OID even inside [14]: this one maps to type 5, so its default of
    // 192 bits applies although the chosen kind is 1.
    cases.push_back({"[14] other key of DES3", otherKey(oid("1.2.840.113549.3.7"), genericSecret(0x30, valuePath)), 1,
                     1, 5, 192});
    // Tag [14] carries two different forms. The previous entries with 0xAE wrap a whole secret key
    // object after the OID and give kind 1; here the record's own attributes come first and the
    // kind is 2, so the contents have to decide.
    cases.push_back({"[14] generic key object", genericKey(0xAE, oid("1.3.14.3.2.7"), valuePath), 1, 2, 3, 64});
    cases.push_back({"[15] generic key object", genericKey(0xAF, oid("1.2.840.113549.3.2"), valuePath), 1, 2, 1, 0});
    // An unknown OID does not make the read fail. The entry is accepted with key type -1 and
    // length 0.
    cases.push_back({"[15] unknown key type", genericKey(0xAF, oid("1.2.3.4"), valuePath), 1, 2, -1, 0});
    cases.push_back({"[14] neither form", tlv(0xAE, fromHex("020101")), 0, 0, 0, 0});
    cases.push_back({"SET", genericSecret(0x31, valuePath), 0, 0, 0, 0});
    // Tag 2 without the constructed bit (0x82, not 0xA2) has to be refused.
    cases.push_back({"primitive context tag", fromHex("8200"), 0, 0, 0, 0});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The refused encodings are well-formed too, so their result of 0 comes from the structure
        // and not from broken octets.
        EXPECT_TRUE(opensslParses(c.der));
        for (bool fromAny : {false, true}) {
            ASNPkcs15SecretKeyType key;
            int r = 0;
            if (fromAny) {
                ASNany element;
                ASSERT_EQ(element.readFrom(c.der, 0), static_cast<int>(c.der.size()));
                r = key.readFromAny(element);
            } else {
                r = readAll(key, c.der);
            }
            EXPECT_EQ(r, c.result);
            // After a refusal the members have no defined expectation, so only the result is
            // compared.
            if (c.result != 1) continue;
            EXPECT_EQ(key.chosenKind, c.kind);
            EXPECT_EQ(key.getKeyType(), c.keyType);
            EXPECT_EQ(key.getKeyLength(), c.keyLength);
            EXPECT_EQ(key.getCommonSecretKeyAttributes(), nullptr);
            // Index 0 is the path alternative of the value, the form every accepted case here
            // uses.
            EXPECT_EQ(key.getValue()->chosenIndex(), 0);
            EXPECT_EQ(toHex(asntest::encoded(key)), toHex(c.der));
        }
    }
}

// Checks where the length comes from: keyLen first, then the direct value's octets times 8, then
// the default of the key type.
TEST(SecretKeyType, KeyLengths) {
    const Bytes direct16 = tlv(0x80, octets(16, 0x3C));
    struct Case {
        const char *what;
        Bytes der;
        int keyLength;
    };
    // Tag 0xA4 is key type 5 with a default of 192, so 128 there can only come from keyLen. Tag
    // 0x30 has no default, so 128 comes from 16 direct octets. Empty subclass attributes count as
    // no keyLen, which leaves the default of 64 for 0xA2.
    const Case cases[] = {
        {"keyLen wins over the direct value", genericSecret(0xA2, direct16, &kKeyLen128), 128},
        {"keyLen wins over the default", genericSecret(0xA4, path("3F00"), &kKeyLen128), 128},
        {"direct value of 16 octets", genericSecret(0x30, direct16), 128},
        {"direct value of a DES key", genericSecret(0xA2, tlv(0x80, octets(8, 1))), 64},
        {"empty subclass attributes", genericSecret(0xA2, path("3F00"), &kNoKeyLen), 64},
        {"generic key with direct value", genericKey(0xAF, oid("1.0.18033.3.2.1"), direct16), 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASNPkcs15SecretKeyType key;
        ASSERT_EQ(readAll(key, c.der), 1);
        EXPECT_EQ(key.getKeyLength(), c.keyLength);
        EXPECT_EQ(toHex(asntest::encoded(key)), toHex(c.der));
    }
}

// A kind of -1 lets the method choose. Type 15 has no tag of its own and cannot be kind 0; types 2
// and 4 are refused in the OID-based kinds tried here; type 3 fits several kinds and gets 1 by
// default. Kind 3 does not exist and is refused for a valid type as well.
TEST(SecretKeyType, SelectKeyType) {
    struct Case {
        int keyType, kind;
        bool accepted;
        int chosenKind;
    };
    const Case cases[] = {
        {15, 0, false, 2}, {15, -1, true, 1}, {2, 1, false, 2}, {2, -1, true, 0}, {3, -1, true, 1},
        {3, 2, true, 2},   {4, 2, false, 2},  {1, 1, true, 1},  {0, 0, true, 0},  {5, 3, false, 2},
    };
    const unsigned short ids[] = {0x3F00, 0x5015, 0x4501};
    ASNPkcs15Path valuePath;
    ASSERT_TRUE(valuePath.set(ids, 3, 0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "key type " << c.keyType << ", kind " << c.kind);
        ASNPkcs15SecretKeyType key;
        // Starting from kind 2 shows that a refused call leaves the earlier choice alone.
        key.chosenKind = 2;
        EXPECT_EQ(key.selectKeyType(c.keyType, c.kind, &valuePath), c.accepted);
        EXPECT_EQ(key.chosenKind, c.chosenKind);
        if (!c.accepted) continue;
        ASNPkcs15ObjectValue<ASNoctstr> *value = key.getValue();
        ASSERT_EQ(value->chosenIndex(), 0);
        // One slot more than the path has ids, so the returned 3 is the path's own count and not
        // the buffer's limit.
        unsigned short read[4] = {};
        EXPECT_EQ(value->indirect.getFileIds(read, 4), 3);
        EXPECT_EQ(read[2], 0x4501);
    }
    ASNPkcs15SecretKeyType key;
    // A null path is accepted and leaves the value with an empty path.
    ASSERT_TRUE(key.selectKeyType(4, 0, nullptr));
    EXPECT_EQ(key.getValue()->indirect.path.length, 0);
    // 7 names no member. The getters then answer null or -1, while the operations that need a
    // member to encode stop with an assertion.
    key.chosenKind = 7;
    EXPECT_EQ(key.getValue(), nullptr);
    EXPECT_EQ(key.getCommonObjectAttributes(), nullptr);
    EXPECT_EQ(key.getKeyType(), -1);
    EXPECT_EQ(asntest::assertionText([&] { key.encodedLength(); }), "Nie wybrano obiektu");
    MemFile out;
    EXPECT_EQ(asntest::assertionText([&] { key.write(out); }), "Nie wybrano obiektu");
}

// The whole OID has to match. 2.16.840.1.101.3.4.1.41 differs from the accepted .42 only in its
// last arc, and 1.3.14.3.2 is just the prefix of two accepted OIDs; both give -1.
TEST(SecretKeyType, KeyTypeFromOid) {
    const std::pair<const char *, int> cases[] = {
        {"1.0.18033.3.2.1", 15},         {"2.16.840.1.101.3.4.1.2", 15}, {"2.16.840.1.101.3.4.1.22", 15},
        {"2.16.840.1.101.3.4.1.42", 15}, {"1.0.18033.3.1.1", 5},         {"1.2.840.113549.3.7", 5},
        {"1.2.840.113549.1.12.1.3", 5},  {"1.2.840.113549.3.3", 1},      {"1.2.840.113549.3.2", 1},
        {"1.2.840.113549.1.12.1.6", 1},  {"1.3.14.3.2.6", 3},            {"1.3.14.3.2.7", 3},
        {"2.16.840.1.101.3.4.1.41", -1}, {"1.3.14.3.2", -1},
    };
    for (const auto &[dotted, keyType] : cases) {
        SCOPED_TRACE(dotted);
        EXPECT_EQ(ASNPkcs15SecretKeyType::keyTypeFromOid(ASNobjectId(dotted)), keyType);
    }
}

// With explicit tagging the outer 0xA5 only wraps the entry. The key type comes from the inner
// tag: 0xA2 gives 3, whereas 0xA5 taken as the entry's own tag would give 6.
TEST(SecretKeyType, ExplicitlyTaggedEntry) {
    const Bytes inner = genericSecret(0xA2, path("3F00"));
    const Bytes der = tlv(0xA5, inner);
    ASNPkcs15SecretKeyType key(0xA5);
    key.setExplicit();
    ASSERT_EQ(readAll(key, der), 1);
    EXPECT_EQ(key.getKeyType(), 3);
    EXPECT_EQ(toHex(asntest::encoded(key)), toHex(der));
    // Indefinite outer length: the end-of-contents octets are read and written.
    const Bytes indefinite = concat({fromHex("A580"), inner, fromHex("0000")});
    ASNPkcs15SecretKeyType open(0xA5);
    open.setExplicit();
    ASSERT_EQ(readAll(open, indefinite), 1);
    EXPECT_EQ(toHex(asntest::encoded(open)), toHex(indefinite));
    // A definite outer length must hold exactly the member.
    ASNPkcs15SecretKeyType longer(0xA5);
    longer.setExplicit();
    // The outer length covers the member plus a NULL (05 00), so octets remain after the member
    // and the read is refused.
    EXPECT_EQ(readAll(longer, tlv(0xA5, concat({inner, fromHex("0500")}))), 0);

    ASNany element;
    ASSERT_EQ(element.readFrom(der, 0), static_cast<int>(der.size()));
    ASNPkcs15SecretKeyType fromAny(0xA5);
    fromAny.setExplicit();
    // The same octets that readAll accepts above are refused through an ASNany when the tag is
    // explicit.
    EXPECT_EQ(fromAny.readFromAny(element), 0);
}

// A kept encoding is written back as it came, also for the other-key form,
// whose DER form would add the usage the common key attributes lack.
TEST(SecretKeyType, KeptEncodingOfEveryMember) {
    // Only the key identifier, an OCTET STRING, without the usage BIT STRING that commonKey() adds
    // in the other tests.
    const Bytes noUsage = tlv(0x30, fromHex("040101"));
    const Bytes generic = record(0xA2, commonObject("des"), noUsage, nullptr, tlv(0x30, path("3F00")));
    const Bytes entries[] = {
        generic,
        otherKey(oid("2.16.840.1.101.3.4.1.2"), record(0x30, commonObject("aes"), noUsage, nullptr,
                                                        tlv(0x30, path("3F00")))),
        genericKey(0xAE, oid("1.2.3"), path("3F00")),
        record(0xAF, commonObject("aes"), noUsage, nullptr, tlv(0x30, concat({oid("1.2.3"), path("3F00")}))),
    };
    for (const Bytes &der : entries) {
        SCOPED_TRACE(toHex(der));
        // `der` outlives `key` in both passes, so the kept octets stay valid whether or not the
        // flags ask for a copy.
        for (std::uint8_t flags : {std::uint8_t(ASN_FLAG_CONST), std::uint8_t(ASN_FLAG_CONST | ASN_FLAG_COPY)}) {
            ASNPkcs15SecretKeyType key;
            ASSERT_EQ(key.readFrom(der, flags), static_cast<int>(der.size()));
            EXPECT_EQ(toHex(asntest::encoded(key)), toHex(der));
        }
    }
}

// The choice has no contents of its own, as its members do the encoding. Calling the contents
// operations directly is a programming error, reported by an assertion that names the method.
TEST(SecretKeyType, ContentsOperationsRefuse) {
    ASNPkcs15SecretKeyType key;
    MemFile io;
    EXPECT_EQ(asntest::assertionText([&] { key.read_contents(io, 0); }),
              "ASNPkcs15SecretKeyType::read_contents(): FUNKCJA NIE POWINNA BYĆ WYWOŁYWANA");
    EXPECT_EQ(asntest::assertionText([&] { key.write_contents(io); }),
              "ASNPkcs15SecretKeyType::write_contents(): FUNKCJA NIE POWINNA BYĆ WYWOŁYWANA");
    EXPECT_EQ(asntest::assertionText([&] { key.lenOfBody(); }),
              "ASNPkcs15SecretKeyType::lenOfBody(): FUNKCJA NIE POWINNA BYĆ WYWOŁYWANA");
}

// clear() derives the kind from the object's own tag and not from the previous choice: the invalid
// 5 is replaced by 1 for 0xAE, 2 for 0xAF and 0 for the other tags tried. The constructor sets the
// kind by the same rule.
TEST(SecretKeyType, ClearByOwnTag) {
    const std::pair<std::uint8_t, int> cases[] = {{0x30, 0}, {0xA3, 0}, {0xAE, 1}, {0xAF, 2}};
    for (const auto &[tag, kind] : cases) {
        ASNPkcs15SecretKeyType key(tag);
        key.chosenKind = 5;
        key.clear();
        EXPECT_EQ(key.chosenKind, kind);
    }
    EXPECT_EQ(ASNPkcs15SecretKeyType(0xAE).chosenKind, 1);
}

TEST(SecretKeyAttributes, Table) {
    struct Case {
        const char *what;
        Bytes der;
        int result;
        bool keyLen;
    };
    // In the third case the key length is read before the surplus octets are found, so wasKeyLen
    // is true although the read fails. The flag means something only after a result of 1.
    const Case common[] = {
        {"empty", fromHex("3000"), 1, false},
        {"key length", kKeyLen128, 1, true},
        {"byte after the key length", fromHex("30050201800500"), 0, true},
        {"not an INTEGER", fromHex("30020500"), 0, false},
    };
    for (const Case &c : common) {
        SCOPED_TRACE(c.what);
        ASNPkcs15CommonSecretKeyAttributes attributes;
        EXPECT_EQ(readAll(attributes, c.der), c.result);
        EXPECT_EQ(attributes.wasKeyLen, c.keyLen);
        if (c.result == 1) {
            EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(c.der));
        }
    }
    ASNPkcs15GenericSecretKeyAttributes generic;
    EXPECT_EQ(readAll(generic, tlv(0x30, concat({path("3F00"), fromHex("0500")}))), 0);
    // An element that is no valid value gives -4, unlike the 0 for surplus octets after a good
    // value.
    EXPECT_EQ(readAll(generic, fromHex("30028200")), -4);
    ASNPkcs15GenericKeyAttributes typed;
    // The key type OID is mandatory here: a value alone is refused.
    EXPECT_EQ(readAll(typed, tlv(0x30, path("3F00"))), 0);
    EXPECT_EQ(readAll(typed, tlv(0x30, concat({oid("1.2.3"), path("3F00"), fromHex("0500")}))), 0);
    EXPECT_EQ(readAll(typed, tlv(0x30, concat({oid("1.2.3"), path("3F00")}))), 1);
    EXPECT_EQ(ASNPkcs15OtherKey(0xAE).tag, 0xAE);
    // Tag 0 selects the default SEQUENCE tag.
    EXPECT_EQ(ASNPkcs15OtherKey(0).tag, 0x30);
}

}  // namespace
