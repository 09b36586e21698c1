#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "libx509/crl.h"
#include "src/core/asncertid.h"
#include "src/core/orvclock.h"
#include "src/engine/cfgmgr.h"
#include "src/validation/crtcache.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

std::int64_t fakeNow = 0;
std::int64_t fakeClock() { return fakeNow; }

constexpr std::int64_t kStart = 1'800'000'000;

// A context with option 23 on the clock of the test, and a path of two
// certificates whose checks hold until kStart + 1000 and kStart + 500.
class CrtCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = kStart;
        orvSetClock(fakeClock);
        ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_MEMORY)), 0);
        ASSERT_EQ(ctx.cfgManager.setOption(ORVOPT_CRT_CACHE, 1, true), 1);
        const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = orvalis::test::opensslSelfSigned(dir.path(), "ca", key, {});
        const auto user = orvalis::test::opensslIssued(dir.path(), "u", key, "Adam", "21", ca, "");
        append(user.der, kStart + 1000);
        append(ca.der, kStart + 500);
        id.issuer = path.GetHead()->certificate.tbsCertificate.issuer;
        id.serialNumber.copyFrom(path.GetHead()->certificate.tbsCertificate.serialNumber);
    }
    void TearDown() override { orvSetClock(nullptr); }

    void append(const orvalis::test::Bytes &der, std::int64_t validUntil) {
        auto item = std::make_unique<CertificateItem>();
        ASSERT_GT(item->certificate.readFrom(der, 0), 0);
        item->validUntil.setSeconds(validUntil, true);
        path.AddTail(item.release());
    }

    orvalis::test::TempDir dir;
    orvalis::test::OpensslCert ca;
    ORVctx ctx;
    CertificatePath path;
    ASNCertificateID id;
};

TEST_F(CrtCacheTest, APathHoldsUntilTheEarliestTimeOfItsCertificates) {
    ASSERT_TRUE(ctx.crtCache.addPath(path, 4));
    path.Clear();  // the cache keeps its own copy
    EXPECT_TRUE(ctx.crtCache.hasValidPath(id));
    fakeNow = kStart + 500;
    EXPECT_TRUE(ctx.crtCache.hasValidPath(id)) << "valid through its last second";
    const CrtCache::PathEntry *entry = ctx.crtCache.findPath(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->status, 4);
    EXPECT_EQ(entry->path.GetCount(), 2);
    EXPECT_EQ(entry->endCertificate, &entry->path.GetHead()->certificate);

    fakeNow = kStart + 501;
    EXPECT_FALSE(ctx.crtCache.hasValidPath(id));
    EXPECT_EQ(ctx.crtCache.findPath(id), nullptr) << "an outdated path is dropped";
}

TEST_F(CrtCacheTest, ThePathIsFoundOnlyForItsIssuer) {
    ASSERT_TRUE(ctx.crtCache.addPath(path, 4));
    ASNCertificateID other;
    other.issuer = path.GetHead()->certificate.tbsCertificate.subject;
    other.serialNumber.copyFrom(id.serialNumber);
    EXPECT_FALSE(ctx.crtCache.hasValidPath(other));
    EXPECT_EQ(ctx.crtCache.findPath(other), nullptr);
    EXPECT_TRUE(ctx.crtCache.hasValidPath(id));
    CertificatePath empty;
    EXPECT_FALSE(ctx.crtCache.addPath(empty, 4));
}

TEST_F(CrtCacheTest, APassedCrlNextUpdateDropsEveryPath) {
    orvalis::test::OpensslCrlIssuer issuer(dir.file("crls"), ca);
    SignedCertRevList crl;
    ASSERT_GT(crl.readFrom(issuer.issue(), 0), 0);
    ASSERT_TRUE(crl.tbsCertList.nextUpdatePresent);
    const std::int64_t nextUpdate = crl.tbsCertList.nextUpdate.toTimeT(true);
    DistinguishedName &name = crl.tbsCertList.issuer;

    EXPECT_FALSE(ctx.crtCache.isCrlFresh(name)) << "nothing remembered yet";
    ctx.crtCache.rememberCrlNextUpdate(crl);
    ASSERT_TRUE(ctx.crtCache.addPath(path, 4));
    fakeNow = nextUpdate;
    EXPECT_TRUE(ctx.crtCache.isCrlFresh(name));
    fakeNow = kStart;
    EXPECT_TRUE(ctx.crtCache.hasValidPath(id));
    fakeNow = nextUpdate + 1;
    EXPECT_FALSE(ctx.crtCache.isCrlFresh(name));
    fakeNow = kStart;
    EXPECT_FALSE(ctx.crtCache.hasValidPath(id));
    EXPECT_FALSE(ctx.crtCache.isCrlFresh(name)) << "the passed time is forgotten";
}

TEST_F(CrtCacheTest, WithTheOptionOffNothingIsKeptOrFound) {
    orvalis::test::OpensslCrlIssuer issuer(dir.file("crls"), ca);
    SignedCertRevList crl;
    ASSERT_GT(crl.readFrom(issuer.issue(), 0), 0);
    ASSERT_TRUE(ctx.crtCache.addPath(path, 4));
    ctx.crtCache.rememberCrlNextUpdate(crl);

    ASSERT_EQ(ctx.cfgManager.setOption(ORVOPT_CRT_CACHE, 0, true), 1);
    EXPECT_FALSE(ctx.crtCache.addPath(path, 4));
    EXPECT_FALSE(ctx.crtCache.hasValidPath(id));
    EXPECT_EQ(ctx.crtCache.findPath(id), nullptr);
    EXPECT_FALSE(ctx.crtCache.isCrlFresh(crl.tbsCertList.issuer));
    ctx.crtCache.clear();

    ASSERT_EQ(ctx.cfgManager.setOption(ORVOPT_CRT_CACHE, 1, true), 1);
    EXPECT_FALSE(ctx.crtCache.hasValidPath(id)) << "clear works whatever the option";
    EXPECT_FALSE(ctx.crtCache.isCrlFresh(crl.tbsCertList.issuer));
}

}  // namespace
