// The CMS signature properties over signatures made by `openssl cms -sign`
// (RSA, RSA-PSS, ECDSA, DSA; attached, detached, -cades, -noattr, -keyid):
// algorithms, signer, form and the digests, the signature value checked by
// `openssl pkeyutl -verify` over the digest the properties compute; then the
// signed attributes changed in memory for the cases openssl does not make.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnobjid.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libutils/src/vidid.h"
#include "src/api/tests/cmsfixtures.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvrelease.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"

using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// Has openssl sign a fixed content, decodes the DER into a CmsMessage and runs a
// SignaturePropertiesPkcs7 over one of its SignerInfos. Most tests are tables: a row names the
// signer and options, or a change to the decoded SignerInfo, and the result and report text to
// expect. The properties hold pointers into the message and the context, so edits to the message
// come before analyze(), and the values are read after it. analyze() judges the structure and the
// algorithms, while checkMessageDigest() is a separate step that compares the content. Signers and
// their scratch directory come from the shared CmsSigners instance.
constexpr int kSha1 = 1;
// The numbers the properties use for digest algorithms: they are compared with digestAlgorithm and
// passed to computeSignedDataDigest. In the tables 0 stands for no algorithm.
constexpr int kSha256 = 3;
constexpr int kSha512 = 5;

// `openssl pkeyutl -verify` of the signer's value over `digest`.
// The report holds `entry`, or is empty for a null one.
void expectEntry(const std::string &report, const char *entry) {
    // A given entry may sit anywhere in the report, so surrounding markup or further entries do
    // not matter. A null entry is the stricter case: the report must be exactly empty, so a
    // successful analysis that still writes something fails here.
    if (entry) {
        EXPECT_NE(report.find(entry), std::string::npos) << report;
    } else {
        EXPECT_EQ(report, "");
    }
}

// The public key is taken from the signer's certificate, so the value is checked independently of
// the code under test. The two input files have fixed names in the shared directory and are
// overwritten by each call.
bool signatureVerifies(const CmsSigners::Signer &signer, const Bytes &digest, const Bytes &signature,
                       const std::string &digestName, bool pss) {
    const fs::path dir = CmsSigners::get().dir.path();
    writeFile(dir / "verify.dgst", digest);
    writeFile(dir / "verify.sig", signature);
    std::vector<std::string> argv{"openssl", "pkeyutl", "-verify", "-certin", "-inkey", signer.cert.certPem.string(),
                                  "-in", (dir / "verify.dgst").string(), "-sigfile", (dir / "verify.sig").string(),
                                  "-pkeyopt", "digest:" + digestName};
    // PSS padding is not implied by an RSA key and has to be asked for. For verification a salt
    // length of -2 lets openssl recover the length from the signature itself, so the caller need
    // not know it.
    if (pss) argv.insert(argv.end(), {"-pkeyopt", "rsa_padding_mode:pss", "-pkeyopt", "rsa_pss_saltlen:-2"});
    return runCommand(argv).ok();
}

// Reads the value in two calls: with a null buffer only the length is returned, then a buffer of
// exactly that length is filled. The properties must have been analysed before.
Bytes signatureValue(SignaturePropertiesPkcs7 &properties) {
    int size = 0;
    EXPECT_EQ(properties.getSignatureValue(nullptr, &size), ORV_OK);
    Bytes value(static_cast<std::size_t>(size));
    EXPECT_EQ(properties.getSignatureValue(value.data(), &size), ORV_OK);
    return value;
}

// One openssl signature and what analyze() should make of it. For a row whose result is not ORV_OK
// only the result, the report and the form are compared; its algorithm columns are not looked at.
struct SignatureCase {
    const char *name;
    const char *signer;
    // Options passed on to the signing command. The test reads the first one to tell attached from
    // detached, so the list must not be empty and -nodetach has to come first.
    std::vector<std::string> options;
    // Makes a missing signing-certificate attribute an error, but only when there are signed
    // attributes at all: the noattr row sets it and still succeeds, the row with plain attributes
    // fails.
    bool requireSigningCertificate;
    int result;
    int form;
    int keyAlgorithm;
    int digestAlgorithm;
    // Digest algorithm of the certificate reference in the signing-certificate attribute, 0 when
    // the signature has no such attribute. With -cades it is SHA-256 in these rows.
    int certDigestAlgorithm;
    const char *entry;  // a text the report holds, or null for an empty report
};

// The form follows the signing-certificate attribute: rows analysed with it are SIGF_BES, rows
// without it SIGF_SIMPLE. The dsa row stays at SIGF_INVALID although it has the attribute, because
// the digest algorithm is refused before a form is set.
const SignatureCase kSignatureCases[] = {
    {"attached", "rsa", {"-nodetach"}, false, ORV_OK, SIGF_SIMPLE, SIGKEY_RSA, kSha256, 0, nullptr},
    {"sha512", "rsa", {"-nodetach", "-md", "sha512"}, false, ORV_OK, SIGF_SIMPLE, SIGKEY_RSA, kSha512, 0, nullptr},
    {"cades", "rsa", {"-nodetach", "-cades"}, true, ORV_OK, SIGF_BES, SIGKEY_RSA, kSha256, kSha256, nullptr},
    {"detached cades", "rsa", {"-cades"}, true, ORV_OK, SIGF_BES, SIGKEY_RSA, kSha256, kSha256, nullptr},
    {"noattr", "rsa", {"-nodetach", "-noattr"}, true, ORV_OK, SIGF_SIMPLE, SIGKEY_RSA, kSha256, 0, nullptr},
    {"pss", "rsa", {"-nodetach", "-cades", "-keyopt", "rsa_padding_mode:pss"}, true, ORV_OK, SIGF_BES,
     SIGKEY_RSASSA_PSS, kSha256, kSha256, nullptr},
    {"ecdsa", "ec", {"-nodetach", "-cades"}, true, ORV_OK, SIGF_BES, SIGKEY_ECDSA, kSha256, kSha256, nullptr},
    {"no signing certificate", "rsa", {"-nodetach"}, true, EORV_INV_ORV_MSG, SIGF_SIMPLE, SIGKEY_RSA, kSha256, 0,
     "Błąd podczas analizy podpisu: Brak atrybutu podpisanego 'SigningCertificate'"},
    {"keyid without attributes", "rsa", {"-nodetach", "-noattr", "-keyid"}, false, EORV_INV_ORV_MSG, SIGF_SIMPLE,
     SIGKEY_RSA, kSha256, 0,
     "Błąd podczas analizy podpisu: Wskazanie certyfikatu do weryfikacji poprzez nieobsługiwany atrybut "
     "SubjectKeyIdentifier"},
    // DSA is known with SHA-1 only; openssl signs with dsa-with-sha256.
    {"dsa", "dsa", {"-nodetach", "-cades"}, true, EORV_DIGALG, SIGF_INVALID, SIGKEY_RSA, kSha256, 0,
     "Błąd podczas analizy podpisu: Nieznany algorytm skrótu:2.16.840.1.101.3.4.3.2"},
};

TEST(CmsSignatureAnalysis, OpensslSignatures) {
    for (const SignatureCase &c : kSignatureCases) {
        SCOPED_TRACE(c.name);
        const CmsSigners::Signer &signer = CmsSigners::get().signer(c.signer);
        CmsMessage message(CmsSigners::get().sign(signer, kContent, c.options));
        // A new context for each row, so the report holds the entries of this analysis alone.
        ORVctx ctx;
        // The properties get pointers into the message and to the context. Both are declared
        // earlier and so destroyed later, which keeps the pointers valid for the life of the
        // properties.
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0),
                                            c.requireSigningCertificate, false);
        // The argument selects the language of the detail texts; 0 gives the Polish ones the table
        // expects.
        EXPECT_EQ(properties.analyze(0), c.result);
        const std::string report = reportText(ctx);
        expectEntry(report, c.entry);
        // Compared before failed rows are left, since the form tells how far a refused analysis
        // came: SIGF_SIMPLE for a missing signing certificate, SIGF_INVALID for an unknown digest.
        EXPECT_EQ(properties.form, c.form);
        if (c.result != ORV_OK) continue;

        EXPECT_EQ(properties.keyAlgorithm, c.keyAlgorithm);
        EXPECT_EQ(properties.digestAlgorithm, c.digestAlgorithm);
        // The list of digests holds one element for the one SignerInfo analysed, here the same
        // algorithm the signature uses. The AlgorithmIdentifiers test shows the two can differ.
        EXPECT_EQ(properties.digestAlgorithms, std::vector<int>{c.digestAlgorithm});
        SignedAttributes &attributes = *properties.getSignedAttributes();
        EXPECT_EQ(attributes.getSigningCertificateDigestAlgorithm(), c.certDigestAlgorithm);
        if (c.certDigestAlgorithm) {
            // The reference is the hash of the whole DER certificate, so it can be recomputed from
            // the signer's file.
            EXPECT_EQ(attributes.getSigningCertificateDigest(), sha256Of(signer.cert.der));
        }
        EXPECT_EQ(attributes.getCount() == 0, message.signer(0).signedAttrsPresent == false);
        // openssl's signing time is the time of signing.
        EXPECT_EQ(attributes.hasSigningTime(), message.signer(0).signedAttrsPresent);
        if (attributes.hasSigningTime()) {
            ASNgenTime now;
            now.setNow();
            // Year and month leave room for the time that passes between signing and this line.
            EXPECT_EQ(attributes.getSigningTime().year, now.year);
            EXPECT_EQ(attributes.getSigningTime().month, now.month);
        }

        // The signer is the certificate's issuer and serial number.
        Bytes signerId, expected;
        // The identifiers are compared through their DER encodings, which covers issuer and serial
        // number in one step.
        properties.getSignerIdentifier()->encode(signerId);
        message.signer(0).issuerAndSerialNumber.encode(expected);
        EXPECT_EQ(signerId, expected);

        // The digest the signature value covers.
        Bytes digest;
        // With signed attributes this is the digest of the attributes, without them that of the
        // content. Feeding it to openssl with the received value proves that the right octets were
        // hashed.
        properties.computeSignedDataDigest(c.digestAlgorithm, digest);
        // Two names are enough because the rows that get this far use SHA-256 or SHA-512; a row
        // with another digest needs its name added here.
        const char *digestName = c.digestAlgorithm == kSha512 ? "sha512" : "sha256";
        EXPECT_TRUE(signatureVerifies(signer, digest, signatureValue(properties), digestName,
                                      c.keyAlgorithm == SIGKEY_RSASSA_PSS));
        const bool attached = c.options.front() == "-nodetach";
        // A detached signature carries no content to hash, and as the last constructor argument is
        // false that counts as a failed check. The attached noattr row passes because it has no
        // message digest to compare.
        EXPECT_EQ(properties.checkMessageDigest(), attached);
    }
}

// The signer of a -keyid signature is taken from the issuerSerial of its
// signing-certificate attribute.
TEST(CmsSignatureAnalysis, KeyIdSignerFromSigningCertificate) {
    const CmsSigners::Signer &signer = CmsSigners::get().signer("rsa");
    CmsMessage message(CmsSigners::get().sign(signer, kContent, {"-nodetach", "-cades", "-keyid"}));
    // Makes sure the signature really identifies its signer by key identifier. Otherwise the
    // comparison below would succeed by reading issuer and serial number straight from the
    // SignerInfo.
    ASSERT_TRUE(message.signer(0).useSubjectKeyIdentifier);
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), true, false);
    ASSERT_EQ(properties.analyze(0), ORV_OK) << reportText(ctx);
    // A second signature by the same signer, without -keyid, supplies the expected issuer and
    // serial number in the form the SignerInfo itself would carry.
    CmsMessage plain(CmsSigners::get().sign(signer, kContent, {"-nodetach"}));
    Bytes signerId, expected;
    properties.getSignerIdentifier()->encode(signerId);
    plain.signer(0).issuerAndSerialNumber.encode(expected);
    EXPECT_EQ(signerId, expected);
}

// Two signers of one message, each described by its own properties.
TEST(CmsSignatureAnalysis, TwoSigners) {
    CmsSigners &signers = CmsSigners::get();
    CmsMessage first(signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-cades"}));
    const fs::path firstFile = signers.dir.file("first.p7");
    writeFile(firstFile, first.der);
    // Resigning adds a second SignerInfo to the existing message and keeps the first, so an RSA
    // and an ECDSA signer cover the same content.
    runChecked({"openssl", "cms", "-resign", "-inform", "DER", "-in", firstFile.string(), "-signer",
                signers.signer("ec").cert.certPem.string(), "-inkey", signers.signer("ec").cert.keyPem.string(),
                "-cades", "-nodetach", "-outform", "DER", "-out", signers.dir.file("two.p7").string()});
    CmsMessage message(readFileBytes(signers.dir.file("two.p7")));
    // Stops the test before the loop indexes a SignerInfo that is not there.
    ASSERT_EQ(message.signedData().signerInfos.GetCount(), 2);
    std::vector<int> keys;
    for (int i = 0; i < 2; ++i) {
        // Each signer gets its own context and properties, so nothing found for the first can show
        // up in the analysis of the second.
        ORVctx ctx;
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(i), true, false);
        ASSERT_EQ(properties.analyze(0), ORV_OK) << reportText(ctx);
        EXPECT_TRUE(properties.checkMessageDigest());
        keys.push_back(properties.keyAlgorithm);
    }
    // The SignerInfos form a SET, whose encoded order need not be the order of signing. Sorting
    // makes the comparison independent of it; the expected list must then be in ascending order of
    // the constants.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{SIGKEY_RSA, SIGKEY_ECDSA}));
}

TEST(CmsSignatureAnalysis, ChangedContentFailsTheMessageDigest) {
    CmsSigners &signers = CmsSigners::get();
    Bytes der = signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-cades"});
    // An attached content stands in the DER as it is, so it can be found by its octets. The
    // assertion keeps a failed search from becoming an index.
    const std::size_t at = findBytes(der, kContent);
    ASSERT_NE(at, std::string::npos);
    // Flipping one bit changes the content but no length, so the message still decodes and only
    // the digest differs.
    der[at] ^= 0x01;
    CmsMessage message(der);
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), true, false);
    // The analysis still succeeds: it does not compare the content with the message digest. A
    // caller that stops after analyze() has not learned that the content was changed.
    ASSERT_EQ(properties.analyze(0), ORV_OK);
    EXPECT_FALSE(properties.checkMessageDigest());
}

// Algorithm identifiers of the SignerInfo changed in memory.
TEST(CmsSignatureAnalysis, AlgorithmIdentifiers) {
    // Which identifiers to replace, and the expected outcome. digestAlgorithm is the digest the
    // signature value covers, digestAlgorithms the list taken from the SignerInfo's digest field.
    struct Case {
        const char *name;
        const char *signer;
        const char *digestOid;     // null: as signed
        const char *signatureOid;  // null: as signed
        int result;
        int digestAlgorithm;
        std::vector<int> digestAlgorithms;
        int keyAlgorithm;
        const char *entry;
    };
    // In the first row the signature identifier names its own digest, so digestAlgorithm is 3
    // while the list holds 1. A bare rsaEncryption names none, and the SignerInfo's 1 is used for
    // both. The bare DSA row is made by an RSA signer, which works because the analysis reads
    // identifiers and does not look at the key.
    const Case cases[] = {
        {"sha256WithRSA over a SHA-1 digest", "rsa", "1.3.14.3.2.26", "1.2.840.113549.1.1.11", ORV_OK, kSha256,
         {kSha1}, SIGKEY_RSA, nullptr},
        {"rsaEncryption takes the SignerInfo's digest", "rsa", "1.3.14.3.2.26", "1.2.840.113549.1.1.1", ORV_OK, kSha1,
         {kSha1}, SIGKEY_RSA, nullptr},
        {"bare EC key identifier", "ec", nullptr, "1.2.840.10045.2.1", ORV_OK, kSha256, {kSha256}, SIGKEY_ECDSA,
         nullptr},
        {"bare DSA key identifier", "rsa", nullptr, "1.2.840.10040.4.1", ORV_OK, kSha256, {kSha256}, SIGKEY_DSA,
         nullptr},
        {"unknown digest", "rsa", "1.2.3.4", nullptr, EORV_DIGALG, 0, {}, SIGKEY_RSA,
         "Błąd podczas analizy podpisu: Nieznany algorytm skrótu:1.2.3.4"},
        {"signature algorithm without a digest", "rsa", nullptr, "1.2.3.5", EORV_DIGALG, 0, {kSha256}, SIGKEY_RSA,
         "Błąd podczas analizy podpisu: Nieznany algorytm skrótu:1.2.3.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CmsSigners &signers = CmsSigners::get();
        CmsMessage message(signers.sign(signers.signer(c.signer), kContent, {"-nodetach", "-cades"}));
        // A reference into the decoded message: the changes below are seen by the properties,
        // which get the address of the same object.
        SignerInfo &si = message.signer(0);
        if (c.digestOid) si.digestAlgorithm.algorithm = ASNobjectId(c.digestOid);
        if (c.signatureOid) {
            si.signatureAlgorithm.algorithm = ASNobjectId(c.signatureOid);
            // The old parameters belonged to the replaced identifier, so they are dropped with it.
            si.signatureAlgorithm.parametersPresent = false;
        }
        ORVctx ctx;
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &si, true, false);
        EXPECT_EQ(properties.analyze(0), c.result);
        const std::string report = reportText(ctx);
        expectEntry(report, c.entry);
        // Checked for refused rows too: an unknown digest leaves the list empty, while an unknown
        // signature algorithm leaves SHA-256 in it. The SignerInfo's digest is therefore recorded
        // before the signature algorithm is resolved.
        EXPECT_EQ(properties.digestAlgorithms, c.digestAlgorithms);
        if (c.result != ORV_OK) continue;
        EXPECT_EQ(properties.digestAlgorithm, c.digestAlgorithm);
        EXPECT_EQ(properties.keyAlgorithm, c.keyAlgorithm);
        // Replacing identifiers does not touch the signed attributes, so the signing certificate
        // written by -cades still decides the form.
        EXPECT_EQ(properties.form, SIGF_BES);
    }
}

// RSASSA-PSS parameters replaced in memory.
TEST(CmsSignatureAnalysis, PssParameters) {
    // Algorithm identifiers built by hand. The mask generation function carries its own hash
    // identifier as parameter, nested one level deeper.
    const Bytes sha256Id = der::seq({der::oid("2.16.840.1.101.3.4.2.1")});
    const Bytes mgf1Sha256 = der::seq({der::oid("1.2.840.113549.1.1.8"), sha256Id});
    struct Case {
        const char *name;
        Bytes parameters;
        int result;
    };
    // The tags A0 to A3 mark hash, mask generation, salt length and trailer field, and a field
    // left out takes its default. The trailer row is well formed apart from the value 2, where
    // only 1 is defined, so the refusal comes from the value and not from the encoding.
    const Case cases[] = {
        {"SHA-256, MGF1 with SHA-256, salt 32",
         der::seq({der::tlv(0xA0, sha256Id), der::tlv(0xA1, mgf1Sha256), der::tlv(0xA2, der::tlv(0x02, {32}))}),
         ORV_OK},
        {"not a SEQUENCE", der::tlv(0x05, {}), EORV_INV_ORV_MSG},
        {"unknown hash", der::seq({der::tlv(0xA0, der::seq({der::oid("1.2.3.4")}))}), EORV_INV_ORV_MSG},
        {"unknown mask generation",
         der::seq({der::tlv(0xA0, sha256Id), der::tlv(0xA1, der::seq({der::oid("1.2.3.4"), sha256Id}))}),
         EORV_INV_ORV_MSG},
        {"trailer field 2",
         der::seq({der::tlv(0xA0, sha256Id), der::tlv(0xA1, mgf1Sha256), der::tlv(0xA3, der::tlv(0x02, {2}))}),
         EORV_INV_ORV_MSG},
    };
    CmsSigners &signers = CmsSigners::get();
    // Signed once and decoded anew for each row: the replacement happens in the decoded message,
    // so the DER stays reusable.
    const Bytes signature =
        signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-cades", "-keyopt", "rsa_padding_mode:pss"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CmsMessage message(signature);
        AlgorithmIdentifier &algorithm = message.signer(0).signatureAlgorithm;
        ASNany parameters;
        // The handmade bytes must decode as one ASN.1 value before they can stand in for the
        // parameters. This also holds for the row that is not a SEQUENCE: it is valid DER of the
        // wrong type, and refusing it is left to analyze().
        ASSERT_GT(parameters.readFrom(c.parameters, 0), 0);
        algorithm.parameters.copyFrom(parameters);
        algorithm.parametersPresent = true;
        ORVctx ctx;
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), true, false);
        EXPECT_EQ(properties.analyze(0), c.result);
        // The refused rows share one text: the report does not tell which parameter was wrong.
        expectEntry(reportText(ctx), c.result == ORV_OK ? nullptr
                                                       : "Błąd podczas analizy podpisu: Niepoprawne parametry "
                                                         "algorytmu RSA-PSS");
        if (c.result == ORV_OK) {
            EXPECT_EQ(properties.keyAlgorithm, SIGKEY_RSASSA_PSS);
        }
    }
}

TEST(CmsSignatureAnalysis, ErrorTextsFollowTheLanguage) {
    // Indexed by the language number given to analyze(): 0 Polish, 1 English, 2 Ukrainian, 3
    // Russian. The loop bound has to match the length of this array.
    const char *const texts[] = {"Nieznany algorytm skrótu:1.2.3.4", "Unknown digest algorithm:1.2.3.4",
                                 "Невідомий хеш-алгоритм (Unknown digest algorithm):1.2.3.4",
                                 "Неизвестный хеш-алгоритм (Unknown digest algorithm):1.2.3.4"};
    CmsSigners &signers = CmsSigners::get();
    for (int language = 0; language < 4; ++language) {
        CmsMessage message(signers.sign(signers.signer("rsa"), kContent, {"-nodetach"}));
        message.signer(0).digestAlgorithm.algorithm = ASNobjectId("1.2.3.4");
        ORVctx ctx;
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), false, false);
        EXPECT_EQ(properties.analyze(language), EORV_DIGALG);
        // Only the detail text follows the language; the prefix before it stays Polish for all
        // four.
        EXPECT_NE(reportText(ctx).find(std::string("Błąd podczas analizy podpisu: ") + texts[language]),
                  std::string::npos)
            << reportText(ctx);
    }
}

// Signed attributes added to a -cades signature in memory.
TEST(CmsSignatureAnalysis, SignedAttributeCases) {
    // Filler hashes that match no certificate or content. Only their lengths matter to the
    // analysis, 20 octets for SHA-1 and 32 for SHA-256.
    const Bytes sha1Hash(20, 0x11);
    const Bytes sha256Hash(32, 0x22);
    const std::string signingCertificate = "1.2.840.113549.1.9.16.2.12";
    const std::string messageDigest = "1.2.840.113549.1.9.4";
    struct Case {
        const char *name;
        // Pairs of attribute type and its values, appended in this order. An empty list of values
        // makes an attribute without a value.
        std::vector<std::pair<std::string, std::vector<Bytes>>> added;
        int result;
        int certDigestAlgorithm;
        const char *entry;
    };
    // Version 1 of the attribute: the value, in it the list of certificates, in that one reference
    // holding only the hash. It has no algorithm field, so the hash must have SHA-1's length, and
    // the 32-octet one is a format error.
    const Bytes essV1Short = der::seq({der::seq({der::seq({der::octets(sha1Hash)})})});
    const Bytes essV1Long = der::seq({der::seq({der::seq({der::octets(sha256Hash)})})});
    // The signature already holds a version 2 reference with SHA-256 from -cades. In the first row
    // the added version 1 reference wins, so the reported algorithm is 1 instead of 3. The row
    // succeeds although the hash names no real certificate, because analyze() does not compare it
    // with one.
    const Case cases[] = {
        {"version 1 decides over version 2", {{signingCertificate, {essV1Short}}}, ORV_OK, kSha1, nullptr},
        {"version 1 with a 32-byte hash", {{signingCertificate, {essV1Long}}}, EORV_INV_ORV_MSG, 0,
         "Błąd podczas analizy podpisu: Błędny format atrybutu 'SigningCertificate'"},
        {"signing certificate without a value", {{signingCertificate, {}}}, EORV_INV_ORV_MSG, 0,
         "Błąd podczas analizy podpisu: Błędny format atrybutu 'SigningCertificate'"},
        {"signing certificate not a SEQUENCE", {{signingCertificate, {der::octets(sha1Hash)}}}, EORV_INV_ORV_MSG, 0,
         "Błąd podczas analizy podpisu: Błędny format atrybutu 'SigningCertificate'"},
        {"message digest with two values", {{messageDigest, {der::octets(sha1Hash), der::octets(sha256Hash)}}},
         EORV_INV_ORV_MSG, 0, "Błąd podczas analizy podpisu: Błędny format atrybutu podpisanego 'MessageDigest'"},
        {"empty message digest", {{messageDigest, {der::octets({})}}}, EORV_INV_ORV_MSG, 0,
         "Błąd podczas analizy podpisu: Błędny format atrybutu podpisanego 'MessageDigest'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CmsSigners &signers = CmsSigners::get();
        CmsMessage message(signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-cades"}));
        // Appending puts the attribute behind the ones openssl wrote. The message-digest rows
        // depend on this: a correct message digest comes first, yet the malformed later one is
        // still refused.
        for (const auto &[type, values] : c.added) appendAttribute(message.signer(0).signedAttrs, type, values);
        ORVctx ctx;
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), true, false);
        EXPECT_EQ(properties.analyze(0), c.result);
        const std::string report = reportText(ctx);
        expectEntry(report, c.entry);
        if (c.result == ORV_OK) {
            EXPECT_EQ(properties.getSignedAttributes()->getSigningCertificateDigestAlgorithm(), c.certDigestAlgorithm);
            // Fits because the only row that succeeds adds the 20-octet hash. Another successful
            // row with a different hash would need its own expected value.
            EXPECT_EQ(properties.getSignedAttributes()->getSigningCertificateDigest(), sha1Hash);
        }
    }
}

// The signing time of the last signing-time attribute, in UTC; one that does
// not read leaves the time absent.
TEST(CmsSignatureAnalysis, SigningTime) {
    // Turns the text into octets without the terminating null, which would otherwise become part
    // of the encoded time.
    const auto text = [](const char *t) { return Bytes(t, t + std::char_traits<char>::length(t)); };
    struct Case {
        const char *name;
        std::vector<Bytes> values;
        bool present;
        int year, hour, minute;
    };
    // The offset is taken off to reach UTC: 12:30 at +0200 becomes 10:30. The two-digit year 25 is
    // read as 2025, and UTCTime ends with 2049, so 2051 needs a GeneralizedTime. The last two rows
    // hold readable text but the wrong type or one value too many.
    const Case cases[] = {
        {"UTCTime with an offset", {der::tlv(0x17, text("2503041230+0200"))}, true, 2025, 10, 30},
        {"GeneralizedTime", {der::tlv(0x18, text("20510304123000Z"))}, true, 2051, 12, 30},
        {"not a time", {der::octets(text("2503041230Z"))}, false, 0, 0, 0},
        {"two values", {der::tlv(0x17, text("250304123000Z")), der::tlv(0x17, text("250304123000Z"))}, false, 0, 0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CmsSigners &signers = CmsSigners::get();
        CmsMessage message(signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-cades"}));
        // openssl has already written a signing time, so this is the second one. In the rows that
        // do not read, the time ends up absent and does not fall back to the valid first
        // attribute.
        appendAttribute(message.signer(0).signedAttrs, "1.2.840.113549.1.9.5", c.values);
        ORVctx ctx;
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), true, false);
        // An unreadable signing time is not an error of the signature, unlike an unreadable
        // message digest or signing certificate.
        ASSERT_EQ(properties.analyze(0), ORV_OK);
        SignedAttributes &attributes = *properties.getSignedAttributes();
        EXPECT_EQ(attributes.hasSigningTime(), c.present);
        if (!c.present) continue;
        EXPECT_EQ(attributes.getSigningTime().year, c.year);
        EXPECT_EQ(attributes.getSigningTime().hour, c.hour);
        EXPECT_EQ(attributes.getSigningTime().minute, c.minute);
    }
}

// Of two message-digest attributes the last one is checked.
TEST(CmsSignatureAnalysis, LastMessageDigestCounts) {
    CmsSigners &signers = CmsSigners::get();
    for (const bool rightLast : {true, false}) {
        CmsMessage message(signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-cades"}));
        ASNsetList<Attribute> &attributes = message.signer(0).signedAttrs;
        // As long as a SHA-256 digest, so it passes the format check of analyze() and fails only
        // when compared with the content.
        const Bytes wrong(32, 0x5A);
        if (rightLast) {
            // The wrong one before the received one.
            Attribute *received = findAttribute(attributes, ASNobjectId("1.2.840.113549.1.9.4"));
            ASSERT_NE(received, nullptr);
            // The attribute is taken out of the list and the same object is put back at the tail
            // below, so this relies on RemoveAt unlinking it without deleting it.
            attributes.RemoveAt(attributes.Find(received));
            appendAttribute(attributes, "1.2.840.113549.1.9.4", {der::octets(wrong)});
            attributes.AddTail(received);
        } else {
            appendAttribute(attributes, "1.2.840.113549.1.9.4", {der::octets(wrong)});
        }
        ORVctx ctx;
        SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), true, false);
        ASSERT_EQ(properties.analyze(0), ORV_OK);
        // Both orders hold one right and one wrong digest, so the result depends on position
        // alone.
        EXPECT_EQ(properties.checkMessageDigest(), rightLast);
    }
}

// The reading operations' edges.
TEST(CmsSignatureProperties, ReadingEdges) {
    CmsSigners &signers = CmsSigners::get();
    CmsMessage message(signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-noattr"}));
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), false, false);
    ASSERT_EQ(properties.analyze(0), ORV_OK);

    int size = 0;
    ASSERT_EQ(properties.getSignatureValue(nullptr, &size), ORV_OK);
    // The length is that of the octets in the SignerInfo, with nothing added for a terminator.
    EXPECT_EQ(size, message.signer(0).signature.length);
    // Filled with a marker so the next call can be shown to leave the buffer alone.
    Bytes buffer(static_cast<std::size_t>(size), 0xEE);
    int shorter = size - 1;
    // A buffer one octet too short is refused as a whole: nothing is written, not even the part
    // that would fit.
    EXPECT_EQ(properties.getSignatureValue(buffer.data(), &shorter), EORV_TOO_MANY_QVXS);
    EXPECT_EQ(buffer, Bytes(buffer.size(), 0xEE));
    // The length pointer is required in both calls, and null is reported by an exception and not
    // by a result code.
    EXPECT_THROW(properties.getSignatureValue(buffer.data(), nullptr), VididException);

    EXPECT_EQ(properties.getCounterSigCount(), 0);
    EXPECT_EQ(properties.getCounterSigInfo(0), nullptr);
    // Absent certificate references are a null pointer, whereas absent revocation references are
    // an empty object. A caller has to test the first for null and the second for having no items.
    EXPECT_EQ(properties.getCertificateRefs(), nullptr);
    ASSERT_NE(properties.getRevocationRefs(), nullptr);
    EXPECT_TRUE(properties.getRevocationRefs()->items.empty());
    EXPECT_EQ(properties.getTimeStampCertificateValues(), nullptr);
    EXPECT_EQ(properties.getTimeStampRevocationValues(), nullptr);
    EXPECT_FALSE(properties.isXml());
    ASSERT_NE(properties.getCertificates(), nullptr);
    // -noattr leaves out the signed attributes only; the signer's certificate is still in the
    // message.
    EXPECT_EQ(properties.getCertificates()->GetCount(), 1);
    // No signed attributes: no message digest to check.
    EXPECT_TRUE(properties.checkMessageDigest());

    int type = -1;
    char *text = nullptr;
    // With no attributes even index 0 is out of range. The text pointer stays null, so there is no
    // buffer to release.
    EXPECT_EQ(properties.getSignedAttributes()->getAttribute(0, type, text, size, 0), EORV_API_INV_PAR);
    EXPECT_EQ(text, nullptr);

    // Without signed attributes the signed digest is the content's.
    Bytes digest;
    properties.computeSignedDataDigest(kSha256, digest);
    EXPECT_EQ(digest, sha256Of(kContent));
    EXPECT_THROW(
        {
            try {
                // The message was analysed with SHA-256, and asking for another digest is refused.
                // The inner try checks the code and rethrows, so that EXPECT_THROW can still check
                // the type.
                properties.computeSignedDataDigest(kSha512, digest);
            } catch (const OrvApiException &e) {
                EXPECT_EQ(e.code, EORV_INV_WRK_MODE);
                throw;
            }
        },
        OrvApiException);

    // The imprint of a signature timestamp is the digest of the signature value.
    Bytes imprint;
    properties.computeSignatureTimeStampInput(nullptr, kSha256, imprint);
    EXPECT_EQ(imprint, sha256Of(signatureValue(properties)));
}

TEST(CmsSignatureProperties, SignedAttributeDescriptions) {
    CmsSigners &signers = CmsSigners::get();
    CmsMessage message(signers.sign(signers.signer("rsa"), kContent, {"-nodetach", "-cades"}));
    ORVctx ctx;
    SignaturePropertiesPkcs7 properties(&ctx, &message.signedData(), &message.signer(0), true, false);
    ASSERT_EQ(properties.analyze(0), ORV_OK);
    SignedAttributes &attributes = *properties.getSignedAttributes();
    // One description for each decoded attribute; none is skipped, whether its type is known or
    // not.
    ASSERT_EQ(attributes.getCount(), message.signer(0).signedAttrs.GetCount());
    bool digestSeen = false;
    for (int i = 0; i < attributes.getCount(); ++i) {
        int type = -1, size = 0;
        char *text = nullptr;
        ASSERT_EQ(attributes.getAttribute(i, type, text, size, 1), ORV_OK);
        ASSERT_NE(text, nullptr);
        // The returned size counts the terminating null.
        EXPECT_EQ(static_cast<std::size_t>(size), std::string(text).size() + 1);
        if (type == 1) {
            digestSeen = true;
            // The message digest is described in upper-case hex, here the SHA-256 of the content.
            EXPECT_EQ(std::string(text), toUpperHex(sha256Of(kContent)));
        }
        // The text belongs to the caller, who gives it back with the size that came with it. It is
        // released inside the loop because each round gets a new buffer.
        orvDeleteBufferAPI(text, size);
    }
    // Without this the test would pass even if no attribute had been reported as the message
    // digest.
    EXPECT_TRUE(digestSeen);
    int type = 0, size = 0;
    char *text = nullptr;
    // The count itself is the first index out of range.
    EXPECT_EQ(attributes.getAttribute(attributes.getCount(), type, text, size, 0), EORV_API_INV_PAR);
}

}  // namespace
