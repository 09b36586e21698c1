/*
 * Checks the lookups between algorithm OIDs, the numbers used for digests and signature kinds, and
 * display names, along with small text helpers. Certificates and keys come from openssl, so the
 * names are compared with encodings produced independently; the local helpers parse that output
 * into an AlgorithmIdentifier or build one from a bare OID for cases that need no key. Most tests
 * walk a table of inputs and expected results, then probe unknown values and null outputs one by
 * one. Signature kinds run 0 for RSA, 1 for DSA, 2 for ECDSA and 3 for RSA-PSS.
 */
#include "src/core/algutils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libasn/asnoids.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "libx509/subpubkeyinfo.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Takes ownership of a new[] array and frees it with delete[] after copying the text. Null becomes
// "<null>", so a missing name can be compared like any other string.
std::string owned(char *text) {
    std::unique_ptr<char[]> holder(text);
    return text ? std::string(text) : std::string("<null>");
}

AlgorithmIdentifier signatureOf(const OpensslCert &cert) {
    SignedCertificate parsed;
    // EXPECT is used because ASSERT can only stand in a function returning void; after a parse
    // failure the test is marked failed but carries on.
    EXPECT_GT(parsed.readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
    return parsed.signatureAlgorithm;
}

AlgorithmIdentifier keyAlgorithmOf(const std::filesystem::path &keyPem) {
    const Bytes der = opensslPublicKeyInfo(keyPem);
    SubPubKeyInfo info;
    EXPECT_GT(info.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    return info.algorithm;
}

// Without params the identifier carries the OID alone. The curve tests pass a named curve here as
// the address of a local object.
AlgorithmIdentifier withOid(const char *oid, ASNobject *params = nullptr) {
    AlgorithmIdentifier id(0x30);
    id.set(ASNobjectId(oid), params);
    return id;
}

}  // namespace

TEST(AlgUtils, CipherParameters) {
    const struct {
        const char *oid;
        int block, mode, key;
        const char *name;
        unsigned char variant;
    } rows[] = {
        {"2.16.840.1.101.3.4.1.42", 16, 1, 32, "AES-256", 0}, {"1.2.840.113549.3.7", 8, 4, 24, "DES-EDE", 0},
        {"1.3.14.3.2.7", 8, 3, 8, "DES", 0},                  {"2.16.840.1.101.3.4.1.25", 16, 1, 24, "AES-192-KW", 0},
        {"1.2.840.113549.3.41", 8, 6, 40, "DES-XEEEX", 0},    {"1.3.6.1.4.1.32473.4.6", 8, 5, 24, "DES-EEE", 1},
    };
    for (const auto &r : rows) {
        int block = 0, mode = 0, key = 0;
        // No row expects 9, so a row expecting 0 also proves that the call writes the variant.
        unsigned char variant = 9;
        const char *name = nullptr;
        ASSERT_TRUE(bcOidToParameters(ASNobjectId(r.oid), &block, &mode, &variant, &name, &key)) << r.oid;
        EXPECT_EQ(block, r.block);
        EXPECT_EQ(mode, r.mode);
        EXPECT_EQ(key, r.key);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(variant, r.variant);
    }

    int block = 0, mode = 0, key = 0;
    const char *name = nullptr;
    // RC2 resolves when only block and name are requested. Asking for mode and key as well returns
    // false, yet mode has become 7: a false result does not mean that the outputs were left alone.
    const ASNobjectId rc2("1.2.840.113549.3.2");
    EXPECT_TRUE(bcOidToParameters(rc2, &block, nullptr, nullptr, &name, nullptr));
    EXPECT_EQ(block, 8);
    EXPECT_STREQ(name, "RC2");
    EXPECT_FALSE(bcOidToParameters(rc2, &block, &mode, nullptr, &name, &key));
    EXPECT_EQ(mode, 7);

    const ASNobjectId zede("1.3.6.1.4.1.32473.4.3");
    // Reset because the RC2 calls left 8 here; the check below then shows that this call stored
    // the block size before returning false.
    block = 0;
    EXPECT_FALSE(bcOidToParameters(zede, &block, &mode, nullptr, nullptr, nullptr));
    EXPECT_EQ(block, 8);
    // The same OID succeeds once the mode is not requested, so what counts as failure depends on
    // which outputs the caller asks for.
    EXPECT_TRUE(bcOidToParameters(zede, nullptr, nullptr, nullptr, &name, &key));
    EXPECT_EQ(key, 32);

    // An OID that is not resolved still clears the variant, here from 7 to 0.
    unsigned char variant = 7;
    EXPECT_FALSE(bcOidToParameters(ASNobjectId("1.2.840.113549.3.6"), &block, &mode, &variant, &name, &key));
    EXPECT_EQ(variant, 0);
}

TEST(AlgUtils, DigestNumbersAndIdentifiers) {
    const struct {
        int digest;
        const char *oid;
        int length;
        const char *name;
    } rows[] = {
        {1, "1.3.14.3.2.26", 20, "SHA-1"},          {3, "2.16.840.1.101.3.4.2.1", 32, "SHA-256"},
        {5, "2.16.840.1.101.3.4.2.3", 64, "SHA-512"}, {7, "1.0.10118.3.0.49", 20, "RIPEMD-160"},
        {8, "1.2.840.113549.2.5", 16, "MD5"},        {11, "2.16.840.1.101.3.4.2.8", 32, "SHA-3-256"},
        {13, "2.16.840.1.101.3.4.2.10", 64, "SHA-3-512"},
    };
    // Each row is checked in both directions, from number to OID and back, so the two lookups must
    // agree.
    for (const auto &r : rows) {
        ASNobjectId oid;
        int length = 0, digest = 0;
        const char *name = nullptr;
        ASSERT_TRUE(digestToOidAndLen(r.digest, &oid, &length, &name)) << r.digest;
        EXPECT_TRUE(oid == r.oid) << r.digest;
        EXPECT_EQ(length, r.length);
        EXPECT_STREQ(name, r.name);
        ASSERT_TRUE(oidToDigestAndLen(ASNobjectId(r.oid), &length, &digest, &name));
        EXPECT_EQ(digest, r.digest);
        EXPECT_STREQ(name, r.name);
    }
    // Numbers next to and between the assigned ones are refused, and every output may be null.
    for (int unknown : {0, 9, 14, 15, -1, 1000}) EXPECT_FALSE(digestToOidAndLen(unknown, nullptr, nullptr, nullptr));
    EXPECT_FALSE(oidToDigestAndLen(ASNobjectId("1.2.3"), nullptr, nullptr, nullptr));

    EXPECT_STREQ(algorithmNameById(6), "RIPEMD-128");
    EXPECT_EQ(algorithmNameById(9), nullptr);
    // The arguments are signature kind, then digest. A pair that is no signature combination has
    // no name: DSA goes with digest 7 but not with 3, so (1, 3) gives null.
    EXPECT_STREQ(algorithmName(2, 12), "SHA-3-384 ECDSA");
    EXPECT_EQ(algorithmName(1, 3), nullptr);
    EXPECT_STREQ(keyKindName(3), "RSA-PSS");
    EXPECT_EQ(keyKindName(-1), nullptr);
    EXPECT_TRUE(isSignatureCombination(1, 7));
    EXPECT_FALSE(isSignatureCombination(1, 3));
    EXPECT_FALSE(isSignatureCombination(-1, 3));
    EXPECT_FALSE(isSignatureCombination(0, 0));
}

// The detailed RSA-PSS name adds the parameters only when they depart from the usual ones. SHA-256
// with salt length 32 stays bare, while salt length 20 brings out both mgf and saltLen. In the
// SHA-512 case the salt of 64 equals the digest length, but the MGF1 digest is SHA-1, so both are
// printed again.
TEST(AlgUtils, SignatureNamesOfOpensslCertificates) {
    TempDir dir;
    const auto rsa = opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
    const auto ec = opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"});
    const struct {
        std::filesystem::path key;
        std::vector<std::string> options;
        const char *plain;
        const char *detailed;
        int kind, digest;
    } cases[] = {
        {rsa, {"-sha256"}, "SHA-256 RSA", "SHA-256 RSA", 0, 3},
        {ec, {"-sha384"}, "SHA-384 ECDSA", "SHA-384 ECDSA", 2, 4},
        {rsa,
         {"-sha256", "-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:32"},
         "SHA-256 RSA-PSS",
         "SHA-256 RSA-PSS",
         3,
         3},
        {rsa,
         {"-sha256", "-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:20"},
         "SHA-256 RSA-PSS",
         "SHA-256 RSA-PSS (mgf: MGF1 SHA-256, saltLen: 20)",
         3,
         3},
        {rsa,
         {"-sha512", "-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_mgf1_md:sha1", "-sigopt",
          "rsa_pss_saltlen:64"},
         "SHA-512 RSA-PSS",
         "SHA-512 RSA-PSS (mgf: MGF1 SHA-1, saltLen: 64)",
         3,
         5},
    };
    int index = 0;
    for (const auto &c : cases) {
        // The running index gives every certificate its own base name, c0 to c4, in the shared
        // directory.
        const auto cert = opensslSelfSigned(dir.path(), "c" + std::to_string(index++), c.key, c.options);
        const AlgorithmIdentifier id = signatureOf(cert);
        EXPECT_EQ(owned(signatureAlgorithmName(id, false)), c.plain);
        EXPECT_EQ(owned(signatureAlgorithmName(id, true)), c.detailed);
        int digest = 0;
        EXPECT_EQ(signatureAlgorithmKind(id, &digest), c.kind);
        EXPECT_EQ(digest, c.digest);
    }

    std::string name;
    // An unknown OID counts as success and is named by its dotted form, so a true result does not
    // prove that the algorithm is known; signatureAlgorithmKind tells them apart with -1.
    EXPECT_TRUE(getSignatureAlgorithmName(name, withOid("1.2.3.4"), true));
    EXPECT_EQ(name, "1.2.3.4");
    EXPECT_EQ(signatureAlgorithmKind(withOid("1.2.3.4"), nullptr), -1);
    EXPECT_EQ(owned(signatureAlgorithmName(withOid("1.2.840.10040.4.3"), false)), "SHA-1 DSA");
    // Absent parameters leave just the scheme name, without a digest. An OID of another scheme,
    // here SHA-256 with RSA, yields null.
    EXPECT_EQ(owned(rsaPssDescription(withOid("1.2.840.113549.1.1.10"))), "RSA-PSS");
    EXPECT_EQ(owned(rsaPssDescription(withOid("1.2.840.113549.1.1.11"))), "<null>");
}

// Goes from numbers to identifier and back to the detailed name. An RSA-PSS result without the mgf
// part shows that the parameters were filled in to suit the digest.
TEST(AlgUtils, SetSignatureAlgorithm) {
    const struct {
        int kind, digest;
        const char *detailed;
    } cases[] = {{0, 3, "SHA-256 RSA"}, {1, 1, "SHA-1 DSA"}, {2, 11, "SHA-3-256 ECDSA"},
                 {3, 4, "SHA-384 RSA-PSS"}, {3, 1, "SHA-1 RSA-PSS"}};
    for (const auto &c : cases) {
        AlgorithmIdentifier id(0x30);
        ASSERT_TRUE(setSignatureAlgorithm(id, c.kind, c.digest)) << c.kind << "/" << c.digest;
        EXPECT_EQ(owned(signatureAlgorithmName(id, true)), c.detailed);
    }
    AlgorithmIdentifier id(0x30);
    // Refused in turn: a kind past 3, a digest that DSA is not combined with, and a digest number
    // that is not assigned.
    EXPECT_FALSE(setSignatureAlgorithm(id, 4, 3));
    EXPECT_FALSE(setSignatureAlgorithm(id, 1, 3));
    EXPECT_FALSE(setSignatureAlgorithm(id, 3, 9));
}

TEST(AlgUtils, PublicKeyNames) {
    TempDir dir;
    const auto named = opensslGenKey(dir.path(), "named", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    // This key spells out its curve parameters instead of naming the curve by OID, so the name
    // expected below has to be found from the parameters.
    const auto explicitKey = opensslGenKey(
        dir.path(), "explicit",
        {"EC", "-pkeyopt", "ec_paramgen_curve:brainpoolP256r1", "-pkeyopt", "ec_param_enc:explicit"});
    const auto rsa = opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:1024"});

    EXPECT_EQ(owned(publicKeyAlgorithmName(keyAlgorithmOf(named), true)), "ECDSA, secp256r1");
    EXPECT_EQ(owned(publicKeyAlgorithmName(keyAlgorithmOf(named), false)), "ECDSA");
    EXPECT_EQ(owned(publicKeyAlgorithmName(keyAlgorithmOf(explicitKey), true)), "ECDSA, brainpoolP256r1");
    EXPECT_STREQ(ecCurveName(keyAlgorithmOf(named)), "secp256r1");
    EXPECT_EQ(owned(publicKeyAlgorithmName(keyAlgorithmOf(rsa), true)), "RSA");

    // A curve that is not known is shown by its OID in the full name, while ecCurveName returns
    // null for it.
    ASNobjectId unknownCurve("1.2.3.99");
    EXPECT_EQ(owned(publicKeyAlgorithmName(withOid("1.2.840.10045.2.1", &unknownCurve), true)), "ECDSA, 1.2.3.99");
    EXPECT_EQ(ecCurveName(withOid("1.2.840.10045.2.1", &unknownCurve)), nullptr);
    EXPECT_EQ(owned(publicKeyAlgorithmName(withOid("1.2.840.10040.4.1"), true)), "DSA");
    EXPECT_EQ(owned(publicKeyAlgorithmName(withOid("2.5.8.1.1"), true)), "RSA");
    EXPECT_EQ(owned(publicKeyAlgorithmName(withOid("1.2.840.113549.1.1.10"), false)), "RSA-PSS");
    std::string name;
    // Ed25519 has no name here either, so its dotted OID is returned with true.
    EXPECT_TRUE(getPublicKeyAlgorithmName(name, withOid("1.3.101.112"), true));
    EXPECT_EQ(name, "1.3.101.112");
}

// The Polish form follows the last digits: 1 alone takes the first, a last digit of 2 to 4 takes
// the second unless the number ends in 12 to 14, and the rest take the third. So 22 and 104 give
// "pliki", 112 gives "plików", and -2 counts like 2.
TEST(AlgUtils, TextHelpers) {
    const struct {
        long count;
        const char *form;
    } cases[] = {{1, "plik"},   {2, "pliki"},   {4, "pliki"},  {5, "plików"}, {12, "plików"}, {14, "plików"},
                 {22, "pliki"}, {25, "plików"}, {0, "plików"}, {112, "plików"}, {104, "pliki"}, {-2, "pliki"}};
    for (const auto &c : cases) EXPECT_STREQ(polishPluralForm(c.count, "plik", "pliki", "plików"), c.form) << c.count;
    // Without a second form, 3 falls back to the third.
    EXPECT_STREQ(polishPluralForm(3, "plik", nullptr, "plików"), "plików");

    EXPECT_EQ(owned(formatAlloc("%s=%d", "n", 42)), "n=42");
    // The long text shows that the result is not cut to a small fixed buffer.
    EXPECT_EQ(owned(formatAlloc("%s", std::string(5000, 'x').c_str())).size(), 5000u);
    EXPECT_EQ(strDupNew(nullptr), nullptr);
    EXPECT_EQ(owned(strDupNew("abc")), "abc");
}
