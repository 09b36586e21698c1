#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/stores/dbmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/stores/lcrtstore.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

// Contexts on memory profiles whose database is configured by each test.
class ContextStores : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    }

    // A context initialised on a memory profile with these database parameters.
    ORVctx *context(const std::string &type, const std::string &param = {}, const std::string &value = {}) {
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        if (!type.empty()) profile->dbConfig->setParam("dbtype", type);
        if (!param.empty()) profile->dbConfig->setParam(param, value);
        ORVctx *ctx = nullptr;
        EXPECT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
        return ctx;
    }

    // A file database made in `dir`.
    static void createFileDb(const std::filesystem::path &dir) {
        DbConfig config;
        config.setParam("dbtype", "orvalis");
        config.setParam("db", dir.string());
        DbManager manager(config);
        ASSERT_EQ(manager.createDb(), 1);
    }

    // A certificate issued by the test's CA.
    SignedCertificate certificate(const std::string &name, const std::string &serial) {
        if (ca.der.empty()) {
            caKey = orvalis::test::opensslGenKey(root.path(), "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
            ca = orvalis::test::opensslSelfSigned(root.path(), "ca", caKey, {});
        }
        const auto cert = orvalis::test::opensslIssued(root.path(), name, caKey, name, serial, ca, "");
        SignedCertificate decoded;
        EXPECT_GT(decoded.readFrom(cert.der, 0), 0);
        return decoded;
    }

    orvalis::test::TempDir root;
    std::filesystem::path caKey;
    orvalis::test::OpensslCert ca;
};

TEST_F(ContextStores, AuthenticationAnswersTheDatabaseCheck) {
    const auto ready = root.file("ready");
    createFileDb(ready);
    const auto old = root.file("old");
    createFileDb(old);
    orvalis::test::writeFile(old / "version.txt", std::string("6"));
    struct Case {
        const char *type;
        std::filesystem::path dir;
        int result;
    };
    const Case cases[] = {
        {"", {}, EORV_DB},  // no database type configured
        {"orvalis", root.file("missing"), EORV_DB},
        {"orvalis", old, EORV_DB_VER},
        {"orvalis", ready, ORV_OK},
        {"brak", {}, ORV_OK},
        {"w pamieci", {}, ORV_OK},
    };
    for (const Case &c : cases) {
        const std::string type = c.type;
        ORVctx *ctx = context(type, type == "orvalis" ? "db" : "", c.dir.string());
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(orvAuthenticateEx(ctx, 0), c.result) << type << " " << c.dir;
        EXPECT_EQ(ctx->authenticated, c.result == ORV_OK ? 1 : 0) << type << " " << c.dir;
        EXPECT_EQ(orvDeinit(ctx), ORV_OK);
    }
}

TEST_F(ContextStores, FetchedCertificatesAreCollectedOnceAndStoredByAuthentication) {
    ORVctx *ctx = context("w pamieci", "dbname", "fetched-once");
    ASSERT_NE(ctx, nullptr);
    SignedCertificate cert = certificate("Adam", "21");
    ctx->addFetchedCertificate(cert);
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 0) << "collected without option 49";
    ASSERT_EQ(orvSetOption(ctx, ORVOPT_COLLECT_CERTS, 1), ORV_OK);
    ctx->addFetchedCertificate(cert);
    ctx->addFetchedCertificate(cert);
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 1);

    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 0);
    ASSERT_EQ(orvDeinit(ctx), ORV_OK);

    // Another context on the same memory database finds it.
    ORVctx *other = context("w pamieci", "dbname", "fetched-once");
    ASSERT_NE(other, nullptr);
    ASNsequenceList<SignedCertificate> found;
    EXPECT_EQ(other->certManager.databaseStore.findBySubject(found, nullptr, cert.tbsCertificate.subject, false), 1);
    EXPECT_EQ(found.GetCount(), 1);
    EXPECT_EQ(orvDeinit(other), ORV_OK);
}

TEST_F(ContextStores, AFailedStoreKeepsTheCertificatesAndTheContext) {
    const auto dir = root.file("db");
    createFileDb(dir);
    ORVctx *ctx = context("orvalis", "db", dir.string());
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    ASSERT_EQ(orvSetOption(ctx, ORVOPT_COLLECT_CERTS, 1), ORV_OK);
    SignedCertificate first = certificate("Adam", "21");
    SignedCertificate second = certificate("Barbara", "22");
    ctx->addFetchedCertificate(first);
    ctx->addFetchedCertificate(second);

    std::filesystem::remove_all(dir);
    ORVctx *clone = nullptr;
    EXPECT_EQ(orvCloneCtx(ctx, &clone), EORV_DB);
    EXPECT_EQ(orvDeinit(ctx), EORV_DB);
    ASSERT_EQ(orvCheckCtx(ctx), 0) << "the context must survive a failed store";
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 2);

    createFileDb(dir);
    EXPECT_EQ(orvDeinit(ctx), ORV_OK);

    ORVctx *reader = context("orvalis", "db", dir.string());
    ASSERT_NE(reader, nullptr);
    for (SignedCertificate *cert : {&first, &second}) {
        ASNsequenceList<SignedCertificate> found;
        EXPECT_EQ(reader->certManager.databaseStore.findBySubject(found, nullptr, cert->tbsCertificate.subject, false), 1);
    }
    EXPECT_EQ(orvDeinit(reader), ORV_OK);
}

TEST_F(ContextStores, FetchedCrlsAreStoredWithTheCertificates) {
    ORVctx *ctx = context("w pamieci", "dbname", "pending-crls");
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(orvSetOption(ctx, ORVOPT_COLLECT_CERTS, 1), ORV_OK);
    SignedCertificate cert = certificate("Adam", "21");
    ctx->addFetchedCertificate(cert);
    orvalis::test::OpensslCrlIssuer issuer(root.file("crls"), ca);
    SignedCertRevList crl;
    ASSERT_GT(crl.readFrom(issuer.issue(), 0), 0);
    ctx->addPendingRevocation(crl);
    ctx->addPendingRevocation(crl);
    EXPECT_EQ(ctx->pendingRevocations.size(), 1u);

    ORVctx *clone = nullptr;
    ASSERT_EQ(orvCloneCtx(ctx, &clone), ORV_OK);
    EXPECT_EQ(orvDeinit(clone), ORV_OK);
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 0);
    EXPECT_TRUE(ctx->pendingRevocations.empty());
    ASNsequenceList<SignedCertificate> found;
    EXPECT_EQ(ctx->certManager.databaseStore.findBySubject(found, nullptr, cert.tbsCertificate.subject, false), 1);
    std::unique_ptr<SignedCertRevList> stored;
    ASSERT_EQ(ctx->revManager.crlDatabase()->findCrl(stored, crl.tbsCertList.issuer, false, nullptr, nullptr), 0);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(RevocationManager::sameItem(*stored, crl));
    EXPECT_EQ(orvDeinit(ctx), ORV_OK);
}

TEST_F(ContextStores, AddressListFrontsGiveTheResultsOfTheirImplementations) {
    std::uint8_t buffer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(orvInitAdrList(nullptr, 2), EORV_API_INV_PAR);
    EXPECT_EQ(orvInitAdrList(buffer, 1), EORV_API_INV_PAR);
    ASSERT_EQ(orvInitAdrList(buffer, 4), ORV_OK);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(orvAddCertToAdrListMem(buffer, 4, nullptr, 1), EORV_API_INV_PAR);
}

TEST_F(ContextStores, InstallFileCrtStoresEachNewCertificateOfTheFile) {
    ORVctx *ctx = context("w pamieci", "dbname", "installed");
    ASSERT_NE(ctx, nullptr);
    SignedCertificate adam = certificate("Adam", "31"), ewa = certificate("Ewa", "32");
    std::vector<std::uint8_t> file, der;
    for (SignedCertificate *cert : {&adam, &ewa, &adam}) {
        ASSERT_GT(cert->encode(der), 0);
        file.insert(file.end(), der.begin(), der.end());
    }
    const std::string text = "the rest is not a certificate";
    file.insert(file.end(), text.begin(), text.end());
    const auto path = root.file("certs.der");
    orvalis::test::writeFile(path, file);

    int count = -1;
    EXPECT_EQ(orvInstallFileCrt(ctx, path.c_str(), 1, &count), ORV_OK);
    EXPECT_EQ(count, 2) << "the repeated certificate is skipped";
    EXPECT_EQ(orvInstallFileCrt(ctx, path.c_str(), 1, &count), ORV_OK);
    EXPECT_EQ(count, 0) << "all were in the database already";
    EXPECT_EQ(orvInstallFileCrt(ctx, path.c_str(), 1, nullptr), ORV_OK);
    EXPECT_EQ(orvInstallFileCrt(ctx, path.c_str(), 0, &count), EORV_API_INV_PAR);
    EXPECT_EQ(orvInstallFileCrt(ctx, root.file("missing").c_str(), 1, &count), EORV_OP_INFILE);
    ASNsequenceList<SignedCertificate> found;
    EXPECT_EQ(ctx->certManager.findBySubject(found, ewa.tbsCertificate.subject, nullptr, false, false), 0);
    EXPECT_EQ(found.GetCount(), 1);
    EXPECT_EQ(orvDeinit(ctx), ORV_OK);

    const auto dir = root.file("gone");
    createFileDb(dir);
    ORVctx *broken = context("orvalis", "db", dir.string());
    ASSERT_NE(broken, nullptr);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(orvInstallFileCrt(broken, path.c_str(), 1, &count), EORV_DB);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(orvDeinit(broken), ORV_OK);
}

}  // namespace
