// The renewal application's signatures on a softhsm2 key: the temporary
// certificate of a new card's key read by openssl, the application signed
// with the old certificate, under the temporary certificate and once more,
// checked by pdfsig against an NSS database and by qpdf, and read back by
// the signed-application reader (a wrong count, a changed byte refused; the
// caller's context keeps its path checks).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "libx509/subpubkeyinfo.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/api/tests/softhsmsigner.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/manager/signedagreement.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::runChecked;
using orvalis::test::writeFile;

constexpr const char *kPin = "1234";
constexpr const char *kLabel = "orv-wniosek";
// Read back through orvGetOption at the end of the second test, where it has to be 0 on the
// caller's context after several runs of readSignedAgreement.
constexpr int kNoPathChecks = 37;

// Built on the first call and never deleted, so one token, its key and its folder serve every test
// here and files written by one test stay for the next. The hex text spells the 20 bytes 01 to 14,
// the same ones temporaryCertificate builds and the first test expects in both key identifiers.
apitest::SoftHsmSigner &token() {
    static auto *shared = new apitest::SoftHsmSigner(kLabel, kPin, "Jan Odnawiajacy", "4243",
                                                     "0102030405060708090a0b0c0d0e0f1011121314");
    return *shared;
}

// Each test makes its own context over the shared token, so options and logins of one test are not
// carried by this object into another.
struct Context : apitest::SoftHsmContext {
    Context() : apitest::SoftHsmContext(token(), "Wniosek", "recert-application") {}
};

// Signs whatever PDF it gets, signed or not: passing a result back in adds one more signature,
// which is how the second test builds its chain of two and three.
std::string signPdf(ORVctx *ctx, const std::string &pdf) {
    std::uint8_t *out = nullptr;
    int length = 0;
    // An EXPECT, since gtest's ASSERT macros do not compile in a function that returns a value; a
    // failure is recorded with the context's report and the function goes on.
    EXPECT_EQ(orvProtectPdfMem(ctx, nullptr, reinterpret_cast<const std::uint8_t *>(pdf.data()),
                               static_cast<int>(pdf.size()), &out, &length, MSG_SIGN, nullptr),
              ORV_OK)
        << orvReportText(ctx);
    // The bytes are copied before the library's buffer is given back, and the release needs the
    // same length.
    std::string signedPdf(reinterpret_cast<const char *>(out), static_cast<std::size_t>(length));
    if (out) orvDeleteBuffer(out, length);
    return signedPdf;
}

// The size is passed because a PDF may hold zero bytes, at which a conversion from a C string
// would stop.
QByteArray bytes(const std::string &s) { return QByteArray(s.data(), static_cast<int>(s.size())); }

class SignedApplication : public testing::Test {
protected:
    void SetUp() override {
        // Without a usable token the test bodies do not run and the tests count as skipped, with
        // the reason, not as failed.
        if (!token().why.empty()) GTEST_SKIP() << token().why;
    }

    // The temporary certificate of the token's key, made through a clone
    // of `context` as the new card's signature would make it.
    std::vector<std::uint8_t> temporaryCertificate(Context &context, RecertificationManager &manager) {
        // The clone lands in the manager's own m_ctx, which generateCACert signs with and the
        // second test later uses for the middle signature.
        EXPECT_EQ(orvCloneCtx(context.ctx, &manager.m_ctx), ORV_OK);
        SubPubKeyInfo spki;
        const Bytes info = orvalis::test::opensslPublicKeyInfo(token().key);
        EXPECT_GT(spki.readFrom(info.data(), static_cast<int>(info.size()), 0), 0);
        std::string keyId;
        // Gives 0x01 to 0x14. This id is chosen, not computed from the key, and goes into the
        // certificate as it is.
        for (int i = 1; i <= 20; ++i) keyId.push_back(static_cast<char>(i));
        SignedCertificate certificate;
        EXPECT_TRUE(manager.generateCACert(certificate, keyId, spki));
        std::vector<std::uint8_t> der;
        certificate.encode(der);
        return der;
    }
};

TEST_F(SignedApplication, TemporaryCertificateOfTheNewKey) {
    Context context;
    RecertificationManager manager;
    const std::vector<std::uint8_t> der = temporaryCertificate(context, manager);
    ASSERT_FALSE(der.empty());
    const fs::path pem = token().dir.file("temporary.pem");
    writeFile(pem, orvalis::test::derToPem(Bytes(der.begin(), der.end()), "CERTIFICATE"));
    const std::string text = runChecked({"openssl", "x509", "-in", pem.string(), "-noout", "-text"});
    // The texts include openssl's line breaks and indentation. The break right after "Digital
    // Signature" shows that no other usage follows it, and "critical" is expected for the basic
    // constraints but not for the key usage.
    for (const char *expected : {
             "Version: 3 (0x2)", "Serial Number: 2 (0x2)", "Signature Algorithm: sha256WithRSAEncryption",
             "Issuer: CN = Podpis kluczami z nowej karty", "Subject: CN = Podpis kluczami z nowej karty",
             "X509v3 Basic Constraints: critical\n                CA:TRUE\n",
             "X509v3 Key Usage: \n                Digital Signature\n",
             "X509v3 Authority Key Identifier: \n                01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10:11:12:13:14",
             "X509v3 Subject Key Identifier: \n                01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10:11:12:13:14",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The public key is the token's, unchanged, and the card's signature
    // (the last 256 bytes) is over the to-be-signed part (openssl's verify
    // refuses the certificate as its own issuer: no keyCertSign).
    const std::string key = runChecked({"openssl", "x509", "-in", pem.string(), "-noout", "-pubkey"});
    const std::string ownKey = runChecked({"openssl", "pkey", "-in", token().key.string(), "-pubout"});
    EXPECT_EQ(key, ownKey);
    // Both the certificate and its first element must have the DER form 82 with two length bytes;
    // only then does the inner part start at offset 4 with its length in bytes 6 and 7.
    ASSERT_EQ(der[0], 0x30);
    ASSERT_EQ(der[1], 0x82);
    ASSERT_EQ(der[5], 0x82);
    // The header's 4 bytes count too, as the signature covers them. With der[6] = 0x02 and der[7]
    // = 0x10 the content is 528 bytes, so 532 bytes are taken from offset 4.
    const std::size_t tbsLength = 4 + ((std::size_t(der[6]) << 8) | der[7]);
    writeFile(token().dir.file("tbs.der"), std::string(der.begin() + 4, der.begin() + 4 + tbsLength));
    // The signature value is the last field of a certificate, so it can be cut from the end.
    writeFile(token().dir.file("signature.bin"), std::string(der.end() - 256, der.end()));
    writeFile(token().dir.file("public.pem"), ownKey);
    EXPECT_NE(runChecked({"openssl", "dgst", "-sha256", "-verify", token().dir.file("public.pem").string(),
                          "-signature", token().dir.file("signature.bin").string(),
                          token().dir.file("tbs.der").string()})
                  .find("Verified OK"),
              std::string::npos);
    // Seven days from now, both times UTCTime.
    const std::string dates = runChecked({"openssl", "x509", "-in", pem.string(), "-noout", "-startdate", "-enddate",
                                          "-dateopt", "iso_8601"});
    EXPECT_NE(dates.find("notBefore="), std::string::npos);
    // The 19 characters are date and time without the closing Z. timegm reads them as UTC, so a
    // change to summer time within the week cannot shift the difference.
    const auto day = [&](const char *field) {
        const std::size_t at = dates.find(field) + std::string(field).size();
        std::tm t{};
        strptime(dates.substr(at, 19).c_str(), "%Y-%m-%d %H:%M:%S", &t);
        return timegm(&t);
    };
    EXPECT_EQ(day("notAfter=") - day("notBefore="), 7 * 86400);

    // Too short a key id names no key.
    std::string shortId(19, '\x01');
    SubPubKeyInfo spki;
    SignedCertificate refused;
    // One byte fewer than the 20 used above; the refusal is a false return, not an exception.
    EXPECT_FALSE(manager.generateCACert(refused, shortId, spki));
}

TEST_F(SignedApplication, SignedTwiceAndThreeTimesReadBack) {
    Context context;
    RecertificationManager manager;
    const std::string document = pdftest::pagesDocument(1);
    const std::string once = signPdf(context.ctx, document);
    const std::string twice = signPdf(context.ctx, once);

    // The third signature's middle one under the temporary certificate.
    const std::vector<std::uint8_t> temporary = temporaryCertificate(context, manager);
    OrvProfile *profile = orvGetProfileFromCtx(manager.m_ctx);
    ASSERT_EQ(orvSetProfileAttr(profile, 33, temporary.data(), static_cast<int>(temporary.size())), 0);
    ASSERT_LE(orvAuthenticateEx(manager.m_ctx, 0), 10);
    // Starts again from the PDF signed once, not twice, so the order of signers is old, temporary,
    // old.
    const std::string underTemporary = signPdf(manager.m_ctx, once);
    const std::string thrice = signPdf(context.ctx, underTemporary);

    const fs::path file = token().dir.file("wniosek.pdf");
    writeFile(file, thrice);
    runChecked({"qpdf", "--check", file.string()});
    const std::string nss = "sql:" + token().dir.file("nss").string();
    // The folder has to exist before certutil creates the database in it.
    fs::create_directories(token().dir.file("nss"));
    runChecked({"certutil", "-N", "-d", nss, "--empty-password"});
    // The token's CA is entered as trusted, so pdfsig can build a trusted path for the old
    // certificate.
    runChecked({"certutil", "-A", "-d", nss, "-n", "test-ca", "-t", "CT,C,C", "-i", token().ca.certPem.string()});
    const std::string report = runChecked({"pdfsig", "-nssdir", nss, file.string()});
    std::size_t valid = 0;
    // Each search starts one past the last hit, so every signature's line is counted once.
    for (std::size_t at = 0; (at = report.find("Signature is Valid.", at)) != std::string::npos; ++at) ++valid;
    EXPECT_EQ(valid, 3u) << report;
    // Asked for at least once only: the temporary certificate is its own issuer and is not in the
    // database.
    EXPECT_NE(report.find("Certificate is Trusted."), std::string::npos) << report;

    // The count has to match exactly: three signatures are refused where two are expected, just as
    // one is.
    const struct {
        const std::string *pdf;
        int expected;
        SignedAgreement::Verdict verdict;
    } rows[] = {
        {&twice, 2, SignedAgreement::Accepted},
        {&thrice, 3, SignedAgreement::Accepted},
        {&twice, 3, SignedAgreement::WrongCount},
        {&thrice, 2, SignedAgreement::WrongCount},
        {&once, 2, SignedAgreement::WrongCount},
    };
    for (const auto &row : rows) {
        const SignedAgreement read = readSignedAgreement(context.ctx, bytes(*row.pdf), row.expected, 0);
        EXPECT_EQ(read.verdict, row.verdict) << row.pdf->size() << " " << row.expected;
        // The fields below are compared for accepted documents only.
        if (read.verdict != SignedAgreement::Accepted) continue;
        EXPECT_EQ(Bytes(read.oldCertificateDer.begin(), read.oldCertificateDer.end()), token().cert.der);
        EXPECT_EQ(read.digest.size(), 32);
        if (row.expected == 3) {
            // The SHA-1 of the key bits, as the temporary certificate's signer has it.
            SignedCertificate signer;
            ASSERT_GT(signer.readFrom(temporary.data(), static_cast<int>(temporary.size()), 0), 0);
            std::uint8_t id[20];
            // Computed from the public key, so it differs from the 01 to 14 identifier written in
            // the certificate; the reader must report this one.
            ASSERT_TRUE(signer.tbsCertificate.subjectPublicKeyInfo.getKeyIdentifier(id));
            EXPECT_EQ(read.newKeyId, std::string(reinterpret_cast<const char *>(id), 20));
        }
    }

    // A changed byte in the signed range, and a signature of a certificate
    // whose path is not checked, change nothing in the caller's context.
    std::string changed = twice;
    // The offset comes from the unsigned document's length, and flipping one bit guarantees a
    // different byte.
    changed[document.size() / 2] ^= 0x01;
    EXPECT_NE(readSignedAgreement(context.ctx, bytes(changed), 2, 0).verdict, SignedAgreement::Accepted);
    EXPECT_NE(readSignedAgreement(context.ctx, QByteArray("%PDF-1.4\n%%EOF\n"), 2, 0).verdict,
              SignedAgreement::Accepted);
    // Starts at -1 so that a call leaving it untouched could not pass for the expected 0.
    int option = -1;
    ASSERT_EQ(orvGetOption(context.ctx, kNoPathChecks, &option), 0);
    EXPECT_EQ(option, 0);
}

}  // namespace
