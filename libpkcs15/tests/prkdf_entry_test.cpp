// PrKDF entries: the private key choice, the common private key
// attributes, the RSA and DSA-family type attributes and the RSA key held
// in the entry.

#include <gtest/gtest.h>

#include "keyentry_fixtures.h"
#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libx509/rsaprvkey.h"

namespace {

using namespace keyentry;

const Bytes kKeyIds = tlv(0xA0, keyIdentifier(0x11));
// The same identifier with a SEQUENCE inside the A0 tag; the reader has to accept both forms.
const Bytes kKeyIdsExplicit = tlv(0xA0, tlv(0x30, keyIdentifier(0x11)));

// The flags are compared for refused input as well: what was read before the fault stays marked.
// Two names give result 0 with the subject name still flagged, and a name after the identifiers
// gives 0 with only the identifiers flagged.
TEST(CommonPrivateKeyAttributes, Table) {
    struct Case {
        const char *what;
        Bytes der;
        int result;
        bool subject, raw, keyIds;
    };
    const Case cases[] = {
        {"empty", fromHex("3000"), 1, false, false, false},
        {"identifiers implicit", tlv(0x30, kKeyIds), 1, false, false, true},
        {"identifiers as explicit SEQUENCE OF", tlv(0x30, kKeyIdsExplicit), 1, false, false, true},
        {"name and identifiers", tlv(0x30, concat({name("Jan"), kKeyIds})), 1, true, false, true},
        {"SEQUENCE that is no Name kept raw", tlv(0x30, fromHex("3003020105")), 1, false, true, false},
        {"name after identifiers", tlv(0x30, concat({kKeyIds, name("Jan")})), 0, false, false, true},
        {"two names", tlv(0x30, concat({name("A"), name("B")})), 0, true, false, false},
        {"raw name then a Name", tlv(0x30, concat({fromHex("3003020105"), name("B")})), 0, false, true, false},
        {"two identifier lists", tlv(0x30, concat({kKeyIds, kKeyIds})), 0, false, false, true},
        {"other tag", fromHex("30020400"), 0, false, false, false},
        {"third element", tlv(0x30, concat({name("A"), kKeyIds, fromHex("0500")})), 0, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASNPkcs15CommonPrivateKeyAttributes attributes;
        EXPECT_EQ(readAll(attributes, c.der), c.result);
        EXPECT_EQ(attributes.wasSubjectName, c.subject);
        EXPECT_EQ(attributes.wasRawSubjectName, c.raw);
        EXPECT_EQ(attributes.wasKeyIdentifiers, c.keyIds);
        // An accepted encoding must come back octet for octet, so the object has to remember
        // whether its identifiers were read in the implicit or the explicit form.
        if (c.result == 1) {
            EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(c.der));
        }
    }
}

TEST(CommonPrivateKeyAttributes, ClearedIdentifiersAreWrittenImplicitly) {
    ASNPkcs15CommonPrivateKeyAttributes attributes;
    ASSERT_EQ(readAll(attributes, tlv(0x30, kKeyIdsExplicit)), 1);
    ASSERT_EQ(attributes.keyIdentifiers.GetCount(), 1);
    // Clearing must also drop the remembered explicit form. The identifier added next has the same
    // contents as the one read, so the expected output differs from the input only in lacking the
    // inner SEQUENCE.
    attributes.clear();
    ASSERT_TRUE(attributes.keyIdentifiers.add(4, octets(20, 0x11).data(), 20));
    // The presence flag is set by hand here, next to the add that fills the list.
    attributes.wasKeyIdentifiers = true;
    EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(tlv(0x30, kKeyIds)));
}

// The caller passes `rest` already encoded: the modulus length and, where wanted, the key
// information after it.
Bytes rsaType(const Bytes &value, const Bytes &rest) { return tlv(0x30, concat({value, rest})); }

TEST(PrivateKeyTypeAttributes, RsaAndEcTable) {
    const Bytes valuePath = path("3F0050154402");
    struct Case {
        const char *what;
        Bytes der;
        int result;
        // 0 is a path, 1 a direct value under A0, 2 a path under A1, and -1 stands for no choice.
        int valueChoice;
        bool keyInfo;
        // 0 is an INTEGER reference and 1 a SEQUENCE of parameters; -1 fills the rows without key
        // information and is not compared.
        int keyInfoChoice;
    };
    // The direct key row declares 0x00A0 = 160 bits for a modulus of one significant octet, 9B,
    // and is accepted: reading does not compare the length with the value. The stray 05 after the
    // key information turns an otherwise good record into result 0.
    const Case rsa[] = {
        {"value and modulus length", rsaType(valuePath, fromHex("02020800")), 1, 0, false, -1},
        {"key information by reference", rsaType(valuePath, fromHex("02020800020105")), 1, 0, true, 0},
        {"NULL parameters in place", rsaType(valuePath, fromHex("0202080030020500")), 1, 0, true, 1},
        {"NULL parameters and operations", rsaType(valuePath, fromHex("02020800300605000302062C")), 1, 0, true, 1},
        {"byte after the key information", rsaType(valuePath, fromHex("0202080002010505")), 0, 0, true, 0},
        {"direct RSA key", rsaType(tlv(0xA0, fromHex("8002009B8103010001")), fromHex("020200A0")), 1, 1, false, -1},
        {"protected path", rsaType(tlv(0xA1, fromHex("04043F004402")), fromHex("02020800")), 1, 2, false, -1},
        {"protected value", rsaType(fromHex("8200"), fromHex("02020800")), -4, -1, false, -1},
        {"no modulus length", rsaType(valuePath, {}), 0, 0, false, -1},
    };
    for (const Case &c : rsa) {
        SCOPED_TRACE(c.what);
        ASNPkcs15PrivateRSAKeyAttributes attributes;
        EXPECT_EQ(readAll(attributes, c.der), c.result);
        // A refused row is judged by its result alone, since the choices and the re-encoding mean
        // something only after a complete read.
        if (c.result != 1) continue;
        EXPECT_EQ(attributes.value.chosenIndex(), c.valueChoice);
        EXPECT_EQ(attributes.wasKeyInfo, c.keyInfo);
        if (c.keyInfo) {
            EXPECT_EQ(attributes.keyInfo.chosenIndex(), c.keyInfoChoice);
        }
        EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(c.der));
    }
    // An EC value may stand alone, whereas the RSA attributes above are refused when no modulus
    // length follows the value.
    const Case ec[] = {
        {"value only", tlv(0x30, valuePath), 1, 0, false, -1},
        {"named curve", tlv(0x30, concat({valuePath, tlv(0x30, kPrime256v1)})), 1, 0, true, 1},
        {"direct scalar", tlv(0x30, fromHex("800105")), 1, 1, false, -1},
        {"bytes after the key information", tlv(0x30, concat({valuePath, tlv(0x30, kPrime256v1), fromHex("0500")})), 0,
         0, true, 1},
    };
    for (const Case &c : ec) {
        SCOPED_TRACE(c.what);
        ASNPkcs15PrivateECKeyAttributes attributes;
        EXPECT_EQ(readAll(attributes, c.der), c.result);
        if (c.result != 1) continue;
        EXPECT_EQ(attributes.value.chosenIndex(), c.valueChoice);
        EXPECT_EQ(attributes.wasKeyInfo, c.keyInfo);
        EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(c.der));
    }
}

// The fields are optional but must come in rising tag order, each once and in primitive form. The
// eight fields use tags 80 to 87, so 88 is the first unlisted one, and an empty object is still
// valid.
TEST(RSAPrivateKeyObject, FieldsInOrder) {
    struct Case {
        const char *what;
        std::string hex;
        int result;
    };
    const Case cases[] = {
        {"modulus and exponent", "A00780020C35810103", 1},
        {"exponent before modulus", "A00781010380020C35", 0},
        {"repeated field", "A006800105800106", 0},
        {"constructed field", "A004A0020105", 0},
        {"unlisted tag", "A003880101", 0},
        {"empty", "A000", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASNPkcs15RSAPrivateKeyObject key;
        const Bytes der = fromHex(c.hex);
        EXPECT_EQ(readAll(key, der), c.result);
        if (c.result == 1) {
            EXPECT_EQ(toHex(asntest::encoded(key)), toHex(der));
        }
    }
    ASNPkcs15RSAPrivateKeyObject key;
    ASSERT_EQ(readAll(key, fromHex("A00780020C35810103")), 1);
    EXPECT_TRUE(key.wasModulus && key.wasPublicExponent && !key.wasPrivateExponent);
    RSAPrivateKey pkcs1;
    // With only the modulus 0C35 and the exponent 3 present there is no private part to convert,
    // so the hand-over must report failure.
    EXPECT_FALSE(key.toRSAPrivateKey(pkcs1));
}

TEST(RSAPrivateKeyObject, SetAndHandOverToPkcs1) {
    // p = 61, q = 53, n = 3233, e = 17, d = 2753, dp = 53, dq = 49, qInv = 38;
    // the modulus is given with its top bit set and without a sign octet.
    const Bytes n = fromHex("0CA1"), e = fromHex("11"), d = fromHex("0AC1"), p = fromHex("3D"), q = fromHex("35"),
                dp = fromHex("35"), dq = fromHex("31"), qInv = fromHex("26"), high = fromHex("C3");
    ASNPkcs15RSAPrivateKeyObject key;
    // Fields passed as null with length 0 are left out of the encoding. The modulus C3 has its top
    // bit set and gains a 00 octet to stay positive, so the contents are 80 02 00C3 and 82 02
    // 0AC1, eight octets in all.
    key.set(high.data(), 1, nullptr, 0, d.data(), 2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(toHex(asntest::encoded(key)), "a008800200c382020ac1");

    // Setting again replaces the earlier partial key, and this time all eight fields are given.
    // They belong together: 17 * 2753 = 46801 = 15 * 3120 + 1, with 3120 = 60 * 52.
    key.set(n.data(), 2, e.data(), 1, d.data(), 2, p.data(), 1, q.data(), 1, dp.data(), 1, dq.data(), 1, qInv.data(),
            1);
    RSAPrivateKey pkcs1;
    // Set beforehand so that the check after the conversion shows the mark being reset, not merely
    // left at false.
    pkcs1.loaded = true;
    ASSERT_TRUE(key.toRSAPrivateKey(pkcs1));
    EXPECT_FALSE(pkcs1.loaded);
    EXPECT_TRUE(pkcs1.modulus.equalsUint64(3233));
    EXPECT_TRUE(pkcs1.privateExponent.equalsUint64(2753));
    EXPECT_TRUE(pkcs1.coefficient.equalsUint64(38));
}

// An entry of the given alternative with value and key information.
Bytes entry(std::uint8_t tag, const Bytes &typeAttributes) {
    // An empty SEQUENCE still counts as subclass attributes, which is why the table below expects
    // them to be present in its records.
    const Bytes subClass = fromHex("3000");
    return record(tag, commonObject("key"), commonKey("45"), &subClass, typeAttributes);
}

// The outer tag alone picks the alternative: 30 is RSA, and A0 to A3 are EC, DH, DSA and KEA in
// index order 1 to 4.
TEST(PrivateKeyType, AlternativeByTag) {
    // 257 content octets, of which the leading 00 is only the sign: 256 * 8 = 2048 bits.
    const Bytes directModulus = tlv(0xA0, tlv(0x80, concat({Bytes{0x00, 0xC3}, octets(255, 0x01)})));
    // 20 octets count as 160 bits although 11 has leading zero bits, so the length of a direct
    // value goes by whole octets. The 32 and 128 octets of 5A in the EC and KEA rows give 256 and
    // 1024 in the same way.
    const Bytes dsaByReference = tlv(0x30, concat({tlv(0x80, octets(20, 0x11)), fromHex("020101")}));
    // The prime comes first and decides the key length: 128 octets after the sign octet make 1024
    // bits.
    const Bytes x942 = tlv(0x30, concat({tlv(0x02, concat({Bytes{0x00}, octets(128, 0xC5)})), fromHex("020102"),
                                         fromHex("020107")}));
    struct Case {
        const char *what;
        Bytes der;
        int index;
        // For RSA a stated modulus length is used as it is. A stated 0 falls back to the direct
        // modulus, and to 0 when the value is only a path.
        int keyLength;
    };
    const Case cases[] = {
        {"RSA, modulus length", entry(0x30, rsaType(path("3F004402"), fromHex("02020800"))), 0, 2048},
        {"RSA, direct modulus", entry(0x30, rsaType(directModulus, fromHex("020100"))), 0, 2048},
        {"RSA, no length and indirect", entry(0x30, rsaType(path("3F004402"), fromHex("020100"))), 0, 0},
        {"EC, named curve", entry(0xA0, tlv(0x30, concat({path("3F004403"), tlv(0x30, kPrime256v1)}))), 1, 256},
        {"EC, direct scalar", entry(0xA0, tlv(0x30, tlv(0x80, octets(32, 0x5A)))), 1, 256},
        {"DH, X9.42 parameters", entry(0xA1, tlv(0x30, concat({path("3F004404"), tlv(0x30, x942)}))), 2, 1024},
        {"DSA, parameters by reference", entry(0xA2, dsaByReference), 3, 160},
        {"KEA, direct value", entry(0xA3, tlv(0x30, tlv(0x80, octets(128, 0x5A)))), 4, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Checks the hand-built record with openssl first, so that a slip in the test data is not
        // taken for a reader error.
        EXPECT_TRUE(opensslParses(c.der));
        ASNPkcs15PrivateKeyType key;
        ASSERT_EQ(readAll(key, c.der), 1);
        EXPECT_EQ(key.chosenIndex(), c.index);
        EXPECT_EQ(key.getKeyLength(), c.keyLength);
        EXPECT_TRUE(key.hasSubClassAttributes());
        EXPECT_EQ(key.getCommonObjectAttributes().label.length, 3);
        EXPECT_EQ(toHex(asntest::encoded(key)), toHex(c.der));
    }
}

TEST(PrivateKeyType, AccessorsFollowTheChoice) {
    ASNPkcs15PrivateKeyType key;
    ASSERT_EQ(readAll(key, entry(0xA1, tlv(0x30, path("3F004404")))), 1);
    EXPECT_EQ(&key.getCommonKeyAttributes(), &key.privateDHKey.classAttributes);
    EXPECT_EQ(key.getCommonPrivateKeyAttributesOrNull(), &key.privateDHKey.subClassAttributes);
    EXPECT_EQ(key.getPrivateRSAKeyAttributes(), nullptr);
    // The pointer accessor above gives null for an alternative that is not chosen, but this
    // reference accessor gives the RSA member even while DH is chosen.
    EXPECT_EQ(&key.rsaTypeAttributes(), &key.privateRSAKey.typeAttributes);
    EXPECT_EQ(key.getValueChoice(), 0);
    // The DH value is a path here, so there is no direct value to return.
    EXPECT_EQ(key.getDirectDHValue(), nullptr);

    // A context tag of no alternative is no match even when the contents
    // are those of a key object; a failed read leaves none chosen.
    Bytes unlisted = entry(0xA0, tlv(0x30, path("3F004403")));
    // Only the tag octet changes, so the length and contents remain those of a good EC record. A4
    // follows directly after the last listed alternative.
    unlisted[0] = 0xA4;
    ASNPkcs15PrivateKeyType other;
    EXPECT_EQ(readAll(other, unlisted), 0);
    EXPECT_EQ(other.chosenIndex(), -1);
    ASNany element;
    ASSERT_EQ(element.readFrom(unlisted, 0), static_cast<int>(unlisted.size()));
    ASNPkcs15PrivateKeyType viaAny;
    // The same octets have to be refused when they arrive through an already read ASNany.
    EXPECT_EQ(viaAny.readFromAny(element), 0);
    EXPECT_EQ(viaAny.chosenIndex(), -1);
    ASNPkcs15PrivateKeyType failed;
    // Tag 30 matches the RSA alternative, but its contents fail to read; the object must then end
    // with no choice instead of a half-read RSA key.
    EXPECT_EQ(readAll(failed, fromHex("30020400")), 0);
    // Without a choice the accessors that return references have nothing to refer to and assert,
    // while the OrNull form, the setter and the queries below answer with null, false, 0 or -1.
    EXPECT_EQ(asntest::assertionText([&] { failed.getCommonKeyAttributes(); }),
              "ASNPkcs15PrivateKeyType::getCommonKeyAttributes(): nie wybrano obiektu!!!");
    EXPECT_EQ(asntest::assertionText([&] { failed.getCommonObjectAttributes(); }),
              "ASNPkcs15PrivateKeyType::getCommonObjectAttributes(): nie wybrano obiektu!!!");
    EXPECT_EQ(asntest::assertionText([&] { failed.getCommonPrivateKeyAttributes(); }),
              "ASNPkcs15PrivateKeyType::getCommonPrivateKeyAttributes(): nie wybrano obiektu!!!");
    EXPECT_EQ(failed.getCommonKeyAttributesOrNull(), nullptr);
    EXPECT_FALSE(failed.setSubClassAttributesPresent(true));
    EXPECT_EQ(failed.getKeyLength(), 0);
    EXPECT_EQ(failed.getValueChoice(), -1);
    // Clearing does not keep the unchosen state: it goes back to alternative 0, RSA.
    failed.clear();
    EXPECT_EQ(failed.chosenIndex(), 0);
}

TEST(PrivateKeyType, ValuePathAndDirectKey) {
    ASNPkcs15PrivateKeyType key;
    const unsigned short ids[] = {0x3F00, 0x5015, 0x4402};
    // Nothing was read or selected before this call, so it relies on a new object already being an
    // RSA key.
    ASSERT_TRUE(key.setValuePath(ids, 3));
    EXPECT_EQ(key.getValueChoice(), 0);
    ASNPkcs15Path *valuePath = key.getValuePath();
    ASSERT_NE(valuePath, nullptr);
    unsigned short read[4] = {};
    // The buffer has room for four ids; the result is the number in the path, three.
    EXPECT_EQ(valuePath->getFileIds(read, 4), 3);
    EXPECT_EQ(read[2], 0x4402);
    EXPECT_FALSE(valuePath->wasIndex || valuePath->wasLength);

    // Moving the choice to the direct value makes the path unreachable, and the RSA key object
    // becomes available in its place.
    key.setValueChoice(1);
    EXPECT_EQ(key.getValuePath(), nullptr);
    ASSERT_NE(key.getRSAPrivateKeyObject(), nullptr);
    EXPECT_EQ(key.getDirectValue(), &key.privateRSAKey.typeAttributes.value.direct);
    // -1 is accepted as a request for no value at all.
    key.setValueChoice(-1);
    EXPECT_EQ(key.getValueChoice(), -1);

    key.selectKeyType(1);
    EXPECT_EQ(key.getPrivateECKeyAttributes(), &key.privateECKey.typeAttributes);
    // Still null after the switch to EC, because the direct key object belongs to the RSA
    // alternative only.
    EXPECT_EQ(key.getRSAPrivateKeyObject(), nullptr);
    // Only the address is compared and nothing is read through this pointer, so any distinct
    // address serves.
    auto *attached = reinterpret_cast<SCPkcs15KeyObject *>(&key);
    key.setKeyObject(attached);
    EXPECT_EQ(key.getKeyObject(), attached);
    key.selectKeyType(0);
    // Selecting a key type drops the attached key object, so it must be attached after the type is
    // chosen.
    EXPECT_EQ(key.getKeyObject(), nullptr);
}

// A record from `openssl asn1parse -genconf`: an RSA key whose [1] type
// attributes are given implicitly and whose subclass attributes hold
// explicit key identifiers.
TEST(PrivateKeyType, OpensslGeneratedRecord) {
    // IMPLICIT:1C replaces the SEQUENCE tag of the type attributes by A1, while EXPLICIT:0C puts
    // an A0 around the complete SEQUENCE, both for the subclass attributes and for the identifiers
    // in them.
    const Bytes der = asntest::opensslGenconf(R"(asn1 = SEQUENCE:entry
[entry]
common = SEQUENCE:common
key = SEQUENCE:key
sub = EXPLICIT:0C,SEQUENCE:sub
type = IMPLICIT:1C,SEQUENCE:rsa
[common]
label = UTF8:Podpis
flags = FORMAT:BITLIST,BITSTRING:0,1
authId = FORMAT:HEX,OCTETSTRING:01
[key]
id = FORMAT:HEX,OCTETSTRING:45
usage = FORMAT:BITLIST,BITSTRING:2,9
keyRef = INTEGER:2
[sub]
ids = EXPLICIT:0C,SEQUENCE:ids
[ids]
id1 = SEQUENCE:id1
[id1]
type = INTEGER:4
value = FORMAT:HEX,OCTETSTRING:00112233445566778899AABBCCDDEEFF00112233
[rsa]
value = SEQUENCE:path
bits = INTEGER:2048
[path]
path = FORMAT:HEX,OCTETSTRING:3F0050154402
)");
    ASNPkcs15PrivateKeyType key;
    ASSERT_EQ(readAll(key, der), 1);
    EXPECT_EQ(key.chosenIndex(), 0);
    EXPECT_EQ(key.getCommonKeyAttributes().getKeyReference(), 2);
    EXPECT_EQ(key.getCommonPrivateKeyAttributes().keyIdentifiers.GetCount(), 1);
    // The value is a path, so the 2048 can come only from the `bits` field.
    EXPECT_EQ(key.getKeyLength(), 2048);
    // Equal octets mean that the implicit [1] and the explicit identifiers both survive the round
    // trip.
    EXPECT_EQ(toHex(asntest::encoded(key)), toHex(der));
}

}  // namespace
