// orvInstallFileCrl: CRLs made by `openssl ca -gencrl`, checked and stored
// in the database of a memory profile.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/tests/crl_pki.h"

namespace {

using crlpki::Bytes;

// Seconds added to the real time by the clock given to the engine. It is global because that clock
// is a plain function with no access to the fixture.
std::atomic<std::int64_t> clockShift{0};
std::int64_t shiftedClock() { return static_cast<std::int64_t>(std::time(nullptr)) + clockShift; }

class CrlInstall : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", pki.dir.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", pki.dir.path().c_str(), 1);
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "crl-install");
        ASSERT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
        orvSetClock(shiftedClock);
    }

    // The clock and its shift outlive the fixture, so both are reset for the next test. gtest also
    // runs this after a failed SetUp, when ctx may still be null.
    void TearDown() override {
        orvSetClock(nullptr);
        clockShift = 0;
        if (ctx) {
            EXPECT_EQ(orvDeinit(ctx), ORV_OK);
        }
    }

    // Makes the test CA a trust point of this context only; lists it signed fail with a path error
    // until then.
    void trustCa() {
        auto anchor = std::make_shared<SignedCertificate>();
        ASSERT_TRUE(crlpki::decodeCertificate(pki.ca.der, *anchor));
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(anchor, 1));
    }

    // The counter gives each call its own file, install1.crl, install2.crl and so on, so no list
    // overwrites an earlier one.
    int install(const Bytes &der) {
        const auto file = pki.dir.path() / ("install" + std::to_string(++count) + ".crl");
        orvalis::test::writeFile(file, der);
        return orvInstallFileCrl(ctx, file.c_str(), 1);
    }

    crlpki::Pki pki;
    ORVctx *ctx = nullptr;
    int count = 0;
};

TEST_F(CrlInstall, ResultsOfTheChecks) {
    const Bytes older = pki.crl(-3600);
    const Bytes newer = pki.crl(-60);
    Bytes badSignature = newer;
    // The signature comes last in a CRL, so flipping one bit near the end spoils it while the
    // outer structure and the signed part stay intact.
    badSignature[badSignature.size() - 3] ^= 0x01;
    const Bytes delta = pki.crl(-60, 86400, "deltaCRL = critical, DER:02:01:04");

    // The format error comes even though no trust point is set yet, which would otherwise give the
    // path error below.
    EXPECT_EQ(install(Bytes{0x30, 0x03, 0x02, 0x01, 0x01}), EORV_INV_CRL_FMT);
    // No trust point and no issuer certificate anywhere.
    EXPECT_EQ(install(newer), EORV_CRL_PATH_BUILD_ERROR);
    trustCa();
    EXPECT_EQ(install(badSignature), EORV_CRL_INV_SIGN);
    EXPECT_EQ(install(delta), EORV_CRL_VERIF_ERR);
    // The older list was issued 3600 seconds ago, still 3600 seconds ahead of a clock set back by
    // 7200.
    clockShift = -7200;  // the engine's clock two hours back: both lists are from its future
    EXPECT_EQ(install(older), EORV_CRL_NOT_VALID_YET);
    clockShift = 0;

    EXPECT_EQ(install(newer), ORV_OK);
    EXPECT_EQ(install(newer), ORV_OK);  // the same list again
    // Refused only now that the newer list is stored: the issue times are 3600 and 60 seconds
    // back.
    EXPECT_EQ(install(older), EORV_OLD_CRL);
    SignedCertRevList expected;
    ASSERT_TRUE(crlpki::decodeCrl(newer, expected));
    std::unique_ptr<SignedCertRevList> stored;
    // Looks the list up by issuer after the refusal, to prove that the older one did not replace
    // the newer.
    ASSERT_EQ(ctx->revManager.crlDatabase()->findCrl(stored, expected.tbsCertList.issuer, false, nullptr, nullptr), 0);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(RevocationManager::sameItem(*stored, expected));
}

}  // namespace
