// The signature value and signed-attribute checks of the verifier over
// signatures made by `openssl cms -sign` (RSA, RSA-PSS, ECDSA P-256 and
// P-384, DSA with SHA-1), analysed by the CMS properties and verified with
// the signer certificate as the first item of the SigInfo's path; values
// changed in memory for the malformed and wrong cases; the four key-manager
// wrappers over raw values from `openssl pkeyutl -sign`.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libcms/sgnrinfo.h"
#include "libx509/certificate.h"
#include "src/api/tests/cmsfixtures.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "testsupport/openssl_oracle.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// Runs the verifier over signatures paired with a chosen certificate and compares the verdict,
// status, reason and report. A table row holds a Verification; verify() decodes its signature,
// applies the row's change to the SignerInfo, analyses it, applies the change to the properties
// and then calls verifySignatureValue, and runCases compares the outcome. The last test skips the
// message and calls the static wrappers with raw keys, digests and values. Keys and certificates
// come from one shared ValueSigners, which adds to the CA and signers of CmsSigners.
constexpr int kSha1 = 1;
constexpr int kSha256 = 3;

// Goes with status SGN_INV and reason 3 in the tables: the value is well formed but does not
// match.
constexpr const char *kWrongValue =
    "Błąd podczas weryfikacji podpisu: Niepoprawna wartość podpisu RSA/DSA/... (matematycznie)";
// Goes with reason 4: the value cannot be a signature of this key, because of its length or
// because it is not the expected DER structure.
constexpr const char *kMalformedValue =
    "Błąd podczas weryfikacji podpisu: Niepoprawna wartość podpisu RSA/DSA/... (składniowo)";
// Written when the certificate, not the value, is the obstacle. It appears with reason 2 for key
// usage and purpose, and with reason 4 for a key that does not fit RSA-PSS.
constexpr const char *kUnfitKey = "Niepoprawne zastosowanie klucza w certyfikacie do weryfikacji podpisu";

// The signers of CmsSigners and the certificates only these checks need.
class ValueSigners {
public:
    // Built on the first call and kept until the program ends, so the keys are generated once. The
    // table rows can therefore hold plain pointers to these certificates.
    static ValueSigners &get() {
        static ValueSigners signers;
        return signers;
    }

    // Initialised before the constructor body runs, which already needs the CA and the RSA key.
    CmsSigners &cms = CmsSigners::get();
    // P-384.
    CmsSigners::Signer ec384;
    // An RSA-PSS key restricted to SHA-256, MGF1 with SHA-256 and salt 32.
    CmsSigners::Signer pss;
    // The key of cms.signer("rsa") in three more certificates: one for
    // keyEncipherment only, one with another serial number, one of a
    // time-stamping authority.
    OpensslCert rsaEnciphermentOnly, rsaSecondCertificate, rsaTsaCertificate;

private:
    ValueSigners() {
        const fs::path &d = dir.path();
        const OpensslCert &ca = cms.ca;
        // The arguments after the key are subject, serial number, issuing CA and extensions. The
        // serial numbers differ among the certificates made here, 5001 to 5005.
        ec384 = {opensslIssued(d, "ec384", opensslGenKey(d, "ec384", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"}),
                               "Ewa Wiśniewska", "5001", ca, "basicConstraints = CA:false\n")};
        pss = {opensslIssued(d, "pss",
                             opensslGenKey(d, "pss",
                                           {"RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt",
                                            "rsa_pss_keygen_md:sha256", "-pkeyopt", "rsa_pss_keygen_mgf1_md:sha256",
                                            "-pkeyopt", "rsa_pss_keygen_saltlen:32"}),
                             "Adam Pss", "5002", ca, "basicConstraints = CA:false\n")};
        // One key file for three certificates. A signature by this key is mathematically right
        // under any of them, so a refusal can only come from the certificate's usage or from the
        // signing-certificate attribute.
        const fs::path &rsaKey = cms.signer("rsa").cert.keyPem;
        rsaEnciphermentOnly = opensslIssued(d, "rsaenc", rsaKey, "Jan Kowalski", "5003", ca,
                                            "basicConstraints = CA:false\nkeyUsage = critical,keyEncipherment\n");
        // Usable for signing, so it passes the usage check. It is still another certificate with
        // another digest, which is what the attribute check has to notice.
        rsaSecondCertificate = opensslIssued(d, "rsa2", rsaKey, "Jan Kowalski", "5004", ca,
                                             "basicConstraints = CA:false\n"
                                             "keyUsage = critical,digitalSignature,nonRepudiation\n");
        // A critical timeStamping as the only extended purpose is what a timestamp token's signer
        // must have, so this certificate gets past the purpose check that the ordinary one fails.
        rsaTsaCertificate = opensslIssued(d, "rsatsa", rsaKey, "Jan Kowalski TSA", "5005", ca,
                                          "basicConstraints = CA:false\nkeyUsage = critical,digitalSignature\n"
                                          "extendedKeyUsage = critical,timeStamping\n");
    }

    TempDir dir;
};

// What one verification left behind: the return value, status and reason from the SigInfo, and the
// text of the context.
struct Verdict {
    bool verified = false;
    int status = 0;
    int reason = 0;
    std::string report;
};

// What a case changes: the SignerInfo before the analysis, the properties after it.
using SignerChange = std::function<void(SignerInfo &)>;
using PropertiesChange = std::function<void(SignaturePropertiesPkcs7 &)>;

// The input of one verify() call. A row usually names just the signature and the certificate; the
// defaults then mean an ordinary signature, a required message digest and no changes.
struct Verification {
    Verification(Bytes signatureDer, const OpensslCert *certificate, bool token = false, bool optional = false,
                 SignerChange signerChange = {}, PropertiesChange propertiesChange = {})
        : signature(std::move(signatureDer)),
          signerCertificate(certificate),
          timestampToken(token),
          digestOptional(optional),
          changeSigner(std::move(signerChange)),
          changeProperties(std::move(propertiesChange)) {}

    Bytes signature;
    // Not owned. It must stay valid until runCases has finished, which holds for members of the
    // shared signers.
    const OpensslCert *signerCertificate = nullptr;
    // Passed to the properties as their fourth constructor argument. It changes the certificate
    // checks and the prefix of the report texts to those for timestamps.
    bool timestampToken = false;
    bool digestOptional = false;
    SignerChange changeSigner;
    PropertiesChange changeProperties;
};

// verifySignatureValue of the first SignerInfo with the certificate as the
// first item of the path, as the signer search leaves it.
Verdict verify(const Verification &v) {
    CmsMessage message(v.signature);
    SignerInfo &signer = message.signer(0);
    // Before the analysis, so the properties see the changed value just as if it had been
    // received.
    if (v.changeSigner) v.changeSigner(signer);
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &signer, v.timestampToken, v.digestOptional);
    // A malformed signature value must not disturb the analysis; finding it is the verifier's
    // task. A failure here means that the row tests something other than intended.
    EXPECT_EQ(properties.analyze(0), ORV_OK) << reportText(ctx);
    // After the analysis, which fills in the values a row wants to alter; an earlier change would
    // be overwritten.
    if (v.changeProperties) v.changeProperties(properties);

    SigInfo info;
    // A known starting value: the verifier leaves the status alone when it accepts, so a
    // successful row finds SGN_OK again.
    info.status = SGN_OK;
    auto item = std::make_unique<CertificateItem>();
    EXPECT_GT(item->certificate.readFrom(v.signerCertificate->der, 0), 0);
    // release() hands the item over to the path. Until then the unique_ptr owns it.
    info.path.AddTail(item.release());

    SignatureVerifier verifier(&ctx);
    Verdict out;
    // The return value says yes or no; the cause of a refusal is written into info, which has to
    // be read after this call.
    out.verified = verifier.verifySignatureValue(&info, &properties);
    out.status = info.status;
    out.reason = info.reason;
    out.report = reportText(ctx);
    return out;
}

void setSignatureValue(SignerInfo &signer, const Bytes &value) {
    // An assertion that fails here ends only this helper, and the calling test goes on with the
    // old value.
    ASSERT_EQ(signer.signature.setValue(value.data(), static_cast<int>(value.size())), 1);
}

Bytes signatureValueOf(SignerInfo &signer) {
    const std::uint8_t *octets = signer.signature.valueData();
    return Bytes(octets, octets + signer.signature.length);
}

// The last octet of the value flipped: still of its length (and for DSA and
// ECDSA still DER), no longer right.
SignerChange flipLastOctet() {
    // back() needs a value of at least one octet. In a DER value the last octet belongs to the
    // second INTEGER, so the structure stays intact while the number changes.
    return [](SignerInfo &signer) {
        Bytes value = signatureValueOf(signer);
        value.back() ^= 0x01;
        setSignatureValue(signer, value);
    };
}

SignerChange resizeValue(std::size_t size) {
    // The size is captured by value because the function object is stored in the table row and
    // runs long after this call has returned. Shrinking keeps the leading octets, growing would
    // pad with zeros.
    return [size](SignerInfo &signer) {
        Bytes value = signatureValueOf(signer);
        value.resize(size, 0);
        setSignatureValue(signer, value);
    };
}

SignerChange appendOctet() {
    return [](SignerInfo &signer) {
        Bytes value = signatureValueOf(signer);
        // For RSA the value becomes longer than the modulus; for ECDSA an octet is left over after
        // the end of the SEQUENCE.
        value.push_back(0);
        setSignatureValue(signer, value);
    };
}

// A verification with its expected outcome. Refusals differ in status as well: SGN_INV where the
// signature is held to be bad, SGN_NOT_VER where it could not be judged with this certificate.
struct Case {
    const char *name;
    Verification verification;
    bool verified;
    int status;  // SGN_OK: left as it was
    int reason;
    std::vector<std::string> entries;  // texts the report holds; none: empty report
};

void runCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = verify(c.verification);
        EXPECT_EQ(verdict.verified, c.verified);
        EXPECT_EQ(verdict.status, c.status);
        EXPECT_EQ(verdict.reason, c.reason);
        // An empty list demands an empty report, which also covers refusals that are given by
        // status and reason alone.
        if (c.entries.empty()) {
            EXPECT_EQ(verdict.report, "");
        }
        // The texts are searched with their element tags, so each must be a complete entry and not
        // just part of one. Further entries in the report are tolerated.
        for (const std::string &entry : c.entries)
            EXPECT_NE(verdict.report.find("<E>" + entry + "</E>"), std::string::npos) << verdict.report;
    }
}

TEST(SignatureValue, AlgorithmsAndKeys) {
    ValueSigners &s = ValueSigners::get();
    const CmsSigners::Signer &rsa = s.cms.signer("rsa");
    const CmsSigners::Signer &ec = s.cms.signer("ec");
    const CmsSigners::Signer &dsa = s.cms.signer("dsa");
    const std::vector<std::string> cades{"-nodetach", "-cades"};
    // Shared by several rows, so that only the certificate or the change differs between them.
    const Bytes rsaCades = s.cms.sign(rsa, kContent, cades);
    const Bytes ecCades = s.cms.sign(ec, kContent, cades);
    // The key's restriction sets a minimum for the salt: 48 is more than the required 32, so both
    // signing and verification accept it.
    const Bytes pssSalt48 = s.cms.sign(s.pss, kContent, {"-nodetach", "-cades", "-keyopt", "rsa_pss_saltlen:48"});
    // Salt 20 from the unrestricted key: openssl does not sign below the key's restriction.
    const Bytes pssSalt20 = s.cms.sign(
        rsa, kContent, {"-nodetach", "-cades", "-keyopt", "rsa_padding_mode:pss", "-keyopt", "rsa_pss_saltlen:20"});
    // Compared as a complete entry, so the two spaces after the colon are part of the expected
    // text.
    const std::string enciphermentOnly =
        "Błąd podczas weryfikacji podpisu:  znaleziony certyfikat nie posiada zastosowania do podpisywania lub "
        "niezaprzeczalnosci";

    // A certificate with the wrong kind of key gives SGN_NOT_VER with reason 1 and no entry for
    // RSA, ECDSA and DSA signatures, but SGN_INV with reason 4 and an entry for RSA-PSS. The salt
    // 20 row was signed by a different key than the certificate's, yet the reason is 4 and not 3:
    // the restriction is checked before the value is.
    runCases({
        {"RSA", {rsaCades, &rsa.cert}, true, SGN_OK, 0, {}},
        {"RSA without signed attributes", {s.cms.sign(rsa, kContent, {"-nodetach", "-noattr"}), &rsa.cert}, true,
         SGN_OK, 0, {}},
        {"ECDSA P-256", {ecCades, &ec.cert}, true, SGN_OK, 0, {}},
        {"ECDSA P-384", {s.cms.sign(s.ec384, kContent, cades), &s.ec384.cert}, true, SGN_OK, 0, {}},
        {"DSA with SHA-1", {s.cms.sign(dsa, kContent, {"-nodetach", "-cades", "-md", "sha1"}), &dsa.cert}, true,
         SGN_OK, 0, {}},
        {"RSA-PSS, unrestricted key", {pssSalt20, &rsa.cert}, true, SGN_OK, 0, {}},
        {"RSA-PSS salt 48, key restricted to 32", {pssSalt48, &s.pss.cert}, true, SGN_OK, 0, {}},
        {"RSA-PSS salt 20, key restricted to 32", {pssSalt20, &s.pss.cert}, false, SGN_INV, 4, {kUnfitKey}},
        {"RSA-PSS signature, EC certificate", {pssSalt48, &ec.cert}, false, SGN_INV, 4, {kUnfitKey}},
        {"RSA signature, EC certificate", {rsaCades, &ec.cert}, false, SGN_NOT_VER, 1, {}},
        {"ECDSA signature, RSA certificate", {ecCades, &rsa.cert}, false, SGN_NOT_VER, 1, {}},
        {"DSA signature, RSA certificate",
         {s.cms.sign(dsa, kContent, {"-nodetach", "-cades", "-md", "sha1"}), &rsa.cert}, false, SGN_NOT_VER, 1, {}},
        // The key usage comes first: no value check, whatever the value.
        {"keyEncipherment only", {rsaCades, &s.rsaEnciphermentOnly, false, false, flipLastOctet()}, false,
         SGN_NOT_VER, 2, {kUnfitKey, enciphermentOnly}},
        {"keyEncipherment only, timestamp token", {rsaCades, &s.rsaEnciphermentOnly, true}, false, SGN_NOT_VER, 2,
         {kUnfitKey,
          "Błąd weryfikacji znacznika czasu znaleziony certyfikat nie posiada zastosowania do podpisywania lub "
          "niezaprzeczalnosci"}},
        // A token's signer needs the sole critical timeStamping purpose: no value check without it.
        {"signer certificate, timestamp token", {rsaCades, &rsa.cert, true}, false, SGN_INV, 2,
         {kUnfitKey,
          "Błąd weryfikacji znacznika czasu znaleziony certyfikat nie posiada jedynego, krytycznego zastosowania do "
          "znakowania czasem"}},
    });
}

TEST(SignatureValue, WrongAndMalformedValues) {
    ValueSigners &s = ValueSigners::get();
    const CmsSigners::Signer &rsa = s.cms.signer("rsa");
    const CmsSigners::Signer &ec = s.cms.signer("ec");
    const CmsSigners::Signer &dsa = s.cms.signer("dsa");
    const std::vector<std::string> cades{"-nodetach", "-cades"};
    const Bytes rsaCades = s.cms.sign(rsa, kContent, cades);
    // Signed by the restricted key with a salt it allows, so the key check passes and the rows
    // reach the value itself.
    const Bytes pss = s.cms.sign(s.pss, kContent, {"-nodetach", "-cades", "-keyopt", "rsa_pss_saltlen:48"});
    const Bytes ecCades = s.cms.sign(ec, kContent, cades);
    const Bytes dsaCades = s.cms.sign(dsa, kContent, {"-nodetach", "-cades", "-md", "sha1"});

    // Reason 3 against reason 4 is what these rows separate. The RSA values are 256 octets long
    // for a 2048-bit key, so 255 and 257 octets are malformed, while 256 octets with one bit
    // flipped are merely wrong. The DSA value cut to 10 octets ends before its SEQUENCE does.
    runCases({
        {"RSA, wrong value", {rsaCades, &rsa.cert, false, false, flipLastOctet()}, false, SGN_INV, 3, {kWrongValue}},
        {"RSA, value one octet short", {rsaCades, &rsa.cert, false, false, resizeValue(255)}, false, SGN_INV, 4,
         {kMalformedValue}},
        {"RSA, value one octet long", {rsaCades, &rsa.cert, false, false, appendOctet()}, false, SGN_INV, 4,
         {kMalformedValue}},
        {"RSA, empty value", {rsaCades, &rsa.cert, false, false, resizeValue(0)}, false, SGN_INV, 4,
         {kMalformedValue}},
        {"RSA-PSS, wrong value", {pss, &s.pss.cert, false, false, flipLastOctet()}, false, SGN_INV, 3,
         {kWrongValue}},
        {"RSA-PSS, value one octet short", {pss, &s.pss.cert, false, false, resizeValue(255)}, false, SGN_INV, 4,
         {kMalformedValue}},
        {"ECDSA, wrong value", {ecCades, &ec.cert, false, false, flipLastOctet()}, false, SGN_INV, 3,
         {kWrongValue}},
        // A value that is no SEQUENCE { r, s } is malformed, not a memory failure.
        {"ECDSA, trailing octet", {ecCades, &ec.cert, false, false, appendOctet()}, false, SGN_INV, 4,
         {kMalformedValue}},
        {"ECDSA, empty value", {ecCades, &ec.cert, false, false, resizeValue(0)}, false, SGN_INV, 4,
         {kMalformedValue}},
        {"DSA, wrong value", {dsaCades, &dsa.cert, false, false, flipLastOctet()}, false, SGN_INV, 3,
         {kWrongValue}},
        {"DSA, cut value", {dsaCades, &dsa.cert, false, false, resizeValue(10)}, false, SGN_INV, 4,
         {kMalformedValue}},
    });
}

TEST(SignatureValue, SignedAttributes) {
    ValueSigners &s = ValueSigners::get();
    const CmsSigners::Signer &rsa = s.cms.signer("rsa");
    const Bytes attached = s.cms.sign(rsa, kContent, {"-nodetach", "-cades"});
    const Bytes detached = s.cms.sign(rsa, kContent, {"-cades"});
    // A copy, because the unchanged signature is still needed for the rows about the certificate
    // digest.
    Bytes changedContent = attached;
    const std::size_t at = findBytes(changedContent, kContent);
    ASSERT_NE(at, std::string::npos);
    // Changes the content and leaves the signed attributes as they were. The signature value
    // covers the attributes, so only the message digest inside them can reveal this.
    changedContent[at] ^= 0x01;
    const char *otherCertificate = "Błąd podczas weryfikacji podpisu: Brak możliwości zbudowania ścieżki certyfikacji";
    const char *digestMismatch = "Błąd podczas weryfikacji podpisu: Niezgodność podpisu ze skrótem wiadomości";
    const auto cutCertificateDigest = [](std::size_t size) -> PropertiesChange {
        return [size](SignaturePropertiesPkcs7 &properties) {
            // The digest member is reached through the PKCS#7 class, while the getter hands out
            // the general type. The cast is valid because the attributes come from a
            // SignaturePropertiesPkcs7.
            auto &attributes = static_cast<SignedAttributesPkcs7 &>(*properties.getSignedAttributes());
            // Guarantees that the resize below shortens the digest; at 32 octets both 1 and 0 are
            // real cuts.
            ASSERT_GT(attributes.signingCertificateDigest.size(), size);
            attributes.signingCertificateDigest.resize(size);
        };
    };

    // The timestamp row uses the time-stamping certificate because the other one would already be
    // refused for its purpose, with reason 2. A digest cut to one octet still equals the beginning
    // of the right one, so comparing only the octets present would accept it. With the optional
    // digest even changed content is accepted: the caller then has to compare the content by other
    // means.
    runCases({
        // The same key in a certificate the signing-certificate attribute does not name.
        {"ESS digest of another certificate", {attached, &s.rsaSecondCertificate}, false, SGN_NOT_VER, 1,
         {otherCertificate}},
        {"ESS digest of another certificate, timestamp token", {attached, &s.rsaTsaCertificate, true}, false,
         SGN_NOT_VER, 1, {"Błąd weryfikacji znacznika czasuBrak możliwości zbudowania ścieżki certyfikacji"}},
        // A reference shorter than its algorithm's digest binds no certificate.
        {"ESS digest cut to one octet", {attached, &rsa.cert, false, false, {}, cutCertificateDigest(1)}, false,
         SGN_NOT_VER, 1, {otherCertificate}},
        {"ESS digest empty", {attached, &rsa.cert, false, false, {}, cutCertificateDigest(0)}, false, SGN_NOT_VER,
         1, {otherCertificate}},
        {"changed content", {changedContent, &rsa.cert}, false, SGN_INV, 5, {digestMismatch}},
        // Detached without the content: the digest is optional.
        {"digest optional", {detached, &rsa.cert, false, true}, true, SGN_OK, 0, {}},
        {"digest optional, changed content", {changedContent, &rsa.cert, false, true}, true, SGN_OK, 0, {}},
    });
}

// The wrappers on raw values from `openssl pkeyutl -sign` over a digest.
TEST(SignatureValue, KeyManagerWrappers) {
    ValueSigners &s = ValueSigners::get();
    const fs::path dir = s.cms.dir.path();
    const Bytes digest = sha256Of(kContent);
    writeFile(dir / "raw.dgst", digest);
    // Signs whatever raw.dgst holds at that moment, so the file has to be written before the call.
    // The extra options follow the default digest option, which lets a later digest option replace
    // it.
    const auto rawSign = [&](const OpensslCert &cert, const std::vector<std::string> &options) {
        std::vector<std::string> argv{"openssl", "pkeyutl", "-sign", "-inkey", cert.keyPem.string(), "-in",
                                      (dir / "raw.dgst").string(), "-out", (dir / "raw.sig").string(),
                                      "-pkeyopt", "digest:sha256"};
        argv.insert(argv.end(), options.begin(), options.end());
        runChecked(argv);
        return readFileBytes(dir / "raw.sig");
    };
    // Returns a reference into the certificate given as out, so that certificate has to live as
    // long as the key is used. This is why the caller declares the certificates as locals of the
    // whole test.
    const auto keyOf = [](const OpensslCert &cert, SignedCertificate &out) -> SubPubKeyInfo & {
        EXPECT_GT(out.readFrom(cert.der, 0), 0);
        return out.tbsCertificate.subjectPublicKeyInfo;
    };
    const auto size = [](const Bytes &b) { return static_cast<int>(b.size()); };
    const int digestLength = size(digest);

    // One context for the whole test: its report collects the entries of the refusals and is
    // examined at the end.
    ORVctx ctx;
    int reason = 0;
    SignedCertificate rsaCert, ecCert, dsaCert;
    SubPubKeyInfo &rsaKey = keyOf(s.cms.signer("rsa").cert, rsaCert);
    Bytes rsaValue = rawSign(s.cms.signer("rsa").cert, {});
    EXPECT_TRUE(SignatureVerifier::verifyRsaSignatureValue(&ctx, rsaKey.rsaKey, rsaValue.data(), size(rsaValue),
                                                           digest.data(), digestLength, kSha256, reason));
    // One bit of the accepted value is changed in place. The length stays right, so the refusal is
    // reason 3 and not the malformed 4.
    rsaValue[0] ^= 0x01;
    EXPECT_FALSE(SignatureVerifier::verifyRsaSignatureValue(&ctx, rsaKey.rsaKey, rsaValue.data(), size(rsaValue),
                                                            digest.data(), digestLength, kSha256, reason));
    EXPECT_EQ(reason, 3);

    // Salt length and mask hash are chosen unlike the message digest, 24 octets and SHA-1 beside
    // SHA-256. A wrapper that mixed up the two hashes or assumed a salt of 32 would refuse this
    // value.
    const Bytes pssValue = rawSign(s.cms.signer("rsa").cert, {"-pkeyopt", "rsa_padding_mode:pss", "-pkeyopt",
                                                              "rsa_pss_saltlen:24", "-pkeyopt", "rsa_mgf1_md:sha1"});
    EXPECT_TRUE(SignatureVerifier::verifyRsaPssSignatureValue(&ctx, rsaKey.rsaKey, pssValue.data(), size(pssValue),
                                                              digest.data(), digestLength, kSha256, kSha1, 24, 1,
                                                              reason));
    // Another salt, another MGF hash: the value does not match.
    reason = 0;
    EXPECT_FALSE(SignatureVerifier::verifyRsaPssSignatureValue(&ctx, rsaKey.rsaKey, pssValue.data(), size(pssValue),
                                                               digest.data(), digestLength, kSha256, kSha1, 32, 1,
                                                               reason));
    EXPECT_EQ(reason, 3);
    reason = 0;
    EXPECT_FALSE(SignatureVerifier::verifyRsaPssSignatureValue(&ctx, rsaKey.rsaKey, pssValue.data(), size(pssValue),
                                                               digest.data(), digestLength, kSha256, kSha256, 24, 1,
                                                               reason));
    EXPECT_EQ(reason, 3);

    SubPubKeyInfo &ecKey = keyOf(s.cms.signer("ec").cert, ecCert);
    // The certificate keeps the curve in the parameters beside the key. The key has to be given
    // its domain before the wrapper can calculate with it.
    ASSERT_TRUE(ecKey.ecKey.setDomain(ecKey.ecParameters));
    Bytes ecValue = rawSign(s.cms.signer("ec").cert, {});
    EXPECT_TRUE(SignatureVerifier::verifyEcSignatureValue(&ctx, ecKey.ecKey, ecValue.data(), size(ecValue),
                                                          digest.data(), digestLength, kSha256, reason));
    // Here the value stays as it is and the digest changes. It is also 32 octets long, so
    // digestLength remains correct.
    const Bytes otherDigest = sha256Of(Bytes{'x'});
    EXPECT_FALSE(SignatureVerifier::verifyEcSignatureValue(&ctx, ecKey.ecKey, ecValue.data(), size(ecValue),
                                                           otherDigest.data(), digestLength, kSha256, reason));
    EXPECT_EQ(reason, 3);

    // DSA over SHA-1, the digest CMS signatures use with it.
    const Bytes sha1 = orvalis::test::digest("sha1", kContent);
    // Replaces the SHA-256 digest in the input file, so every rawSign call that needs that one has
    // to come before this line.
    writeFile(dir / "raw.dgst", sha1);
    const int sha1Length = size(sha1);
    SubPubKeyInfo &dsaKey = keyOf(s.cms.signer("dsa").cert, dsaCert);
    // The option overrides the SHA-256 that rawSign sets first, matching the 20-octet digest now
    // in the file.
    const Bytes dsaValue = rawSign(s.cms.signer("dsa").cert, {"-pkeyopt", "digest:sha1"});
    EXPECT_TRUE(SignatureVerifier::verifyDsaSignatureValue(&ctx, dsaKey.dsaKey, dsaKey.dsaParameters,
                                                           dsaValue.data(), size(dsaValue), sha1.data(), sha1Length,
                                                           kSha1, reason));
    const Bytes otherSha1 = orvalis::test::digest("sha1", Bytes{'x'});
    reason = 0;
    EXPECT_FALSE(SignatureVerifier::verifyDsaSignatureValue(&ctx, dsaKey.dsaKey, dsaKey.dsaParameters,
                                                            dsaValue.data(), size(dsaValue), otherSha1.data(),
                                                            sha1Length, kSha1, reason));
    EXPECT_EQ(reason, 3);

    // Each refusal wrote its entry; without a context nothing is written.
    const std::string report = reportText(ctx);
    EXPECT_NE(report.find(std::string("<E>") + kWrongValue + "</E>"), std::string::npos) << report;
    // An empty value with a null context: the call must still refuse and set the reason, only
    // without writing an entry. The 4 differs from the 3 left by the call before, so it was set
    // here.
    EXPECT_FALSE(SignatureVerifier::verifyRsaSignatureValue(nullptr, rsaKey.rsaKey, rsaValue.data(), 0,
                                                            digest.data(), digestLength, kSha256, reason));
    EXPECT_EQ(reason, 4);
}

}  // namespace
