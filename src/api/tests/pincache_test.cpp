#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

namespace {

std::int64_t testNow = 1'000'000;
std::int64_t testClock() { return testNow; }

constexpr int kTypes[kPinSlots] = {ORV_PIN_SIGN, ORV_PIN_DECRYPT, ORV_PIN_ROOTS, ORV_PIN_SIGN_KEY, ORV_PIN_JPELT};

class PinCacheTest : public testing::Test {
protected:
    void SetUp() override {
        testNow = 1'000'000;
        orvSetClock(testClock);
        ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_MEMORY)), 0);
    }
    void TearDown() override { orvSetClock(nullptr); }

    void options(int minutes, int margin, int period) {
        ctx.cfgManager.setOption(ORVOPT_REMEMBER_PIN_TIME, minutes, true);
        ctx.cfgManager.setOption(ORVOPT_PIN_TIME_MARGIN, margin, true);
        ctx.cfgManager.setOption(ORVOPT_REMOTE_PIN_PERIOD, period, true);
    }
    void storeAll() {
        for (int type : kTypes) ASSERT_EQ(orvStorePINUtf8(&ctx, type, ("pin" + std::to_string(type)).c_str()), 0);
    }
    std::string present() const {
        std::string mask;
        for (int slot = 0; slot < kPinSlots; ++slot) mask += ctx.pinPresent[slot] ? '1' : '0';
        return mask;
    }
    // Runs the expiry pass through orvGetPINInfo.
    void query() {
        int missing = 0, extra = 0;
        ASSERT_EQ(orvGetPINInfo(&ctx, 8, &missing, &extra), 0);
    }

    ORVctx ctx;
};

TEST_F(PinCacheTest, StoringFillsTheSlotOfItsTypeWithTheTime) {
    EXPECT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_SIGN_KEY, "zażółć"), 0);
    EXPECT_EQ(ctx.pins[3], "zażółć");
    EXPECT_EQ(ctx.pinStoredAt[3], 1'000'000);
    EXPECT_EQ(ctx.pinPeriodStart, 0);  // only a signing PIN starts the period
    EXPECT_EQ(present(), "00010");
    testNow += 5;
    EXPECT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_SIGN, "1"), 0);
    testNow += 5;
    EXPECT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_SIGN, "2"), 0);
    EXPECT_EQ(ctx.pinPeriodStart, 1'000'005);
    EXPECT_EQ(ctx.pinStoredAt[0], 1'000'010);
    EXPECT_EQ(ctx.pins[0], "2");
    for (int bad : {0, 4, 32, 3, -1}) EXPECT_EQ(orvStorePINUtf8(&ctx, bad, "x"), EORV_API_INV_PAR) << bad;
    EXPECT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_SIGN, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvStorePINUtf8(nullptr, ORV_PIN_SIGN, "x"), EORV_API_INV_PAR);
}

TEST_F(PinCacheTest, CleaningBitsAndTheirChecks) {
    storeAll();
    EXPECT_EQ(orvCleanPIN(&ctx, 0), 0);
    EXPECT_EQ(present(), "11111");
    EXPECT_EQ(orvCleanPIN(&ctx, 4), EORV_API_INV_PAR);
    EXPECT_EQ(orvCleanPIN(&ctx, ORV_PIN_DECRYPT | ORV_PIN_JPELT), 0);
    EXPECT_EQ(present(), "10110");
    EXPECT_NE(ctx.pinPeriodStart, 0);
    EXPECT_EQ(orvCleanPIN(&ctx, ORV_PIN_SIGN), 0);
    EXPECT_EQ(ctx.pinPeriodStart, 0);
    EXPECT_EQ(ctx.pinStoredAt[0], 0);
    EXPECT_TRUE(ctx.pins[0].empty());
}

TEST_F(PinCacheTest, ExpiryByLifetimeLessTheMargin) {
    const struct {
        int minutes, margin;
        std::int64_t elapsed;
        const char *left;
    } kRows[] = {
        {0, 0, 0, "00000"},        // no lifetime: nothing is kept
        {1, 0, 60, "11111"},       // at the limit: kept
        {1, 0, 61, "00000"},       // past it
        {1, 10, 50, "11111"},
        {1, 10, 51, "00000"},
        {10, 0, 599, "11111"},
    };
    for (const auto &row : kRows) {
        ctx.clearPinCache();
        testNow = 1'000'000;
        options(row.minutes, row.margin, 86400);
        storeAll();
        testNow += row.elapsed;
        ctx.expirePins();
        EXPECT_EQ(present(), row.left) << row.minutes << " " << row.margin << " " << row.elapsed;
    }
    // Slots age by their own storage time.
    ctx.clearPinCache();
    testNow = 1'000'000;
    options(1, 0, 86400);
    ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_SIGN, "old"), 0);
    testNow += 30;
    ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_DECRYPT, "new"), 0);
    testNow += 31;
    query();
    EXPECT_EQ(present(), "01000");
}

TEST_F(PinCacheTest, RemoteAccountsExpireByTheirPinPeriod) {
    ctx.keyManager.signTokenIsZVera = true;
    options(1, 100, 1000);
    ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_SIGN, "a"), 0);
    testNow += 500;
    ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_JPELT, "b"), 0);
    testNow += 400;  // 900 = period less margin: kept, though past the one-minute lifetime
    ctx.expirePins();
    EXPECT_EQ(present(), "10001");
    testNow += 1;
    ctx.expirePins();
    EXPECT_EQ(present(), "00000");
    EXPECT_EQ(ctx.pinPeriodStart, 0);
    ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_SIGN, "c"), 0);
    EXPECT_EQ(ctx.pinPeriodStart, testNow);  // a new period
}

TEST_F(PinCacheTest, KeepUntilQuerySkipsOneExpiryPass) {
    options(0, 0, 86400);
    storeAll();
    ctx.pinKeepUntilQuery = 1;
    std::string pin;
    bool external = true;
    EXPECT_EQ(ctx.getPIN(ORV_PIN_SIGN, pin, &external, false), 0);
    EXPECT_EQ(pin, "pin1");
    EXPECT_FALSE(external);
    EXPECT_EQ(present(), "11111");  // not consumed while kept
    query();
    EXPECT_EQ(present(), "11111");
    EXPECT_EQ(ctx.pinKeepUntilQuery, 0);
    query();
    EXPECT_EQ(present(), "00000");
}

TEST_F(PinCacheTest, GetPinConsumesWithoutLifetimeUnlessPeeked) {
    options(0, 0, 86400);
    storeAll();
    std::string pin;
    bool external = false;
    EXPECT_EQ(ctx.getPIN(ORV_PIN_DECRYPT, pin, &external, true), 0);
    EXPECT_EQ(pin, "pin2");
    EXPECT_EQ(ctx.getPIN(ORV_PIN_DECRYPT, pin, &external, false), 0);
    EXPECT_EQ(ctx.getPIN(ORV_PIN_DECRYPT, pin, &external, false), kPinNotCached);
    options(5, 0, 86400);
    EXPECT_EQ(ctx.getPIN(ORV_PIN_ROOTS, pin, &external, false), 0);
    EXPECT_EQ(ctx.getPIN(ORV_PIN_ROOTS, pin, &external, false), 0);
    EXPECT_EQ(pin, "pin8");
    EXPECT_THROW(ctx.getPIN(4, pin, &external, false), std::exception);
}

TEST_F(PinCacheTest, ExternalPinOfTheProfile) {
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS11)), 0);
    std::int32_t on = 1;
    ASSERT_EQ(ctx.cfgManager.currentProfile()->setAttr(ORVPROFILE_ATTR_EXTERN_SPIN, &on, sizeof on), 0);
    std::string pin = "kept";
    bool external = false;
    EXPECT_EQ(ctx.getPIN(ORV_PIN_SIGN_KEY, pin, &external, false), 0);
    EXPECT_TRUE(external);
    EXPECT_EQ(ctx.getPIN(ORV_PIN_DECRYPT, pin, &external, false), kPinNotCached);
    EXPECT_FALSE(external);
    ASSERT_EQ(ctx.cfgManager.currentProfile()->setAttr(ORVPROFILE_ATTR_AUTO_EXTERN_PINS, &on, sizeof on), 0);
    EXPECT_EQ(ctx.getPIN(ORV_PIN_SIGN, pin, &external, false), kPinNotCached);
    EXPECT_FALSE(external);
}

TEST_F(PinCacheTest, ClonesKeepPinsAndTheirTimes) {
    options(1, 0, 86400);
    storeAll();
    testNow += 20;
    ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_ROOTS, "later"), 0);
    ctx.pinKeepUntilQuery = 1;
    ORVctx *copy = nullptr;
    ASSERT_EQ(ctx.clone(&copy), 0);
    std::unique_ptr<ORVctx> owned(copy);
    for (int slot = 0; slot < kPinSlots; ++slot) {
        EXPECT_EQ(copy->pins[slot], ctx.pins[slot]);
        EXPECT_EQ(copy->pinStoredAt[slot], ctx.pinStoredAt[slot]);
        EXPECT_EQ(copy->pinPresent[slot], 1);
    }
    EXPECT_EQ(copy->pinPeriodStart, ctx.pinPeriodStart);
    EXPECT_EQ(copy->pinKeepUntilQuery, 1);
    EXPECT_EQ(orvCheckCtx(copy), 0);
    EXPECT_EQ(copy->cfgManager.engineContext(), copy);
    testNow += 45;  // 65 s after the first PINs, 45 s after the roots PIN
    ctx.expirePins();
    copy->expirePins();
    EXPECT_EQ(present(), "00100");
    EXPECT_EQ(copy->pinPresent[2], 1);
    EXPECT_EQ(copy->pinPresent[0], 0);
}

TEST(PinInfo, MissingPinsOfAProfileAndChecks) {
    ORVctx ctx;
    int missing = -1, extra = -1;
    EXPECT_EQ(orvGetPINInfo(&ctx, 2, &missing, &extra), EORV_API_NOT_INITED);  // no profile
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
    ctx.keyManager.setContext(&ctx);
    ctx.cfgManager.setOption(ORVOPT_REMEMBER_PIN_TIME, 10, true);
    for (int bad : {0, 1, 3, 32}) EXPECT_EQ(orvGetPINInfo(&ctx, bad, &missing, &extra), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetPINInfo(&ctx, 2, nullptr, &extra), EORV_API_INV_PAR);
    EXPECT_EQ(orvGetPINInfo(&ctx, 2, &missing, nullptr), EORV_API_INV_PAR);
    ASSERT_EQ(orvGetPINInfo(&ctx, 2, &missing, &extra), 0);
    EXPECT_EQ(missing, ORV_PIN_SIGN);
    EXPECT_EQ(extra, 1);
    ASSERT_EQ(orvStorePINUtf8(&ctx, ORV_PIN_SIGN, "1234"), 0);
    ASSERT_EQ(orvGetPINInfo(&ctx, 2, &missing, &extra), 0);
    EXPECT_EQ(missing, 0);
    ASSERT_EQ(orvGetPINInfo(&ctx, 16, &missing, &extra), 0);
    EXPECT_EQ(missing, ORV_PIN_JPELT);
}

TEST(PinInfo, APkcs11ProfileRecordsThatTheLibraryTakesNoPinOnTheReader) {
    ORVctx ctx;
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS11)), 0);
    ctx.keyManager.setContext(&ctx);
    OrvProfile *profile = ctx.cfgManager.currentProfile();
    const std::int32_t on = 1;
    ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_EXTERN_SPIN, &on, sizeof on), 0);
    int missing = 0, extra = 0;
    ASSERT_EQ(orvGetPINInfo(&ctx, 2, &missing, &extra), 0);
    std::int32_t value = -1;
    unsigned length = sizeof value;
    profile->getAttr(ORVPROFILE_ATTR_EXTERN_SPIN, &value, &length);
    EXPECT_EQ(value, 0);
    length = sizeof value;
    profile->getAttr(ORVPROFILE_ATTR_EXTERN_DPIN, &value, &length);
    EXPECT_EQ(value, 0);
}

}  // namespace
