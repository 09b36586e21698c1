/*
 * Drives orvInstallRoot with certificates made by the openssl command and checks both its result
 * code and the key manager's certificate list. The certificates are generated once for the suite
 * and shared through static pointers, while each test opens its own memory-profile context in
 * SetUp and releases it in TearDown. The tests go from refused arguments, through the choice of
 * certificates accepted as roots, to repeated installation, a second location and cloning.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;

// Certificates made by OpenSSL for the trust decisions of the key manager.
class InstallRoot : public testing::Test {
protected:
    // ca has to exist before the user certificate, which is issued from it. ca and version1 share
    // one key, the issued and the plain certificate the other.
    static void SetUpTestSuite() {
        dir = new orvalis::test::TempDir;
        const auto key = orvalis::test::opensslGenKey(dir->path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = new orvalis::test::OpensslCert(orvalis::test::opensslSelfSigned(dir->path(), "ca", key, {}));
        version1 = new orvalis::test::OpensslCert(orvalis::test::opensslVersion1(dir->path(), "v1", key));
        const auto userKey =
            orvalis::test::opensslGenKey(dir->path(), "u", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        issued = new orvalis::test::OpensslCert(
            orvalis::test::opensslIssued(dir->path(), "user", userKey, "Użytkownik", "7", *ca, ""));
        // Self-issued version 3 without basicConstraints.
        const auto cnf = dir->path() / "plain.cnf";
        // The extension section names only subjectKeyIdentifier, which says nothing about being a
        // CA.
        orvalis::test::writeFile(cnf, std::string("[req]\ndistinguished_name=dn\nx509_extensions=ext\nprompt=no\n[dn]\nCN=Plain\n[ext]\nsubjectKeyIdentifier=hash\n"));
        const auto plainDer = dir->path() / "plain.der";
        orvalis::test::runChecked({"openssl", "req", "-x509", "-new", "-key", userKey.string(), "-config", cnf.string(),
                                   "-days", "30", "-outform", "DER", "-out", plainDer.string()});
        plain = new Bytes(orvalis::test::readFileBytes(plainDer));
    }
    static void TearDownTestSuite() {
        delete ca;
        delete version1;
        delete issued;
        delete plain;
        delete dir;
    }

    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        // release gives the profile up for good: orvInitEx owns it even when it fails, so nothing
        // here may free it.
        ASSERT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
    }
    void TearDown() override { EXPECT_EQ(orvDeinit(ctx), 0); }

    // A failed decode is recorded with EXPECT, because the ASSERT macros cannot be used in a
    // function that returns a value; the test then goes on with the object as it is.
    static SignedCertificate decoded(const Bytes &der) {
        SignedCertificate out;
        EXPECT_GT(out.readFrom(der, 0), 0);
        return out;
    }

    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    static std::size_t occurrences(const std::string &text, const std::string &part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    static orvalis::test::TempDir *dir;
    static orvalis::test::OpensslCert *ca;
    static orvalis::test::OpensslCert *version1;
    static orvalis::test::OpensslCert *issued;
    static Bytes *plain;
    orvalis::test::TempDir root;
    ORVctx *ctx = nullptr;
};

orvalis::test::TempDir *InstallRoot::dir = nullptr;
orvalis::test::OpensslCert *InstallRoot::ca = nullptr;
orvalis::test::OpensslCert *InstallRoot::version1 = nullptr;
orvalis::test::OpensslCert *InstallRoot::issued = nullptr;
Bytes *InstallRoot::plain = nullptr;

TEST_F(InstallRoot, ArgumentsAndLocations) {
    SignedCertificate root = decoded(ca->der);
    // Zeroed storage with the size and alignment of a context, in which no context was ever
    // constructed.
    alignas(ORVctx) char foreign[sizeof(ORVctx)] = {};
    // Locations 0 and 5 lie just outside the range and are parameter errors; 3 and 4 lie inside it
    // but answer EORV_NOT_IMPL. Locations 1 and 2 do install and are used by the tests below.
    const struct {
        const char *name;
        ORVctx *context;
        SignedCertificate *cert;
        int location;
        int result;
    } kRows[] = {
        {"no context", nullptr, &root, 2, EORV_API_INV_PAR},
        {"foreign context", reinterpret_cast<ORVctx *>(foreign), &root, 2, EORV_API_INV_CTX},
        {"no certificate", ctx, nullptr, 2, EORV_API_INV_PAR},
        {"location 0", ctx, &root, 0, EORV_API_INV_PAR},
        {"location 5", ctx, &root, 5, EORV_API_INV_PAR},
        {"location 3", ctx, &root, 3, EORV_NOT_IMPL},
        {"location 4 without its store", ctx, &root, 4, EORV_NOT_IMPL},
    };
    for (const auto &row : kRows) EXPECT_EQ(orvInstallRoot(row.context, row.cert, row.location, 0), row.result) << row.name;
    EXPECT_EQ(ctx->keyManager.certificateList.GetCount(), 0);
}

TEST_F(InstallRoot, TrustDecisions) {
    Bytes badSignature = ca->der;
    // The signature is the last field of an X.509 certificate, so flipping a bit of the last byte
    // spoils it while the DER lengths stay right and decoded still succeeds.
    badSignature.back() ^= 0x01;
    const struct {
        const char *name;
        const Bytes &der;
        int result;
    } kRows[] = {
        {"self-signed CA", ca->der, ORV_OK},
        {"version 1", version1->der, ORV_OK},
        {"issued by another", issued->der, EORV_NO_CA_AUTO_CRT},
        {"version 3 without basicConstraints", *plain, EORV_NO_CA_AUTO_CRT},
        {"self-signature broken", badSignature, EORV_CRTSIGN},
    };
    // The rows share one context, so the expected count grows to 1 and 2 with the first two rows
    // and must stay at 2 through the three refusals.
    std::size_t trusted = 0;
    for (const auto &row : kRows) {
        SignedCertificate cert = decoded(row.der);
        EXPECT_EQ(orvInstallRoot(ctx, &cert, 2, 0), row.result) << row.name;
        if (row.result == ORV_OK) ++trusted;
        EXPECT_EQ(ctx->keyManager.certificateList.GetCount(), static_cast<int>(trusted)) << row.name;
    }
}

TEST_F(InstallRoot, SameCertificateTwiceAndTheReport) {
    SignedCertificate root = decoded(ca->der);
    // The second round repeats the installation: it succeeds again, but the report must still show
    // one certificate, not two.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(orvInstallRoot(ctx, &root, 2, 0), ORV_OK) << round;
        const std::string report = orvReportText(ctx);
        EXPECT_NE(report.find("<LiczbaCA>1</LiczbaCA>"), std::string::npos) << report;
        EXPECT_EQ(occurrences(report, "<Certyfikat>"), 1u) << report;
    }
    // Location 1 keeps the root in the configuration; a memory profile has no
    // store to write it to.
    EXPECT_EQ(orvInstallRoot(ctx, &root, 1, 0), ORV_OK);
    // The same certificate in another location is a second entry, added at the tail.
    ASSERT_EQ(ctx->keyManager.certificateList.GetCount(), 2);
    EXPECT_EQ(ctx->keyManager.certificateList.GetTail()->description, KM_CERT_STORED_ROOT);
    EXPECT_EQ(ctx->keyManager.storedRoots.GetCount(), 1);
    EXPECT_EQ(occurrences(orvReportText(ctx), "<Certyfikat>"), 2u);

    // A clone trusts what its source trusts, in copies of its own.
    ORVctx *clone = nullptr;
    ASSERT_EQ(orvCloneCtx(ctx, &clone), ORV_OK);
    ASSERT_EQ(clone->keyManager.certificateList.GetCount(), 2);
    EXPECT_NE(clone->keyManager.certificateList.GetHead()->certificate.get(),
              ctx->keyManager.certificateList.GetHead()->certificate.get());
    EXPECT_TRUE(*clone->keyManager.certificateList.GetHead()->certificate == root);
    EXPECT_EQ(orvDeinit(clone), 0);
}

}  // namespace
