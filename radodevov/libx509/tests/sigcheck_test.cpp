/*
 * Checks certificate signature verification on certificates that the openssl tool makes while the
 * tests run. The fixture's suite setup generates a key and a self-signed certificate for each row
 * of a table. The tests parse their own SignedCertificate objects from the stored DER, alter some
 * of them and compare verifySignature and verifyAltSignature with fixed result codes. A test that
 * edits a field reads the certificate without its kept encoding, and signs it again where a valid
 * signature is needed. The hybrid fixture inherits the same keys and adds alternative-signature
 * extensions to the RSA certificate.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/signaturememo.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// A failed encode is recorded as a test failure, but the function still returns whatever octets it
// has, so one cause may show up as several failures.
Bytes encoded(ASNobject &object) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

// Gives the complete DER of a BIT STRING, header included, which is the form hybrid() puts into
// the alternative signature value extension.
Bytes bitString(const Bytes &bits) {
    ASNbitstr value;
    EXPECT_EQ(value.setBits(bits.data(), static_cast<int>(bits.size()), 0), 1);
    return encoded(value);
}

// MemFile takes a non-const pointer, hence the cast. The result of read() is passed on so that
// callers can compare it with the size of the input.
int readInto(ASNobject &object, const Bytes &der, std::uint8_t flags) {
    MemFile in(const_cast<std::uint8_t *>(der.data()), static_cast<std::int32_t>(der.size()), false);
    return object.read(in, static_cast<int>(der.size()), flags);
}

// With flags 0 the object keeps the encoding it was read from, unlike editable(). Demanding the
// full size as the result makes a partial read fail here and not later as a puzzling signature
// error.
std::unique_ptr<SignedCertificate> kept(const Bytes &der) {
    auto cert = std::make_unique<SignedCertificate>();
    EXPECT_EQ(readInto(*cert, der, 0), static_cast<int>(der.size()));
    return cert;
}

// Read without keeping the encoding, so that it can be changed.
std::unique_ptr<SignedCertificate> editable(const Bytes &der) {
    auto cert = std::make_unique<SignedCertificate>();
    // This flag is the one difference from kept(). Tests that set members and then encode or sign
    // the certificate again need it.
    EXPECT_EQ(readInto(*cert, der, ASN_FLAG_CONTEXT), static_cast<int>(der.size()));
    return cert;
}

// Appends at the tail, so extensions are encoded in the order of the calls. The value is the
// complete DER that goes inside the extnValue octet string. The new object is handed to the list
// and is not freed here.
void addExtension(SignedCertificate &cert, const ASNobjectId &id, const Bytes &value) {
    auto *extension = new Extension();
    extension->extnID = id;
    extension->extnValue.setValue(value.data(), static_cast<int>(value.size()));
    cert.tbsCertificate.extensions.inner.AddTail(extension);
}

// Signs the current encoding of tbsCertificate, so it has to run after the last change to that
// part. It leaves both algorithm identifiers alone: the digest given must be the one the outer
// identifier names. A failed ASSERT leaves this helper only, not the calling test.
void resign(SignedCertificate &cert, const std::filesystem::path &key, const char *digestName) {
    const Bytes signature = opensslSign(key, digestName, encoded(cert.tbsCertificate));
    ASSERT_EQ(cert.signatureValue.setBits(signature.data(), static_cast<int>(signature.size()), 0), 1);
}

// verifySignature throws std::runtime_error (a scheme the key cannot check).
constexpr int kThrows = 99;

// One row says how to make a key and its certificate and which code to expect. The name is also
// the map key and the stem of file names, so it must be unique. Among the codes in these tests, 1
// is a verified signature, -1 identifiers or a key that do not fit, -3 a wrong or missing
// signature and -4 an algorithm that is unknown or has unreadable parameters.
struct KeyKind {
    const char *name;
    std::vector<std::string> genpkey;  // after -algorithm; empty: DSA from parameters
    std::vector<std::string> reqOptions;
    int expected;  // our verifySignature with the certificate's own key
};

// Turns the exception into a code so that a table row can hold it like any other result. The text
// is compared as well, because a std::runtime_error from elsewhere would otherwise pass for the
// expected refusal. Exceptions of other types go through to the test.
int verifyOwn(SignedCertificate &cert) {
    try {
        return cert.verifySignature(cert.tbsCertificate.subjectPublicKeyInfo);
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "SubPubKeyInfo::verifySignatureDigest");
        return kThrows;
    }
}

const std::vector<KeyKind> &keyKinds() {
    // Built on the first call and then shared by the suite setup and the tests, so both walk the
    // same rows in the same order.
    static const std::vector<KeyKind> kinds = {
        {"rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, {"-sha256"}, 1},
        {"rsa_with_pss_signature",
         {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"},
         {"-sha384", "-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:48"},
         1},
        {"rsa_pss_key", {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048"}, {"-sha256"}, 1},
        {"rsa_pss_restricted_key",
         {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt", "rsa_pss_keygen_md:sha256", "-pkeyopt",
          "rsa_pss_keygen_mgf1_md:sha256", "-pkeyopt", "rsa_pss_keygen_saltlen:32"},
         {"-sha256"},
         1},
        {"dsa", {}, {"-sha1"}, 1},
        // The signature-algorithm table knows DSA with SHA-1 and RIPEMD-160 only.
        {"dsa_sha256", {}, {"-sha256"}, -4},
        {"p256", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, {"-sha256"}, 1},
        {"p384", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"}, {"-sha384"}, 1},
        {"p521_sha512", {"EC", "-pkeyopt", "ec_paramgen_curve:P-521"}, {"-sha512"}, 1},
        {"p256_explicit",
         {"EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-pkeyopt", "ec_param_enc:explicit"},
         {"-sha256"},
         1},
        {"sect283k1", {"EC", "-pkeyopt", "ec_paramgen_curve:sect283k1"}, {"-sha256"}, 1},
        {"sect233r1_explicit",
         {"EC", "-pkeyopt", "ec_paramgen_curve:sect233r1", "-pkeyopt", "ec_param_enc:explicit"},
         {"-sha256"},
         1},
        {"brainpoolP256r1", {"EC", "-pkeyopt", "ec_paramgen_curve:brainpoolP256r1"}, {"-sha256"}, 1},
        {"brainpoolP384t1", {"EC", "-pkeyopt", "ec_paramgen_curve:brainpoolP384t1"}, {"-sha384"}, 1},
        // Ed25519 is in the table, but no key checks its scheme.
        {"ed25519", {"ED25519"}, {}, kThrows},
    };
    return kinds;
}

// Keys are generated once per suite, not once per test. A derived fixture inherits the static
// setup, so GoogleTest runs it again for that suite and these static members then point to a new
// directory with new keys.
class SignatureCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        certs = new std::map<std::string, OpensslCert>();
        for (const KeyKind &kind : keyKinds()) {
            std::filesystem::path key;
            // DSA needs domain parameters before a key can be made, so an empty option list
            // selects this longer path. The file name is fixed and not taken from the row, which
            // makes the rows "dsa" and "dsa_sha256" use one key.
            if (kind.genpkey.empty()) {
                key = dir->file("dsa.key.pem");
                // The second DSA row finds the key file of the first and skips the generation of
                // parameters and key.
                if (!std::filesystem::exists(key)) {
                    const std::string params = dir->file("dsa.params.pem").string();
                    runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt",
                                "dsa_paramgen_bits:2048", "-pkeyopt", "dsa_paramgen_q_bits:256", "-out", params});
                    runChecked({"openssl", "genpkey", "-paramfile", params, "-out", key.string()});
                }
            } else {
                key = opensslGenKey(dir->path(), kind.name, kind.genpkey);
            }
            // emplace() leaves an existing entry alone, so a row with a repeated name would be
            // tested with the certificate of the earlier row.
            certs->emplace(kind.name, opensslSelfSigned(dir->path(), kind.name, key, kind.reqOptions));
        }
        // The P-384 key goes with the default alternative algorithm of the hybrid tests, ECDSA
        // with SHA-384.
        altKey = opensslGenKey(dir->path(), "alt", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"});
        altRsaKey = opensslGenKey(dir->path(), "altrsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
    }
    static void TearDownTestSuite() {
        delete certs;
        delete dir;
    }

    // at() throws for a name that is not in the table, where operator[] would quietly add an empty
    // certificate.
    static const OpensslCert &cert(const std::string &name) { return certs->at(name); }
    static OpensslCert &mutableCert(const std::string &name) { return certs->at(name); }

    static TempDir *dir;
    static std::map<std::string, OpensslCert> *certs;
    static std::filesystem::path altKey;
    static std::filesystem::path altRsaKey;
};

TempDir *SignatureCheckTest::dir = nullptr;
std::map<std::string, OpensslCert> *SignatureCheckTest::certs = nullptr;
std::filesystem::path SignatureCheckTest::altKey;
std::filesystem::path SignatureCheckTest::altRsaKey;

// Every kind of key: read from DER and PEM, written back, checked like openssl verify.
TEST_F(SignatureCheckTest, OpensslCertificatesReadAndVerify) {
    for (const KeyKind &kind : keyKinds()) {
        SCOPED_TRACE(kind.name);
        const OpensslCert &c = cert(kind.name);
        auto der = kept(c.der);
        EXPECT_EQ(encoded(*der), c.der);
        EXPECT_EQ(verifyOwn(*der), kind.expected);
        // The same file serves as certificate and as trust anchor, which works because each
        // certificate is self-signed. OpenSSL has to accept the rows too for which our own code
        // expects -4 or an exception.
        EXPECT_EQ(opensslVerifies(c.certPem, c.certPem), true);

        SignedCertificate pem;
        MemFile in(const_cast<char *>(c.pem.data()), static_cast<std::int32_t>(c.pem.size()), false);
        ASSERT_GT(pem.read(in), 0);
        EXPECT_EQ(encoded(pem), c.der);
        EXPECT_TRUE(pem == *der);
        EXPECT_EQ(verifyOwn(pem), kind.expected);

        // One changed octet of the serial number: both refuse it.
        Bytes tampered = c.der;
        // Parsed only to learn where the serial number lies in the DER.
        SignedCertificate probe;
        ASSERT_GT(readInto(probe, c.der, 0), 0);
        const ASNinteger &serial = probe.tbsCertificate.serialNumber;
        // Points at the first content octet of the INTEGER: with a tag and a one-octet length the
        // header takes 2 octets, so this is rawOffset + 2. Flipping a bit there changes signed
        // data but no length, so the certificate still parses.
        tampered.at(static_cast<std::size_t>(serial.rawOffset + serial.headerLength)) ^= 0x01;
        const std::filesystem::path tamperedPem = dir->file(std::string(kind.name) + ".tampered.pem");
        writeFile(tamperedPem, derToPem(tampered, "CERTIFICATE"));
        auto bad = kept(tampered);
        // Rows that are refused for their algorithm or scheme keep that result, since the changed
        // content plays no part in it. Only rows that verified before turn into -3.
        EXPECT_EQ(verifyOwn(*bad), kind.expected == 1 ? -3 : kind.expected);
        EXPECT_FALSE(opensslVerifies(tamperedPem, tamperedPem));
    }
}

// One memo over every certificate checked with every key, tampered or not,
// twice: each check answers as it does without the memo.
TEST_F(SignatureCheckTest, MemoAnswersEachCheckAsWithoutIt) {
    const std::vector<std::string> names = {"rsa", "rsa_with_pss_signature", "rsa_pss_restricted_key", "p256",
                                            "p256_explicit", "p384", "dsa"};
    // For names[k], signedObjects[2 * k] is the intact certificate and signedObjects[2 * k + 1]
    // the tampered one; the last loop relies on this. Keys come from separate parses, so a key
    // never belongs to the very object being checked.
    std::vector<std::unique_ptr<SignedCertificate>> signedObjects, keys;
    for (const std::string &name : names) {
        const Bytes &der = cert(name).der;
        keys.push_back(kept(der));
        signedObjects.push_back(kept(der));
        // One changed octet of the serial number.
        SignedCertificate probe;
        ASSERT_GT(readInto(probe, der, 0), 0);
        const ASNinteger &serial = probe.tbsCertificate.serialNumber;
        Bytes tampered = der;
        tampered.at(static_cast<std::size_t>(serial.rawOffset + serial.headerLength)) ^= 0x01;
        signedObjects.push_back(kept(tampered));
    }
    SignatureCheckMemo memo;
    // The first pass meets each pair of 14 objects and 7 keys with the memo still filling, 98
    // checks in all. The second asks the same questions again, when the memo may already hold the
    // answers.
    for (int pass = 0; pass < 2; ++pass)
        for (auto &object : signedObjects)
            for (std::size_t k = 0; k < keys.size(); ++k) {
                SCOPED_TRACE(names[k]);
                SubPubKeyInfo &key = keys[k]->tbsCertificate.subjectPublicKeyInfo;
                // Some keys of another kind throw; then both throw.
                const auto check = [&](SignatureCheckMemo *with) {
                    // Any exception counts as kThrows here, unlike in verifyOwn(), because only
                    // agreement between the two calls matters.
                    try {
                        return object->verifySignature(key, with);
                    } catch (...) {
                        return kThrows;
                    }
                };
                // The call without the memo is the reference, so no expected codes have to be
                // listed for foreign keys.
                const int plain = check(nullptr);
                EXPECT_EQ(check(&memo), plain) << "pass " << pass;
            }
    // Each own key still verifies its certificate through the memo.
    for (std::size_t k = 0; k < keys.size(); ++k)
        EXPECT_EQ(signedObjects[2 * k]->verifySignature(keys[k]->tbsCertificate.subjectPublicKeyInfo, &memo), 1)
            << names[k];
}

// A certificate names its signature algorithm twice, inside the signed part and outside. The first
// case changes the inner one only and signs again, so the signature fits the new content and the
// -1 can only come from the disagreement.
TEST_F(SignatureCheckTest, IdentifiersMustNameOneAlgorithm) {
    const OpensslCert &c = cert("rsa");
    auto differentOid = editable(c.der);
    ASSERT_TRUE(differentOid->tbsCertificate.signature.setRsaSignatureAlgorithm(4));
    resign(*differentOid, c.keyPem, "SHA256");
    EXPECT_EQ(differentOid->verifySignature(differentOid->tbsCertificate.subjectPublicKeyInfo), -1);

    // Absent against NULL parameters: the same algorithm.
    auto differentParameters = editable(c.der);
    ASSERT_TRUE(differentParameters->tbsCertificate.signature.set(oids::sha256WithRSAEncryption, nullptr));
    resign(*differentParameters, c.keyPem, "SHA256");
    EXPECT_EQ(differentParameters->verifySignature(differentParameters->tbsCertificate.subjectPublicKeyInfo), 1);

    EXPECT_THROW(
        {
            try {
                ISigned::isAlgorithmIdentifiersConsistent({});
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "ISigned::isAlgorithmIdentifiersConsistent() Line:89:");
                // Thrown on so that EXPECT_THROW sees it; without this the outer check would
                // report that nothing was thrown.
                throw;
            }
        },
        std::runtime_error);
}

// Separates two kinds of mismatch: a key of another family gives -1, a key of the right family
// that did not make the signature gives -3. A plain rsaEncryption key is allowed to check a PSS
// signature.
TEST_F(SignatureCheckTest, KeyMustFitTheAlgorithm) {
    auto rsa = kept(cert("rsa").der);
    auto ec = kept(cert("p256").der);
    auto dsa = kept(cert("dsa").der);
    auto otherRsa = kept(cert("rsa_with_pss_signature").der);
    auto pssKey = kept(cert("rsa_pss_key").der);
    SubPubKeyInfo &rsaKey = rsa->tbsCertificate.subjectPublicKeyInfo;
    // Holds references into the certificates above, which therefore have to outlive the array.
    struct Case {
        const char *name;
        SignedCertificate &signedBy;
        SubPubKeyInfo &key;
        int expected;
    } cases[] = {
        {"ECDSA signature, RSA key", *ec, rsaKey, -1},
        {"DSA signature, EC key", *dsa, ec->tbsCertificate.subjectPublicKeyInfo, -1},
        {"RSA signature, another RSA key", *rsa, otherRsa->tbsCertificate.subjectPublicKeyInfo, -3},
        {"PSS signature, the signer's rsaEncryption key", *otherRsa, otherRsa->tbsCertificate.subjectPublicKeyInfo, 1},
        {"PSS signature, another rsaEncryption key", *otherRsa, rsaKey, -3},
        {"PSS signature, another RSA-PSS key", *otherRsa, pssKey->tbsCertificate.subjectPublicKeyInfo, -3},
    };
    for (const Case &c : cases) EXPECT_EQ(c.signedBy.verifySignature(c.key), c.expected) << c.name;
}

TEST_F(SignatureCheckTest, MissingSignatureAndUnknownAlgorithm) {
    const OpensslCert &c = cert("p256");
    auto noSignature = editable(c.der);
    // The algorithm is still known and the key still fits, so a missing signature ends in the same
    // -3 as a wrong one.
    noSignature->signatureValue.clear();
    EXPECT_EQ(noSignature->verifySignature(noSignature->tbsCertificate.subjectPublicKeyInfo), -3);

    auto unknown = editable(c.der);
    const ASNobjectId privateArc("1.3.6.1.4.1.32473.99.1");
    // Both identifiers get the same unknown value. Changing only one would end in -1 for the
    // disagreement before the lookup could give -4.
    ASSERT_TRUE(unknown->signatureAlgorithm.set(privateArc, nullptr));
    ASSERT_TRUE(unknown->tbsCertificate.signature.set(privateArc, nullptr));
    EXPECT_EQ(unknown->verifySignature(unknown->tbsCertificate.subjectPublicKeyInfo), -4);
}

// The first argument is a hash number, where 0 returns the data themselves without hashing. The
// second chooses between the data under the primary signature and those under the alternative one.
TEST_F(SignatureCheckTest, SignedDataDigests) {
    auto c = kept(cert("rsa").der);
    const Bytes tbs = encoded(c->tbsCertificate);
    EXPECT_EQ(c->signedDataDigest(0, false), tbs);
    EXPECT_EQ(c->signedDataDigest(3, false), digest("SHA256", tbs));
    EXPECT_EQ(c->signedDataDigest(12, false), digest("SHA3-384", tbs));
    const Bytes alt = c->getAltSignatureData();
    EXPECT_EQ(c->signedDataDigest(0, true), alt);
    EXPECT_EQ(c->signedDataDigest(5, true), digest("SHA512", alt));
    EXPECT_EQ(c->signedDataDigest(11, true), digest("SHA3-256", alt));
}

// A hybrid certificate: the RSA certificate with an alternative EC key and
// signature, both made with libcrypto.
class HybridCertificateTest : public SignatureCheckTest {
protected:
    // The defaults describe a hybrid certificate that is valid in both signatures; a test changes
    // just the members that produce its fault.
    struct Options {
        Bytes altAlgorithm = fromHex("300a06082a8648ce3d040303");  // ecdsa-with-SHA384
        // Drives the signing, while altAlgorithm is what the certificate states. Change them
        // together, or the alternative signature will not verify.
        const char *altDigest = "SHA384";
        std::filesystem::path altSigner;  // default: altKey
        bool withAlgorithm = true;
        bool withValue = true;
        bool tamperAlt = false;
        bool tamperPrimary = false;
    };

    // The order of steps matters. The alternative key and algorithm go in first, as the
    // alternative signature covers them; its value is added next, and the primary signature comes
    // last because it covers all the extensions.
    static Bytes hybrid(const Options &o) {
        const OpensslCert &base = cert("rsa");
        const std::filesystem::path signer = o.altSigner.empty() ? altKey : o.altSigner;
        auto c = editable(base.der);
        addExtension(*c, oids::subjectAltPublicKeyInfo, opensslPublicKeyInfo(signer));
        if (o.withAlgorithm) addExtension(*c, oids::altSignatureAlgorithm, o.altAlgorithm);
        // Taken before the signature value extension exists. The valid case verifies later with
        // that extension in place, so getAltSignatureData() has to leave it out.
        Bytes altSignature = opensslSign(signer, o.altDigest, c->getAltSignatureData());
        if (o.tamperAlt) altSignature.back() ^= 0x01;
        if (o.withValue) addExtension(*c, oids::altSignatureValue, bitString(altSignature));
        // Done after the alternative signature may have been spoiled, so with tamperAlt the
        // primary signature is still valid.
        resign(*c, base.keyPem, "SHA256");
        // Index 0 holds the count of unused bits, so 10 lies inside the signature. It has to
        // follow resign(), which would overwrite the change.
        if (o.tamperPrimary) c->signatureValue.octets()[10] ^= 0x01;
        return encoded(*c);
    }
};

// verifyAltSignature() takes the issuer's certificate and vouches for both signatures: a broken
// primary gives -3 there even if the alternative one is right. verifySignature() looks at the
// primary alone and still returns 1 when the alternative is broken.
TEST_F(HybridCertificateTest, AlternativeThenPrimarySignature) {
    const Bytes der = hybrid({});
    auto c = kept(der);
    EXPECT_EQ(c->verifyAltSignature(*c), 1);
    EXPECT_EQ(c->verifySignature(c->tbsCertificate.subjectPublicKeyInfo), 1);
    writeFile(dir->file("hybrid.pem"), derToPem(der, "CERTIFICATE"));
    EXPECT_TRUE(opensslVerifies(dir->file("hybrid.pem"), dir->file("hybrid.pem")));

    Options badPrimary;
    badPrimary.tamperPrimary = true;
    auto primaryBroken = kept(hybrid(badPrimary));
    EXPECT_EQ(primaryBroken->verifyAltSignature(*primaryBroken), -3);

    Options badAlt;
    badAlt.tamperAlt = true;
    auto altBroken = kept(hybrid(badAlt));
    EXPECT_EQ(altBroken->verifyAltSignature(*altBroken), -3);
    EXPECT_EQ(altBroken->verifySignature(altBroken->tbsCertificate.subjectPublicKeyInfo), 1);

    // An RSA alternative key with a PKCS#1 v1.5 signature: signer, digest and stated algorithm all
    // have to change together.
    Options rsaPss;
    rsaPss.altSigner = altRsaKey;
    rsaPss.altDigest = "SHA256";
    rsaPss.altAlgorithm = fromHex("300d06092a864886f70d01010b0500");  // sha256WithRSAEncryption
    auto rsaAlt = kept(hybrid(rsaPss));
    EXPECT_EQ(rsaAlt->verifyAltSignature(*rsaAlt), 1);
}

TEST_F(HybridCertificateTest, MissingOrUnknownAlternativeParts) {
    // The issuer has no alternative key: only the primary check.
    auto plainIssuer = kept(cert("rsa").der);
    auto c = kept(hybrid({}));
    // The hybrid was signed with the key of this plain certificate, so the primary check passes by
    // itself.
    EXPECT_EQ(c->verifyAltSignature(*plainIssuer), 1);

    Options noAlgorithm;
    noAlgorithm.withAlgorithm = false;
    // Once the issuer has an alternative key, leaving out either the algorithm or the value is an
    // error of its own, -5, and not a return to the primary check.
    auto withoutAlgorithm = kept(hybrid(noAlgorithm));
    EXPECT_EQ(withoutAlgorithm->verifyAltSignature(*withoutAlgorithm), -5);

    Options noValue;
    noValue.withValue = false;
    auto withoutValue = kept(hybrid(noValue));
    EXPECT_EQ(withoutValue->verifyAltSignature(*withoutValue), -5);

    // An alternative algorithm outside the table is not checked.
    Options unknown;
    unknown.altAlgorithm = fromHex("300b06092b0601040182fe590a");
    auto unknownAlgorithm = kept(hybrid(unknown));
    EXPECT_EQ(unknownAlgorithm->verifyAltSignature(*unknownAlgorithm), 1);

    // Alternative extensions whose values do not read.
    auto unreadable = editable(hybrid({}));
    // 0500 is a DER NULL, two octets long, in place of the SEQUENCE that an algorithm identifier
    // must be.
    unreadable->tbsCertificate.extensions.inner.findByOidText("2.5.29.73")
        ->extnValue.setValue(fromHex("0500").data(), 2);
    EXPECT_EQ(unreadable->verifyAltSignature(*unreadable), -3);
}

// An alternative check that ends in an error is no verified alternative
// signature, whatever the primary signature says.
TEST_F(HybridCertificateTest, AlternativeCheckErrorIsReported) {
    // The outer length 0x0e is 14: 11 octets of identifier and 3 of INTEGER. The algorithm is a
    // known one, but its parameters should be a SEQUENCE.
    Options unreadablePss;
    unreadablePss.altSigner = altRsaKey;
    unreadablePss.altDigest = "SHA256";
    unreadablePss.altAlgorithm = fromHex(
        "300e"
        "06092a864886f70d01010a"
        "020105");  // PSS, parameters INTEGER
    auto c = kept(hybrid(unreadablePss));
    // Shows first that the primary signature is good, so the -4 below must come from the
    // alternative part. An algorithm outside the table is passed over, whereas a known one with
    // unreadable parameters is not.
    ASSERT_EQ(c->verifySignature(c->tbsCertificate.subjectPublicKeyInfo), 1);
    EXPECT_EQ(c->verifyAltSignature(*c), -4);
}

}  // namespace
