// PuKDF entries: the public key choice, the common public key attributes
// with their usage, and the raw and SubjectPublicKeyInfo forms of the keys.

#include <gtest/gtest.h>

#include "keyentry_fixtures.h"
#include "libpkcs15/asnpkcs15publickeytype.h"

namespace {

using namespace keyentry;

// DER from OpenSSL: the explicit P-256 parameters, and SubjectPublicKeyInfos.
Bytes opensslDer(const std::vector<std::string> &generate, const std::vector<std::string> &convert) {
    // The second openssl run gets the first one's PEM on its standard input. The DER comes back in
    // a std::string and is copied by iterators, so zero octets inside it survive.
    const std::string pem = orvalis::test::runChecked(generate);
    const std::string der = orvalis::test::runChecked(convert, pem);
    return Bytes(der.begin(), der.end());
}

// The function-local static runs openssl on the first call and keeps the result for the rest of
// the process.
const Bytes &explicitP256() {
    static const Bytes der =
        opensslDer({"openssl", "ecparam", "-name", "prime256v1", "-param_enc", "explicit"},
                   {"openssl", "ecparam", "-outform", "DER"});
    return der;
}

// A fresh 1024-bit key is generated in each test process, so tests may check its sizes and
// exponent but no fixed modulus. Within one run the key stays the same, which lets an input be
// compared with its re-encoding.
const Bytes &rsaSpki() {
    static const Bytes der = opensslDer({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"},
                                        {"openssl", "pkey", "-pubout", "-outform", "DER"});
    return der;
}

const Bytes &ecSpki() {
    static const Bytes der =
        opensslDer({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                   {"openssl", "pkey", "-pubout", "-outform", "DER"});
    return der;
}

// The element with its first identifier octet replaced.
Bytes retagged(std::uint8_t tag, Bytes der) {
    // `der` is a by-value copy, so the cached key behind rsaSpki() or ecSpki() keeps its own tag.
    // The input must not be empty. The length octets stay valid because one single-octet tag
    // replaces another: 30 becomes A1 for an implicitly tagged [1].
    der[0] = tag;
    return der;
}

// Element [0] of four octets around the BIT STRING 03 02 05 A0. Five bits are unused, so three
// count: 1, 0, 1, which sets bits 0 and 2.
const Bytes kUsage = fromHex("A004030205A0");
// The content is 04 followed by 64 octets, 65 in total, the size of an uncompressed P-256 point.
const Bytes kOctets = tlv(0x04, concat({Bytes{0x04}, octets(64, 0x21)}));

TEST(CommonPublicKeyAttributes, Table) {
    // A result of 1 means accepted and 0 refused. The four flags are checked for refused input as
    // well: elements read before the failure stay marked, so a caller has to look at the result
    // before relying on them.
    struct Case {
        const char *what;
        Bytes der;
        int result;
        bool subject, usage, domain, data;
        Bytes rewritten;  // empty: the input itself
    };
    // Elements are accepted in different orders but written back in one: name, usage, domain
    // parameters, key octets. Rows whose input is not in that order give the expected output in
    // `rewritten`. In "no parameters" the INTEGER is refused and yet the domain flag is set, so
    // the flag alone doesn't prove that parameters were read.
    const Case cases[] = {
        {"empty", fromHex("3000"), 1, false, false, false, false, {}},
        {"named curve and key octets", tlv(0x30, concat({kPrime256v1, kOctets})), 1, false, false, true, true, {}},
        {"key octets before the curve", tlv(0x30, concat({kOctets, kPrime256v1})), 1, false, false, true, true,
         tlv(0x30, concat({kPrime256v1, kOctets}))},
        {"specified curve", tlv(0x30, explicitP256()), 1, false, false, true, false, {}},
        {"implicitly CA", fromHex("30020500"), 1, false, false, true, false, {}},
        {"all four", tlv(0x30, concat({name("Jan"), kUsage, kPrime256v1, kOctets})), 1, true, true, true, true, {}},
        // The domain parameters after the trusted usage stay plain.
        {"curve after usage", tlv(0x30, concat({kUsage, kPrime256v1})), 1, false, true, true, false, {}},
        {"usage last", tlv(0x30, concat({kOctets, kPrime256v1, name("Jan"), kUsage})), 1, true, true, true, true,
         tlv(0x30, concat({name("Jan"), kUsage, kPrime256v1, kOctets}))},
        {"two curves", tlv(0x30, concat({kPrime256v1, kPrime256v1})), 0, false, false, true, false, {}},
        {"two usages", tlv(0x30, concat({kUsage, kUsage})), 0, false, true, false, false, {}},
        {"two key octets", tlv(0x30, concat({kOctets, kOctets})), 0, false, false, false, true, {}},
        {"two names", tlv(0x30, concat({name("A"), name("B")})), 0, true, false, false, false, {}},
        {"no parameters", fromHex("3003020105"), 0, false, false, true, false, {}},
        {"fifth element", tlv(0x30, concat({name("Jan"), kUsage, kPrime256v1, kOctets, kOctets})), 0, true, true, true,
         true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The refused rows must be well-formed DER too, so that their refusal comes from the rules
        // on these attributes and not from a broken encoding.
        EXPECT_TRUE(opensslParses(c.der));
        ASNPkcs15CommonPublicKeyAttributes attributes;
        EXPECT_EQ(readAll(attributes, c.der), c.result);
        EXPECT_EQ(attributes.wasSubjectName, c.subject);
        EXPECT_EQ(attributes.wasTrustedUsage, c.usage);
        EXPECT_EQ(attributes.wasDomainParameters, c.domain);
        EXPECT_EQ(attributes.wasPublicKeyData, c.data);
        if (c.result == 1) {
            EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(c.rewritten.empty() ? c.der : c.rewritten));
        }
    }
}

TEST(CommonPublicKeyAttributes, DomainParametersOfTheKinds) {
    ASNPkcs15CommonPublicKeyAttributes named, specified;
    ASSERT_EQ(readAll(named, tlv(0x30, concat({kUsage, kPrime256v1}))), 1);
    // The kind is 2 for a curve given by its identifier and 1 for parameters written out in full.
    // Both must report a 256-bit field, whether it follows from the name or from the explicit
    // values.
    EXPECT_EQ(named.domainParameters.getParametersType(), 2);
    EXPECT_EQ(named.domainParameters.getFieldBits(), 256);
    ASSERT_EQ(readAll(specified, tlv(0x30, explicitP256())), 1);
    EXPECT_EQ(specified.domainParameters.getParametersType(), 1);
    EXPECT_EQ(specified.domainParameters.getFieldBits(), 256);
}

TEST(Usage, Table) {
    // A SEQUENCE holding one object identifier, 1.3.6.1.5.5.7.3.4, the extended usage for e-mail
    // protection.
    const Bytes ext = tlv(0x30, fromHex("06082B06010505070304"));
    struct Case {
        const char *what;
        Bytes der;
        int result;
        bool keyUsage, extKeyUsage;
    };
    // Unlike the common attributes above, the order is fixed here: a key usage after the extended
    // one is refused, with only the extended flag set. A third element is refused although the
    // first two were read and stay marked.
    const Case cases[] = {
        {"key usage", fromHex("3004030205A0"), 1, true, false},
        {"extended key usage", tlv(0x30, ext), 1, false, true},
        {"both", tlv(0x30, concat({fromHex("030205A0"), ext})), 1, true, true},
        {"key usage after the extended one", tlv(0x30, concat({ext, fromHex("030205A0")})), 0, false, true},
        {"repeated key usage", fromHex("3008030205A0030205A0"), 0, true, false},
        {"third element", tlv(0x30, concat({fromHex("030205A0"), ext, ext})), 0, true, true},
        {"other tag", fromHex("30020500"), 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASNPkcs15Usage usage;
        EXPECT_EQ(readAll(usage, c.der), c.result);
        EXPECT_EQ(usage.wasKeyUsage, c.keyUsage);
        EXPECT_EQ(usage.wasExtKeyUsage, c.extKeyUsage);
        if (c.result == 1) {
            EXPECT_EQ(toHex(asntest::encoded(usage)), toHex(c.der));
        }
    }
    ASNPkcs15Usage usage;
    ASSERT_EQ(readAll(usage, fromHex("3004030205A0")), 1);
    // Bit 0 of the BIT STRING becomes the lowest bit of the number: in A0 with five unused bits,
    // bits 0 and 2 are set, giving 1 + 4 = 5.
    EXPECT_EQ(usage.keyUsage.toUint(), 0x5u);
}

// A public RSA key object with the value given directly.
Bytes rsaEntry(const Bytes &directValue, const Bytes *subClass = nullptr) {
    // The function itself wraps `directValue` in [0], so callers pass the bare key or the
    // SubjectPublicKeyInfo tagged [1]. The trailing INTEGER 02 02 04 00 is 1024, the modulus
    // length. A null `subClass` builds the entry without subclass attributes.
    return record(0x30, commonObject("pub"), commonKey("45", "03020641"), subClass,
                  tlv(0x30, concat({tlv(0xA0, directValue), fromHex("02020400")})));
}

Bytes ecEntry(const Bytes &value, const Bytes *subClass = nullptr) {
    // Here `value` goes in unwrapped, unlike in rsaEntry: callers pass either a path or a direct
    // value already inside its [0]. The outer tag A0 is what sets an EC entry apart from the RSA
    // one with 30.
    return record(0xA0, commonObject("pub"), commonKey("46", "03020640"), subClass,
                  tlv(0x30, concat({value, tlv(0x30, kPrime256v1)})));
}

TEST(PublicKeyChoice, RawKeys) {
    // A toy key whose modulus is 65537 and whose exponent is 3; these tests check decoding and do
    // no arithmetic with it.
    const Bytes rawRsa = fromHex("30080203010001020103");
    {
        SCOPED_TRACE("RSA raw");
        ASNPkcs15PublicRSAKeyAttributes attributes;
        const Bytes der = tlv(0x30, concat({tlv(0xA0, rawRsa),
                                            fromHex("02020400")}));
        ASSERT_EQ(readAll(attributes, der), 1);
        ASNPkcs15RSAPublicKeyChoice &choice = attributes.value.direct;
        // The raw key is returned as a pointer into the choice itself, so it lives no longer than
        // `attributes` does.
        EXPECT_EQ(choice.getRawKey(), &choice.raw);
        EXPECT_TRUE(choice.raw.publicExponent.equalsUint64(3));
        EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(der));
    }
    {
        SCOPED_TRACE("RSA SubjectPublicKeyInfo");
        ASNPkcs15PublicRSAKeyAttributes attributes;
        // The RSA choice carries a SubjectPublicKeyInfo under tag A1, because the plain 30 already
        // marks the raw RSA key. The EC choice below takes it with its own tag 30, since a raw
        // point starts with 04.
        const Bytes der = tlv(0x30, concat({tlv(0xA0, retagged(0xA1, rsaSpki())), fromHex("02020400")}));
        ASSERT_EQ(readAll(attributes, der), 1);
        ASNPkcs15RSAPublicKeyChoice &choice = attributes.value.direct;
        RSAPublicKey *key = choice.getRawKey();
        ASSERT_NE(key, nullptr);
        // 1024 bits are 128 octets. The DER INTEGER has 129, because the set top bit calls for a
        // leading zero octet, which the significant length leaves out.
        EXPECT_EQ(key->modulus.significantLength(), 128);
        EXPECT_TRUE(key->publicExponent.equalsUint64(65537));
        EXPECT_EQ(choice.chosenIndex(), 1);
        EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(der));
    }
    {
        SCOPED_TRACE("EC SubjectPublicKeyInfo");
        ASNPkcs15PublicECKeyAttributes attributes;
        const Bytes der = tlv(0x30, tlv(0xA0, ecSpki()));
        ASSERT_EQ(readAll(attributes, der), 1);
        ASNPkcs15ECPublicKeyChoice &choice = attributes.value.direct;
        ASNoctstr *point = choice.getRawKey();
        ASSERT_NE(point, nullptr);
        const Bytes &spki = ecSpki();
        // The last 65 octets of the SubjectPublicKeyInfo are the point.
        EXPECT_EQ(toHex(point->valueData(), point->length), toHex(Bytes(spki.end() - 65, spki.end())));
        EXPECT_EQ(choice.chosenIndex(), 1);
        EXPECT_EQ(toHex(asntest::encoded(attributes)), toHex(der));
    }
    {
        SCOPED_TRACE("EC SubjectPublicKeyInfo in the RSA choice");
        ASNPkcs15RSAPublicKeyChoice choice(0xA0);
        // Reading succeeds although the key is of the wrong algorithm. The mismatch shows up
        // later, when getRawKey() returns null, so code that takes the key from a choice has to
        // check the pointer.
        ASSERT_EQ(readAll(choice, tlv(0xA0, retagged(0xA1, ecSpki()))), 1);
        EXPECT_EQ(choice.getRawKey(), nullptr);
    }
    {
        SCOPED_TRACE("RSA SubjectPublicKeyInfo in the EC choice");
        ASNPkcs15ECPublicKeyChoice choice(0xA0);
        ASSERT_EQ(readAll(choice, tlv(0xA0, rsaSpki())), 1);
        EXPECT_EQ(choice.getRawKey(), nullptr);
    }
}

TEST(PublicKeyType, AlternativeByTag) {
    const Bytes subClass = tlv(0x30, concat({kUsage, kOctets}));
    struct Case {
        const char *what;
        Bytes der;
        int result;
        int index;
    };
    // The index is 0 for RSA, 1 for EC and -1 when nothing was chosen. The last two rows change
    // just the first octet of entries accepted further up, so the tag alone decides their refusal.
    const Case cases[] = {
        {"RSA", rsaEntry(fromHex("30080203010001020103")), 1, 0},
        {"RSA with subclass attributes", rsaEntry(fromHex("30080203010001020103"), &subClass), 1, 0},
        {"EC by path", ecEntry(path("3F005015")), 1, 1},
        {"EC point", ecEntry(tlv(0xA0, kOctets), &subClass), 1, 1},
        {"other universal tag", retagged(0x31, rsaEntry(fromHex("30080203010001020103"))), 0, -1},
        {"other context tag", retagged(0xA1, ecEntry(path("3F005015"))), 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(opensslParses(c.der));
        ASNPkcs15PublicKeyType key;
        EXPECT_EQ(readAll(key, c.der), c.result);
        EXPECT_EQ(key.chosenIndex(), c.index);
        if (c.result != 1) continue;
        EXPECT_EQ(key.getPublicRSAKeyAttributes() != nullptr, c.index == 0);
        EXPECT_EQ(key.getPublicECKeyAttributes() != nullptr, c.index == 1);
        // The label is "pub" in both builders, so three characters must be reported whichever
        // alternative was chosen.
        EXPECT_EQ(key.getCommonObjectAttributes().label.length, 3);
        EXPECT_EQ(toHex(asntest::encoded(key)), toHex(c.der));
    }
}

TEST(PublicKeyType, SubClassAttributesOnRequest) {
    ASNPkcs15PublicKeyType key;
    ASSERT_EQ(readAll(key, ecEntry(path("3F005015"))), 1);
    EXPECT_FALSE(key.hasSubClassAttributes());
    ASNPkcs15CommonPublicKeyAttributes *attributes = key.getCommonPublicKeyAttributes();
    // The getter hands out the member even while the attributes are absent from the entry, so that
    // a caller can fill it first and switch it on afterwards.
    ASSERT_EQ(attributes, &key.publicECKey.subClassAttributes);
    ASSERT_EQ(attributes->publicKeyData.setValue(octets(3, 0x04).data(), 3), 1);
    // Setting the value doesn't count as presence here: the test raises the element's own flag by
    // hand and then has the entry include the whole group.
    attributes->wasPublicKeyData = true;
    EXPECT_TRUE(key.setSubClassAttributesPresent(true));
    // SEQUENCE of five octets holding the OCTET STRING 04 03 with the content 04 04 04, the three
    // octets set above.
    const Bytes subClass = fromHex("30050403040404");
    EXPECT_EQ(toHex(asntest::encoded(key)), toHex(ecEntry(path("3F005015"), &subClass)));
}

// Clearing an entry and the copy of a choice reach the clear of the public
// key choice inside the key value; the cleared choice holds its raw form.
TEST(PublicKeyType, ClearAndCopyWithoutAssertion) {
    // Raw and SubjectPublicKeyInfo forms for both key types, so clear and assign start from index
    // 0 as well as from index 1 of the inner choice.
    const Bytes entries[] = {rsaEntry(fromHex("30080203010001020103")), rsaEntry(retagged(0xA1, rsaSpki())),
                             ecEntry(tlv(0xA0, kOctets)), ecEntry(tlv(0xA0, ecSpki()))};
    for (const Bytes &der : entries) {
        ASNPkcs15PublicKeyType key;
        ASSERT_EQ(readAll(key, der), 1);
        ASNPkcs15PublicKeyType copy;
        EXPECT_NO_THROW(copy.assign(key));
        EXPECT_EQ(toHex(asntest::encoded(copy)), toHex(der));
        EXPECT_NO_THROW(key.clear());
        // After clear() the entry has no alternative, while the value choices inside both the RSA
        // and the EC member stand at index 0, the raw form. Two index conventions meet here: -1
        // outside, 0 inside.
        EXPECT_EQ(key.chosenIndex(), -1);
        EXPECT_EQ(key.rsaTypeAttributes().value.direct.chosenIndex(), 0);
        EXPECT_EQ(key.ecTypeAttributes().value.direct.chosenIndex(), 0);
        // With no alternative chosen the pointer getters return null, but
        // getCommonObjectAttributes() raises an assertion with this text, and
        // setSubClassAttributesPresent() returns false.
        EXPECT_EQ(key.getCommonPublicKeyAttributes(), nullptr);
        EXPECT_EQ(key.getCommonKeyAttributesOrNull(), nullptr);
        EXPECT_EQ(asntest::assertionText([&] { key.getCommonObjectAttributes(); }),
                  "ASNPkcs15PublicKeyType::getCommonObjectAttributes(): nie wybrano obiektu!!!");
        EXPECT_FALSE(key.setSubClassAttributesPresent(true));
    }
    ASNPkcs15ECPublicKeyChoice choice(0xA0);
    // A newly built choice starts at -1. Clearing moves it to the raw form, so a cleared choice
    // and a new one are not in the same state.
    EXPECT_EQ(choice.chosenIndex(), -1);
    choice.clear();
    EXPECT_EQ(choice.getRawKey(), &choice.raw);
}

}  // namespace
