/*
 * Creates PKCS#11 objects from attribute templates and checks both the return code and the
 * resulting object: its concrete type, the attributes it holds, and what reading, setting, copying
 * and destroying it do. Creation mostly goes through one helper that hands the object to a
 * unique_ptr and expects a failed call to leave null. Reads use templates whose entries point to
 * local buffers, so the lengths and bytes written by the object can be compared afterwards. A few
 * objects are built directly, without a template, to look at their defaults.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "p11_test_template.h"
#include "p11keys.h"
#include "p11otherobjects.h"
#include "release_watch.h"

namespace {

using ObjectPtr = std::unique_ptr<CPkcs11Object>;

// On success the object passes to out, which frees whatever it held before; on failure out becomes
// null, so a test can reuse one pointer. A version of 0 leaves the level to Create: in the feature
// cases below it acts like a level above 0x20A and below 0x214.
CK_RV create(TestTemplate &t, ObjectPtr &out, CK_ULONG version = 0) {
    // A non-null marker, not dereferenced here, shows whether a failing Create clears the output
    // itself.
    CPkcs11Object *object = reinterpret_cast<CPkcs11Object *>(1);
    CK_RV rv = CPkcs11Object::Create(t.data(), t.count(), &object, version);
    if (rv != CKR_OK) {
        EXPECT_EQ(object, nullptr);
    }
    out.reset(rv == CKR_OK ? object : nullptr);
    return rv;
}

// The values are short texts, not a working key; creation accepts them all the same.
TestTemplate rsaPrivate(bool sensitive, bool extractable) {
    TestTemplate t;
    t.ulong(CKA_CLASS, CKO_PRIVATE_KEY).ulong(CKA_KEY_TYPE, CKK_RSA).bytes(CKA_MODULUS, "modulus");
    t.bytes(CKA_PUBLIC_EXPONENT, "\x01\x00\x01").bytes(CKA_PRIVATE_EXPONENT, "private-exponent");
    t.bytes(CKA_PRIME_1, "p1").bytes(CKA_PRIME_2, "p2").bytes(CKA_COEFFICIENT, "qinv");
    t.boolean(CKA_SENSITIVE, sensitive).boolean(CKA_EXTRACTABLE, extractable);
    // Returning by value keeps the entry pointers right, because a move hands over the buffers
    // themselves. A copy would still point into its source.
    return t;
}

TEST(P11CreateTest, FactoryArguments) {
    TestTemplate empty, noOut;
    ObjectPtr object;
    EXPECT_EQ(create(empty, object), CKR_TEMPLATE_INCOMPLETE);
    noOut.ulong(CKA_CLASS, CKO_DATA);
    // A null output pointer gives CKR_FUNCTION_FAILED here, whereas Copy answers
    // CKR_ARGUMENTS_BAD.
    EXPECT_EQ(CPkcs11Object::Create(noOut.data(), noOut.count(), nullptr), CKR_FUNCTION_FAILED);
    unsigned char four[4] = {};
    TestTemplate shortClass, unknown;
    // Four zero bytes would spell CKO_DATA, but the length is wrong where CK_ULONG is eight bytes
    // wide.
    shortClass.raw(CKA_CLASS, four, 4);
    EXPECT_EQ(create(shortClass, object), CKR_ATTRIBUTE_VALUE_INVALID);
    unknown.ulong(CKA_CLASS, CKO_OTP_KEY);
    EXPECT_EQ(create(unknown, object), CKR_ATTRIBUTE_TYPE_INVALID);
}

TEST(P11CreateTest, PrivateKeyComponentsFollowSensitivity) {
    // One of the four combinations makes the secret parts readable: not sensitive and extractable.
    struct Case {
        bool sensitive, extractable, readable;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
    for (const Case &c : cases) {
        TestTemplate t = rsaPrivate(c.sensitive, c.extractable);
        ObjectPtr key;
        ASSERT_EQ(create(t, key), CKR_OK);
        EXPECT_NE(dynamic_cast<CPkcs11ObjectRsaPrivateKey *>(key.get()), nullptr);
        char prime[8] = {}, modulus[16] = {};
        TestTemplate read;
        // The secret entry comes first, which shows that refusing it does not stop the call: the
        // modulus after it still arrives with its 7 bytes.
        read.entry(CKA_PRIME_1, prime, sizeof prime).entry(CKA_MODULUS, modulus, sizeof modulus);
        CK_RV rv = key->GetAttributeValue(read.data(), read.count());
        EXPECT_EQ(rv, c.readable ? CKR_OK : CKR_ATTRIBUTE_SENSITIVE);
        // A refused entry reports CK_UNAVAILABLE_INFORMATION as its length and leaves the zeros in
        // the buffer alone; a readable one reports the 2 bytes of "p1".
        EXPECT_EQ(read[0].ulValueLen, c.readable ? 2u : CK_UNAVAILABLE_INFORMATION);
        EXPECT_EQ(std::string(prime, 2), c.readable ? "p1" : std::string(2, '\0'));
        EXPECT_EQ(read[1].ulValueLen, 7u);
        EXPECT_EQ(std::string(modulus, 7), "modulus");
        EXPECT_TRUE(key->IsValidAttribute(CKA_ALWAYS_AUTHENTICATE));
        EXPECT_FALSE(key->IsValidAttribute(CKA_WRAP_WITH_TRUSTED));
        EXPECT_TRUE(key->IsValidAttribute(CKA_KALVEX_QUALIFIED_OBJECT));
        // Valid for the class does not mean present: a private key may carry this attribute, but
        // none was given, so the lookup fails.
        EXPECT_EQ(key->FindAttribute(CKA_KALVEX_QUALIFIED_OBJECT, nullptr), CKR_ATTRIBUTE_TYPE_INVALID);
    }
}

// Clients size an RSA public key by CKA_MODULUS_BITS, which a creation
// template may not give: the stored modulus sets it.
TEST(P11CreateTest, RsaPublicKeyBitsFollowTheModulus) {
    // Leading zero bytes and the unused high bits of the first non-zero byte do not count. 256
    // bytes starting with 0x80 give 256 * 8 = 2048; two zeros, 0x01 and 127 more bytes give 1 +
    // 127 * 8 = 1017; 0x7f gives 7.
    const struct {
        std::string modulus;
        CK_ULONG bits;
    } cases[] = {
        {std::string(1, '\x80') + std::string(255, '\x01'), 2048},
        {std::string(2, '\0') + "\x01" + std::string(127, '\xff'), 1017},
        {"\x7f", 7},
    };
    for (const auto &c : cases) {
        TestTemplate t;
        t.ulong(CKA_CLASS, CKO_PUBLIC_KEY).ulong(CKA_KEY_TYPE, CKK_RSA).bytes(CKA_MODULUS, c.modulus);
        t.bytes(CKA_PUBLIC_EXPONENT, "\x01\x00\x01");
        ObjectPtr key;
        ASSERT_EQ(create(t, key), CKR_OK);
        CK_ULONG bits = 0;
        TestTemplate read;
        read.entry(CKA_MODULUS_BITS, &bits, sizeof bits);
        ASSERT_EQ(key->GetAttributeValue(read.data(), read.count()), CKR_OK);
        EXPECT_EQ(bits, c.bits) << c.modulus.size();
    }
}

TEST(P11CreateTest, EcPublicKeyHoldsParametersAndPoint) {
    const std::string params("\x06\x08\x2A\x86\x48\xCE\x3D\x03\x01\x07", 10);
    const std::string point = "\x04\x41\x04" + std::string(64, '\x22');
    TestTemplate t;
    t.ulong(CKA_CLASS, CKO_PUBLIC_KEY).ulong(CKA_KEY_TYPE, CKK_EC).bytes(CKA_EC_PARAMS, params);
    t.bytes(CKA_EC_POINT, point);
    ObjectPtr key;
    ASSERT_EQ(create(t, key), CKR_OK);
    EXPECT_NE(dynamic_cast<CPkcs11ObjectEcPublicKey *>(key.get()), nullptr);
    char buffer[80] = {};
    TestTemplate read;
    // The point has 3 + 64 = 67 bytes, fewer than the buffer's 80, so the returned length must say
    // how much was written.
    read.entry(CKA_EC_POINT, buffer, sizeof buffer);
    ASSERT_EQ(key->GetAttributeValue(read.data(), read.count()), CKR_OK);
    EXPECT_EQ(std::string(buffer, read[0].ulValueLen), point);
}

TEST(P11CreateTest, SecretValueReadableOnlyWhileExtractableAndNotSensitive) {
    TestTemplate t;
    t.ulong(CKA_CLASS, CKO_SECRET_KEY).ulong(CKA_KEY_TYPE, CKK_AES).ulong(CKA_VALUE_LEN, 16);
    t.bytes(CKA_VALUE, "0123456789abcdef");
    ObjectPtr key;
    ASSERT_EQ(create(t, key), CKR_OK);
    // A null buffer asks for the length alone. make_pair takes the length by reference and copies
    // it after both arguments are evaluated, so it sees what GetAttributeValue wrote.
    auto readValue = [&] {
        TestTemplate read;
        read.entry(CKA_VALUE, nullptr, 0);
        return std::make_pair(key->GetAttributeValue(read.data(), read.count()), read[0].ulValueLen);
    };
    EXPECT_EQ(readValue(), std::make_pair(CKR_OK, CK_ULONG(16)));
    TestTemplate sensitive;
    sensitive.boolean(CKA_SENSITIVE, true);
    ASSERT_EQ(key->SetAttributes(sensitive.data(), sensitive.count()), CKR_OK);
    // Setting CKA_SENSITIVE takes effect at once, and even the length is withheld.
    EXPECT_EQ(readValue(), std::make_pair(CKR_ATTRIBUTE_SENSITIVE, CK_UNAVAILABLE_INFORMATION));
    // The key value is wiped when the key goes.
    CPkcs11Attribute *value = nullptr;
    // FindAttribute still returns the value although GetAttributeValue now refuses it, which gives
    // the test the address of the stored bytes.
    ASSERT_EQ(key->FindAttribute(CKA_VALUE, &value), CKR_OK);
    // The watch must be set before the reset, since value dangles once the key is gone.
    WatchRelease(value->pValue, 16);
    key.reset();
    ASSERT_TRUE(WatchedBlockReleased());
    EXPECT_EQ(WatchedBytes(), std::vector<unsigned char>(16, 0));
}

TEST(P11CreateTest, SecretKeyLengthRulesAndKeyTypeValues) {
    // AES needs a length and takes 24 but not 20. For DES3 the type fixes the length, so even 24
    // is refused and leaving it out succeeds. No case gives CKA_VALUE, so creation does not depend
    // on it.
    struct Case {
        CK_KEY_TYPE type;
        bool withLen;
        CK_ULONG len;
        CK_RV expected;
    } cases[] = {
        {CKK_AES, true, 24, CKR_OK},
        {CKK_AES, true, 20, CKR_ATTRIBUTE_VALUE_INVALID},
        {CKK_AES, false, 0, CKR_TEMPLATE_INCOMPLETE},
        {CKK_DES3, true, 24, CKR_ATTRIBUTE_TYPE_INVALID},
        {CKK_DES3, false, 0, CKR_OK},
    };
    for (const Case &c : cases) {
        TestTemplate t;
        t.ulong(CKA_CLASS, CKO_SECRET_KEY).ulong(CKA_KEY_TYPE, c.type);
        if (c.withLen)
            t.ulong(CKA_VALUE_LEN, c.len);
        ObjectPtr key;
        EXPECT_EQ(create(t, key), c.expected) << c.type << " " << c.len;
    }

    // The typed key-type field takes short and long big-endian values.
    CPkcs11ObjectSecretKey key;
    // While no key type is set, CKA_VALUE_LEN counts as valid.
    EXPECT_TRUE(key.IsValidAttribute(CKA_VALUE_LEN));
    // The single byte 0x15 reads as CKK_DES3. The twelve bytes reduce to 0x1F, CKK_AES, once the
    // leading zeros are dropped. The nine bytes begin with a non-zero one, so their value does not
    // fit an eight-byte CK_ULONG.
    unsigned char des3[1] = {0x15};
    unsigned char padded[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F};
    unsigned char wide[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0x1F};
    TestTemplate shortType, paddedType, wideType;
    shortType.raw(CKA_KEY_TYPE, des3, 1);
    paddedType.raw(CKA_KEY_TYPE, padded, sizeof padded);
    wideType.raw(CKA_KEY_TYPE, wide, sizeof wide);
    ASSERT_EQ(key.SetAttributes(shortType.data(), shortType.count()), CKR_OK);
    // CKA_VALUE_LEN serves as a probe for the stored type: invalid after DES3, valid again after
    // AES.
    EXPECT_FALSE(key.IsValidAttribute(CKA_VALUE_LEN));
    ASSERT_EQ(key.SetAttributes(paddedType.data(), paddedType.count()), CKR_OK);
    EXPECT_TRUE(key.IsValidAttribute(CKA_VALUE_LEN));
    EXPECT_EQ(key.SetAttributes(wideType.data(), wideType.count()), CKR_ATTRIBUTE_VALUE_INVALID);
    // A CK_MECHANISM names the generation mechanism.
    CK_MECHANISM mechanism{CKM_AES_KEY_GEN, nullptr, 0};
    TestTemplate gen;
    gen.raw(CKA_KEY_GEN_MECHANISM, &mechanism, sizeof mechanism).ulong(CKA_KEY_GEN_MECHANISM, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(key.SetAttributes(gen.data(), gen.count()), CKR_ATTRIBUTE_VALUE_INVALID);
}

TEST(P11CreateTest, CertificatesAndData) {
    TestTemplate cert;
    cert.ulong(CKA_CLASS, CKO_CERTIFICATE).ulong(CKA_CERTIFICATE_TYPE, CKC_X_509).bytes(CKA_SUBJECT, "subject");
    cert.bytes(CKA_VALUE, "der").bytes(CKA_LABEL, "me");
    ObjectPtr object;
    ASSERT_EQ(create(cert, object), CKR_OK);
    EXPECT_NE(dynamic_cast<CPkcs11ObjectX509Certificate *>(object.get()), nullptr);
    // Storage 5, certificate type and trust, five X.509 attributes.
    EXPECT_EQ(object->GetAttributeCount(), 12u);
    EXPECT_FALSE(object->IsValidAttribute(CKA_URL));
    unsigned char two[2] = {};
    TestTemplate shortType;
    shortType.raw(CKA_CERTIFICATE_TYPE, two, 2);
    // The setter calls a two-byte type inconsistent, whereas the class check gives
    // CKR_ATTRIBUTE_VALUE_INVALID for one in a creation template.
    EXPECT_EQ(object->SetAttributes(shortType.data(), shortType.count()), CKR_TEMPLATE_INCONSISTENT);
    // Reset empties the label and puts the certificate type back to CK_UNAVAILABLE_INFORMATION.
    // Zero would not do as "unset", because it is CKC_X_509.
    object->Reset();
    EXPECT_EQ(object->GetLabelLength(), 0u);
    TestTemplate typeProbe;
    CK_ULONG type = 0;
    typeProbe.entry(CKA_CERTIFICATE_TYPE, &type, sizeof type);
    ASSERT_EQ(object->GetAttributeValue(typeProbe.data(), typeProbe.count()), CKR_OK);
    EXPECT_EQ(type, CK_UNAVAILABLE_INFORMATION);

    TestTemplate noValue, attrCert;
    noValue.ulong(CKA_CLASS, CKO_CERTIFICATE).ulong(CKA_CERTIFICATE_TYPE, CKC_X_509).bytes(CKA_SUBJECT, "s");
    // The failing call also frees the certificate made above, since create resets object.
    EXPECT_EQ(create(noValue, object), CKR_TEMPLATE_INCOMPLETE);
    attrCert.ulong(CKA_CLASS, CKO_CERTIFICATE).ulong(CKA_CERTIFICATE_TYPE, CKC_X_509_ATTR_CERT).bytes(CKA_VALUE, "v");
    EXPECT_EQ(create(attrCert, object), CKR_TEMPLATE_INCONSISTENT);

    TestTemplate data;
    data.ulong(CKA_CLASS, CKO_DATA).bytes(CKA_APPLICATION, "app").bytes(CKA_VALUE, "payload").boolean(CKA_PRIVATE, true);
    ASSERT_EQ(create(data, object), CKR_OK);
    EXPECT_TRUE(object->IsPrivate());
    EXPECT_TRUE(object->IsValidAttribute(CKA_OBJECT_ID));
    // The five storage attributes plus three of the data object make eight.
    EXPECT_EQ(object->GetAttributeCount(), 8u);

    // A copy takes the object's values, then the given template.
    TestTemplate relabel;
    relabel.bytes(CKA_LABEL, "copy");
    CPkcs11Object *copy = nullptr;
    ASSERT_EQ(object->Copy(relabel.data(), relabel.count(), &copy), CKR_OK);
    // owned frees the copy, so the raw pointer can be overwritten with the marker below.
    ObjectPtr owned(copy);
    char buffer[16] = {};
    // The returned length leaves out any terminator, and the zeroed buffer ends the string in
    // either case.
    EXPECT_EQ(copy->GetLabel(buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "copy");
    TestTemplate match;
    // Values that relabel does not name carry over from the source, CKA_PRIVATE included.
    match.bytes(CKA_VALUE, "payload").bytes(CKA_APPLICATION, "app");
    EXPECT_EQ(copy->Match(match.data(), match.count()), CKR_OK);
    EXPECT_TRUE(copy->IsPrivate());
    TestTemplate bad;
    bad.bytes(CKA_ID, "x");
    copy = reinterpret_cast<CPkcs11Object *>(1);
    // CKA_ID does not belong to a data object, so the whole copy fails and the output becomes
    // null.
    EXPECT_EQ(object->Copy(bad.data(), bad.count(), &copy), CKR_ATTRIBUTE_TYPE_INVALID);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(object->Copy(bad.data(), bad.count(), nullptr), CKR_ARGUMENTS_BAD);
}

TEST(P11CreateTest, DomainParameters) {
    TestTemplate dsa;
    dsa.ulong(CKA_CLASS, CKO_DOMAIN_PARAMETERS).ulong(CKA_KEY_TYPE, CKK_DSA);
    dsa.bytes(CKA_PRIME, "p").bytes(CKA_SUBPRIME, "q").bytes(CKA_BASE, "g");
    ObjectPtr object;
    ASSERT_EQ(create(dsa, object), CKR_OK);
    EXPECT_NE(dynamic_cast<CPkcs11ObjectDsaDomainParameters *>(object.get()), nullptr);
    // The template worked before; a bit count beside the prime makes it inconsistent. Adding an
    // entry may move the array, so create asks for data() anew on each call.
    dsa.ulong(CKA_PRIME_BITS, 1024);
    EXPECT_EQ(create(dsa, object), CKR_TEMPLATE_INCONSISTENT);
    EXPECT_EQ(create(dsa, object, 0x20A), CKR_TEMPLATE_INCONSISTENT);

    TestTemplate x942;
    x942.ulong(CKA_CLASS, CKO_DOMAIN_PARAMETERS).ulong(CKA_KEY_TYPE, CKK_X9_42_DH).bytes(CKA_PRIME, "p").bytes(CKA_BASE, "g");
    // The missing CKA_SUBPRIME does not prevent creation, and the object still lists the attribute
    // below.
    ASSERT_EQ(create(x942, object), CKR_OK);
    CK_ATTRIBUTE *all = nullptr;
    CK_ULONG count = 0;
    ASSERT_EQ(object->GetTemplate(&all, &count, false, true), CKR_OK);
    const CK_ATTRIBUTE_TYPE own[] = {CKA_PRIME, CKA_BASE, CKA_SUBPRIME, CKA_PRIME_BITS, CKA_SUBPRIME_BITS};
    // Seven attributes precede the five of this type, 7 + 5 = 12. The assert guards the indexing
    // that follows.
    ASSERT_EQ(count, 12u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(all[7 + i].type, own[i]);
        EXPECT_EQ(object->FindAttribute(own[i], nullptr), CKR_OK);
    }
    CK_ULONG primeBits = 0;
    // Index 10 is 7 + 3, CKA_PRIME_BITS. It was not given, so it reads as
    // CK_UNAVAILABLE_INFORMATION rather than 0.
    std::memcpy(&primeBits, all[10].pValue, sizeof primeBits);
    EXPECT_EQ(primeBits, CK_UNAVAILABLE_INFORMATION);
}

TEST(P11CreateTest, HardwareFeatures) {
    // CKH_USER_INTERFACE is refused at the default level and passes at 0x214. The unlisted type
    // 0x77 is accepted at the default level and refused at 0x20A, like the monotonic counter.
    struct Case {
        CK_HW_FEATURE_TYPE type;
        CK_ULONG version;
        CK_RV expected;
    } cases[] = {
        {CKH_CLOCK, 0, CKR_OK},
        {CKH_USER_INTERFACE, 0, CKR_TEMPLATE_INCONSISTENT},
        {CKH_USER_INTERFACE, 0x214, CKR_OK},
        {CKH_MONOTONIC_COUNTER, 0x20A, CKR_TEMPLATE_INCONSISTENT},
        {CKH_KALVEX_TOKEN_INFO, 0, CKR_OK},
        {0x77, 0, CKR_OK},
        {0x77, 0x20A, CKR_TEMPLATE_INCONSISTENT},
    };
    for (const Case &c : cases) {
        TestTemplate t;
        t.ulong(CKA_CLASS, CKO_HW_FEATURE).ulong(CKA_HW_FEATURE_TYPE, c.type);
        ObjectPtr object;
        EXPECT_EQ(create(t, object, c.version), c.expected) << c.type;
    }

    CPkcs11ObjectHwKalvexTokenInfo info;
    // Both start at 5, so the zeros read back must come from the object.
    CK_ULONG derivation = 5;
    CK_BBOOL flag = 5;
    TestTemplate read;
    read.entry(CKA_KALVEX_SYSAUTH_KEY_DERIVATION_TYPE, &derivation, sizeof derivation);
    read.entry(CKA_KALVEX_SECURE_MESSAGING_ENABLED, &flag, 1).entry(CKA_KALVEX_SYSAUTH_KEY, nullptr, 0);
    ASSERT_EQ(info.GetAttributeValue(read.data(), read.count()), CKR_OK);
    EXPECT_EQ(read[0].ulValueLen, sizeof(CK_ULONG));
    EXPECT_EQ(derivation, 0u);
    EXPECT_EQ(read[1].ulValueLen, 1u);
    EXPECT_EQ(flag, CK_FALSE);
    EXPECT_EQ(read[2].ulValueLen, 0u);

    CPkcs11ObjectHwMonotonicCounter counter;
    // The nines show that all four bytes are written; this attribute is answered with four bytes,
    // not the single one of a CK_BBOOL.
    unsigned char hasReset[4] = {9, 9, 9, 9};
    TestTemplate probe;
    probe.entry(CKA_HAS_RESET, hasReset, 4);
    ASSERT_EQ(counter.GetAttributeValue(probe.data(), probe.count()), CKR_OK);
    EXPECT_EQ(probe[0].ulValueLen, 4u);
    EXPECT_EQ(std::vector<unsigned char>(hasReset, hasReset + 4), std::vector<unsigned char>(4, 0));
    EXPECT_FALSE(counter.IsValidAttribute(CKA_LABEL) && counter.FindAttribute(CKA_LABEL, nullptr) == CKR_OK);
}

// A mechanism object whose type is the attribute's own number used to count
// as made without an object.
TEST(P11CreateTest, MechanismObjects) {
    // At level 0 a mechanism object is inconsistent even with a proper type; at 0x214 and 0x21E
    // the type's value decides.
    struct Case {
        CK_MECHANISM_TYPE type;
        CK_ULONG version;
        CK_RV expected;
    } cases[] = {
        {CKM_SHA256, 0x214, CKR_OK},
        {CKM_SHA256, 0, CKR_TEMPLATE_INCONSISTENT},
        {CKA_MECHANISM_TYPE, 0x214, CKR_ATTRIBUTE_VALUE_INVALID},
        {CKA_MECHANISM_TYPE, 0x21E, CKR_ATTRIBUTE_VALUE_INVALID},
    };
    for (const Case &c : cases) {
        TestTemplate t;
        t.ulong(CKA_CLASS, CKO_MECHANISM).ulong(CKA_MECHANISM_TYPE, c.type);
        ObjectPtr object;
        EXPECT_EQ(create(t, object, c.version), c.expected) << c.type;
        // create leaves null on failure, so an object and a success code must come together.
        EXPECT_EQ(object != nullptr, c.expected == CKR_OK);
    }
    TestTemplate missing;
    missing.ulong(CKA_CLASS, CKO_MECHANISM);
    ObjectPtr object;
    // A template without any mechanism type is incomplete, unlike one whose type has a refused
    // value.
    EXPECT_EQ(create(missing, object, 0x214), CKR_TEMPLATE_INCOMPLETE);
}

} // namespace
