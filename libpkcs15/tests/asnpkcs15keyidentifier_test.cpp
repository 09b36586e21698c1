/*
 * Checks how a key identifier, a type number followed by a value, chooses the class of its value
 * when read, and that it writes back the same bytes. Cases go in as hex through readHex and come
 * out through encodeHex, while heldAs names the class of the object behind idValue. The later
 * tests fill identifiers through both setValue forms, write one without a value, and then work on
 * a list of identifiers with adding, searching and removal by type.
 */
#include "libpkcs15/asnpkcs15keyidentifier.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "libasn/asnany.h"
#include "libasn/asnocstr.h"
#include "libpkcs15/tests/pkcs15_key_test_util.h"
#include "libutils/src/vidid.h"
#include "libx509/rsapukey.h"
#include "testsupport/hex.h"

using orvalis::test::fromHex;
using pkcs15test::encodeHex;
using pkcs15test::readHex;
using pkcs15test::tlv;

namespace {

enum class Held { Octets, RsaKey, Integer, Raw };

// The value must not be null, since typeid on a dereferenced null pointer throws std::bad_typeid.
// A class outside the four records a test failure but still returns Raw, so a caller expecting Raw
// fails here and not in its own comparison.
Held heldAs(ASNobject *value) {
    // The exact class: ASNinteger derives from ASNoctstr.
    if (typeid(*value) == typeid(RSAPublicKey)) return Held::RsaKey;
    if (typeid(*value) == typeid(ASNinteger)) return Held::Integer;
    if (typeid(*value) == typeid(ASNoctstr)) return Held::Octets;
    EXPECT_EQ(typeid(*value), typeid(ASNany));
    return Held::Raw;
}

// A complete OCTET STRING element: tag 04, length 0x14 = 20, then 40 hex digits that make 20 bytes
// of 0xaa.
const std::string kSha1 = "0414" + std::string(40, 'a');
// A SEQUENCE of two INTEGERs with 7 + 5 = 12 content bytes, so the whole element is 14 bytes. The
// leading 00 of the first INTEGER keeps it positive, because 0xc1 has its top bit set.
const std::string kRsaKey = tlv("30", "020500c1c2c3c5" "0203010001");

// Each row is the content of the outer SEQUENCE: an INTEGER type, then one element. Type 0x270f is
// 9999, the public key type, where the class depends on what the element turns out to be. Types 4
// and 6 insist on an OCTET STRING, and an unlisted type such as 0x63 is kept raw.
TEST(Pkcs15KeyIdentifier, ValueKindFollowsTheType) {
    struct {
        const char *name;
        std::string contents;
        // Only the sign matters: a row with 0 passes for any result that is not positive, and its
        // held value is never looked at.
        int result;
        Held held;
    } cases[] = {
        {"subjectKeyHash", "020104" + kSha1, 1, Held::Octets},
        {"issuerNameHash", "020106" + kSha1, 1, Held::Octets},
        {"public key as RSAPublicKey", "0202270f" + kRsaKey, 1, Held::RsaKey},
        {"public key as INTEGER", "0202270f" "020500c1c2c3c5", 1, Held::Integer},
        {"public key as OCTET STRING", "0202270f" "0403010203", 1, Held::Octets},
        {"public key BOOLEAN stays raw", "0202270f" "0101ff", 1, Held::Raw},
        {"public key SEQUENCE that is no key stays raw", "0202270f" "30030101ff", 1, Held::Raw},
        {"issuerAndSerialNumber stays raw", "020101" + tlv("30", "3000020101"), 1, Held::Raw},
        {"unknown type stays raw", "020163" "0500", 1, Held::Raw},
        {"hash type with an INTEGER", "020104" "020101", 0, Held::Raw},
        {"bytes after the value", "020104" + kSha1 + "0500", 0, Held::Raw},
        {"no value", "020104", 0, Held::Raw},
        {"type not an INTEGER", "040104" + kSha1, 0, Held::Raw},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15KeyIdentifier id;
        const int r = readHex(id, tlv("30", c.contents));
        if (c.result <= 0) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        // Has to come before heldAs, which dereferences the pointer. A failed ASSERT also leaves
        // the whole test, so later rows do not run.
        ASSERT_NE(id.idValue, nullptr);
        EXPECT_EQ(heldAs(id.idValue.get()), c.held);
        EXPECT_EQ(encodeHex(id), tlv("30", c.contents));
    }
}

// The type is 0x0100000004 = 4294967300, whose low 32 bits are 4. Plain truncation would make it
// the subject key hash type and the value an OCTET STRING object; reading it as 0 keeps the value
// raw.
TEST(Pkcs15KeyIdentifier, TypeBeyondAnIntReadsAsZero) {
    ASNPkcs15KeyIdentifier id;
    ASSERT_GT(readHex(id, tlv("30", "02050100000004" + kSha1)), 0);
    EXPECT_EQ(id.getIdType(), 0);
    EXPECT_EQ(heldAs(id.idValue.get()), Held::Raw);
}

TEST(Pkcs15KeyIdentifier, Setters) {
    ASNPkcs15KeyIdentifier id;
    const auto hash = fromHex(std::string(40, 'b'));
    // For a hash type the caller passes the bare bytes and the setter adds the OCTET STRING
    // header, here 04 14.
    ASSERT_TRUE(id.setValue(PKCS15_KEYID_SUBJECT_KEY_HASH, hash.data(), static_cast<unsigned>(hash.size())));
    EXPECT_EQ(encodeHex(id), tlv("30", "020104" + tlv("04", std::string(40, 'b'))));

    // Other types take exactly one DER element.
    const auto element = fromHex(kRsaKey);
    ASSERT_TRUE(id.setValue(PKCS15_KEYID_PUBLIC_KEY, element.data(), static_cast<unsigned>(element.size())));
    EXPECT_EQ(encodeHex(id), tlv("30", "0202270f" + kRsaKey));
    auto longer = element;
    longer.push_back(0);
    // Both refusals concern the element's extent: 15 bytes leave one over after the 14-byte
    // element, and 3 bytes end before the 12 content bytes its header announces.
    EXPECT_FALSE(id.setValue(PKCS15_KEYID_PUBLIC_KEY, longer.data(), static_cast<unsigned>(longer.size())));
    EXPECT_FALSE(id.setValue(PKCS15_KEYID_PUBLIC_KEY, element.data(), 3));

    // From an element: its encoding, as an OCTET STRING for the hash types.
    RSAPublicKey key;
    ASSERT_GT(readHex(key, kRsaKey), 0);
    ASSERT_TRUE(id.setValue(PKCS15_KEYID_PUBLIC_KEY, key));
    EXPECT_EQ(encodeHex(id), tlv("30", "0202270f" + kRsaKey));
    // A key encodes as a SEQUENCE, which the subject key id type does not accept, although the
    // same object was just taken for the public key type.
    EXPECT_FALSE(id.setValue(PKCS15_KEYID_SUBJECT_KEY_ID, key));
    ASNoctstr octets;
    ASSERT_EQ(octets.setValue(hash.data(), static_cast<int>(hash.size())), 1);
    ASSERT_TRUE(id.setValue(PKCS15_KEYID_SUBJECT_KEY_ID, octets));
    EXPECT_EQ(encodeHex(id), tlv("30", "020103" + tlv("04", std::string(40, 'b'))));
}

TEST(Pkcs15KeyIdentifier, WritingWithoutValueIsAProgrammingError) {
    ASNPkcs15KeyIdentifier id;
    // Only the type is set, so idValue is still empty when encode runs.
    id.idType.setUint64(4);
    std::vector<std::uint8_t> der;
    try {
        id.encode(der);
        // Reached only if encode returns normally; without it a missing exception would let the
        // test pass.
        FAIL() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion value failed in"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("asnpkcs15keyidentifier"), std::string::npos) << e.what();
    }
}

// The order of adding matters: hash a, key, hash b. A search by hash type has to step over the
// key, and its last match is the tail of the list.
TEST(Pkcs15KeyIdentifiers, ListOperations) {
    ASNPkcs15KeyIdentifiers ids;
    const auto a = fromHex(std::string(40, 'a'));
    const auto b = fromHex(std::string(40, 'b'));
    const auto element = fromHex(kRsaKey);
    ASSERT_TRUE(ids.add(PKCS15_KEYID_SUBJECT_KEY_HASH, a.data(), static_cast<int>(a.size())));
    ASSERT_TRUE(ids.add(PKCS15_KEYID_PUBLIC_KEY, element.data(), static_cast<int>(element.size())));
    ASSERT_TRUE(ids.add(PKCS15_KEYID_SUBJECT_KEY_HASH, b.data(), static_cast<int>(b.size())));
    // Two bytes are less than one element, so the call is refused and the count below stays at 3.
    EXPECT_FALSE(ids.add(PKCS15_KEYID_PUBLIC_KEY, element.data(), 2));
    EXPECT_EQ(ids.GetCount(), 3);

    ASNPkcs15KeyIdentifiers again;
    ASSERT_GT(readHex(again, encodeHex(ids)), 0);
    EXPECT_EQ(encodeHex(again), encodeHex(ids));
    // After a round trip the key is found by type and has been parsed as a key again, not kept as
    // raw bytes.
    EXPECT_EQ(heldAs(again.findValue(PKCS15_KEYID_PUBLIC_KEY)), Held::RsaKey);

    // The walk over one type ends after the last one, also when that one is the tail.
    ASNPkcs15KeyIdentifiers::Position pos;
    // A new Position starts at the head, and each call moves it past the entry it returns. The
    // same pos must therefore be passed to every call of one walk.
    ASNPkcs15KeyIdentifier *first = ids.findNext(PKCS15_KEYID_SUBJECT_KEY_HASH, pos);
    ASNPkcs15KeyIdentifier *second = ids.findNext(PKCS15_KEYID_SUBJECT_KEY_HASH, pos);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(ids.findNext(PKCS15_KEYID_SUBJECT_KEY_HASH, pos), nullptr);
    // The repeated call shows that a finished walk stays finished and does not start over from the
    // head.
    EXPECT_EQ(ids.findNext(PKCS15_KEYID_SUBJECT_KEY_HASH, pos), nullptr);
    EXPECT_EQ(ids.find(PKCS15_KEYID_SUBJECT_KEY_HASH), first);
    EXPECT_EQ(ids.find(PKCS15_KEYID_ISSUER_KEY_HASH), nullptr);
    EXPECT_EQ(ids.findValue(PKCS15_KEYID_ISSUER_KEY_HASH), nullptr);

    // Removes every entry of the type in one call, taking the count from 3 to 1. The second call
    // below finds nothing to remove and returns false.
    EXPECT_TRUE(ids.removeType(PKCS15_KEYID_SUBJECT_KEY_HASH));
    EXPECT_EQ(ids.GetCount(), 1);
    EXPECT_FALSE(ids.removeType(PKCS15_KEYID_SUBJECT_KEY_HASH));
    EXPECT_EQ(ids.find(PKCS15_KEYID_SUBJECT_KEY_HASH), nullptr);
}

}  // namespace
