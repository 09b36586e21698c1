/*
 * Follows a context from orvInitEx through authentication and cloning to orvDeinit, and checks the
 * result codes and the state left in the context on the way. The fixture points the registry root
 * and the runtime directory at a fresh folder before a test creates its contexts, because
 * initialisation already reads settings there. Ownership runs through the tests: a profile belongs
 * to orvInitEx once it is passed in, and a clone is released separately from its source. Null,
 * foreign and uninitialised contexts have to be told apart by their result codes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/misc/charset.h"
#include "testsupport/tempdir.h"

namespace {

// The profile's lock lives in a folder of the test's own.
class LifeCycleTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    }
    orvalis::test::TempDir root;
};

// A memory profile on a memory database.
std::unique_ptr<OrvProfile> memoryProfile() {
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
    profile->dbConfig->setParam("dbtype", "w pamieci");
    profile->dbConfig->setParam("dbname", "lifecycle");
    return profile;
}

TEST_F(LifeCycleTest, MemoryProfileThroughInitAuthenticateCloneAndDeinit) {
    ORVctx *ctx = nullptr;
    ASSERT_EQ(orvInitEx(&ctx, memoryProfile().release()), ORV_OK);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(orvCheckCtx(ctx), 0);
    EXPECT_EQ(ctx->initialised, 1);
    EXPECT_EQ(ctx->authenticated, 0);
    EXPECT_EQ(ctx->keyUsage, 5u);
    EXPECT_EQ(ctx->cfgManager.engineContext(), ctx);
    EXPECT_EQ(ctx->keyManager.context(), ctx);

    // A second argument of 1 is refused, and the refusal must leave the context unauthenticated.
    EXPECT_EQ(orvAuthenticateEx(ctx, 1), EORV_NOT_IMPL);
    EXPECT_EQ(ctx->authenticated, 0);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    EXPECT_EQ(ctx->authenticated, 1);
    EXPECT_EQ(std::string(orvReportText(ctx)),
              "<?xml version=\"1.0\"?><RaportInicjowaniaPakietu></RaportInicjowaniaPakietu>");
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);  // again, after new PINs for instance

    // The PIN and the random generator are set before cloning, so the checks on the clone show
    // that it took over the PIN and can give random bytes without a seed call of its own.
    ASSERT_EQ(orvStorePINUtf8(ctx, ORV_PIN_SIGN, "1234"), 0);
    ASSERT_EQ(orvRbgInit(ctx, "seed", 4), 0);
    ORVctx *clone = nullptr;
    EXPECT_EQ(orvCloneCtx(ctx, nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvCloneCtx(nullptr, &clone), EORV_API_INV_PAR);
    ASSERT_EQ(orvCloneCtx(ctx, &clone), ORV_OK);
    ASSERT_NE(clone, ctx);
    EXPECT_EQ(clone->authenticated, 1);
    EXPECT_EQ(clone->pins[0], "1234");
    EXPECT_EQ(clone->cfgManager.getDevType(), KDEV_MEMORY);
    // The clone needs a profile object of its own, because ctx is released below while the clone
    // is still used.
    EXPECT_NE(clone->cfgManager.currentProfile(), ctx->cfgManager.currentProfile());
    std::vector<std::uint8_t> bytes(16);
    EXPECT_EQ(orvRbgFill(clone, bytes.data(), 16), 0);

    EXPECT_EQ(orvLogoutDevice(ctx), 25);  // the key manager's answer: no token session
    EXPECT_EQ(orvLogoutDevice(nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(orvDeinit(ctx), ORV_OK);
    EXPECT_EQ(orvAuthenticateEx(clone, 0), ORV_OK);  // the clone lives on its own
    EXPECT_EQ(orvDeinit(clone), ORV_OK);
}

TEST_F(LifeCycleTest, InitFreesTheProfileOnEveryFailure) {
    // The sanitizer build reports the profile of any path that leaks it.
    EXPECT_EQ(orvInitEx(nullptr, createProfile(ORVPROFILE_MEMORY).release()), EORV_API_INV_PAR);
    ORVctx *ctx = nullptr;
    EXPECT_EQ(orvInitEx(&ctx, nullptr), EORV_API_INV_PAR);
    // A failed call leaves the caller's pointer null, so there is nothing to pass to orvDeinit.
    EXPECT_EQ(ctx, nullptr);
    // A PKCS#11 profile without a library that loads.
    EXPECT_EQ(orvInitEx(&ctx, createProfile(ORVPROFILE_PKCS11).release()), EORV_PKCS_NOT_INIT);
    EXPECT_EQ(ctx, nullptr);
    // A key-file profile is set up without reading its file.
    ASSERT_EQ(orvInitEx(&ctx, createProfile(ORVPROFILE_PKCS12).release()), ORV_OK);
    EXPECT_EQ(orvDeinit(ctx), ORV_OK);
}

TEST_F(LifeCycleTest, NetworkTimeoutFromTheUserThenTheMachineKey) {
    using orvalis::platform::RegistryHive;
    using orvalis::platform::RegistryKey;
    // The timeout is settled when a context is initialised, so each registry change is observed
    // through a new one. The clone must carry the same value, with a network manager bound to
    // itself and not to its source.
    const auto timeoutOfNewContext = [] {
        ORVctx *ctx = nullptr;
        EXPECT_EQ(orvInitEx(&ctx, createProfile(ORVPROFILE_MEMORY).release()), ORV_OK);
        ORVctx *clone = nullptr;
        EXPECT_EQ(orvCloneCtx(ctx, &clone), ORV_OK);
        const std::int32_t timeout = ctx->netManager.timeoutMs;
        EXPECT_EQ(clone->netManager.timeoutMs, timeout);
        EXPECT_EQ(clone->netManager.context(), clone);
        orvDeinit(clone);
        orvDeinit(ctx);
        return timeout;
    };
    // The registry folder is still empty here, so this is the built-in default.
    EXPECT_EQ(timeoutOfNewContext(), 45000);
    RegistryKey machine, user;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", machine), 0);
    ASSERT_EQ(machine.setValue("nettimeout", orvalis::platform::registryDword(9)), 0);
    // The registry holds seconds and the context milliseconds: 9 becomes 9000.
    EXPECT_EQ(timeoutOfNewContext(), 9000);
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", user), 0);
    ASSERT_EQ(user.setValue("nettimeout", orvalis::platform::registryDword(7)), 0);
    // Both keys now hold a value, 7 for the user and 9 for the machine, and the user's wins.
    EXPECT_EQ(timeoutOfNewContext(), 7000);
    ASSERT_EQ(user.setValue("nettimeout", orvalis::platform::registryDword(0)), 0);  // 0 keeps the default
    // The machine key still holds 9, yet the result is not 9000: a user value that is present but
    // unusable leads to the default, not to the machine key.
    EXPECT_EQ(timeoutOfNewContext(), 45000);
    // Multiplied by 1000 in 32 bits this value would wrap around to -1000, so it has to be turned
    // down before it is converted.
    ASSERT_EQ(user.setValue("nettimeout", orvalis::platform::registryDword(0xFFFFFFFFu)), 0);  // too large
    EXPECT_EQ(timeoutOfNewContext(), 45000);
}

TEST_F(LifeCycleTest, ContextChecksOfTheLifeCycle) {
    EXPECT_EQ(orvAuthenticateEx(nullptr, 0), EORV_API_INV_PAR);
    EXPECT_EQ(orvDeinit(nullptr), EORV_API_INV_PAR);
    alignas(ORVctx) char foreign[sizeof(ORVctx)] = {};
    EXPECT_EQ(orvAuthenticateEx(reinterpret_cast<ORVctx *>(foreign), 0), EORV_API_INV_CTX);
    EXPECT_EQ(orvDeinit(reinterpret_cast<ORVctx *>(foreign)), EORV_API_INV_CTX);
    ORVctx *clone = nullptr;
    EXPECT_EQ(orvCloneCtx(reinterpret_cast<ORVctx *>(foreign), &clone), EORV_API_INV_CTX);
    // This is a real context, unlike the foreign block, so it passes the context check and fails
    // on the missing initialisation, with a code of its own.
    ORVctx fresh;  // constructed, never initialised
    EXPECT_EQ(orvAuthenticateEx(&fresh, 0), EORV_API_NOT_INITED);

    // Returns 0 when nothing is thrown. An exception of another type is not caught here and fails
    // the test.
    const auto thrownCode = [](ORVctx *context) {
        try {
            ORVctx::resetCallStateOrThrow(context);
        } catch (const OrvApiException &e) {
            return e.code;
        }
        return 0;
    };
    EXPECT_EQ(thrownCode(nullptr), EORV_API_INV_PAR);
    EXPECT_EQ(thrownCode(reinterpret_cast<ORVctx *>(foreign)), EORV_API_INV_CTX);
    // Leaves a report text and a warning behind, so that the reset has something to clear; 4 is
    // the length of the text.
    orvAddTextToReport(&fresh, "<A/>", 4);
    fresh.warnings = WARN_CRT_UN;
    EXPECT_EQ(thrownCode(&fresh), 0);
    EXPECT_EQ(fresh.warnings, 0u);
    EXPECT_STREQ(orvReportText(&fresh), "");
}

}  // namespace

namespace {

// A new context binds no manager; orvInitEx does, after taking the
// character set from the environment.
TEST_F(LifeCycleTest, ConstructionBindsNothingAndInitSetsTheCharacterSet) {
    ORVctx bare;
    EXPECT_EQ(bare.cfgManager.engineContext(), nullptr);
    EXPECT_EQ(bare.keyManager.context(), nullptr);
    EXPECT_EQ(bare.certManager.context(), nullptr);
    EXPECT_EQ(bare.revManager.context(), nullptr);

    const char *saved = std::getenv("LANG");
    // The value is copied because setenv may invalidate the pointer that getenv returned. After
    // the loop, saved only tells whether LANG was set at all, which decides between restoring and
    // unsetting it.
    const std::string lang = saved ? saved : "";
    // currentCharset takes no context, so the setting is shared by the whole process, and the
    // second round must replace what the first one left.
    for (const auto &[locale, charset] : {std::pair{"pl_PL.ISO8859-2", CHARSET_LATIN2}, {"pl_PL.UTF-8", CHARSET_UTF8}}) {
        ::setenv("LANG", locale, 1);
        ORVctx *ctx = nullptr;
        ASSERT_EQ(orvInitEx(&ctx, memoryProfile().release()), ORV_OK);
        EXPECT_EQ(currentCharset(), charset) << locale;
        EXPECT_EQ(ctx->certManager.context(), ctx);
        EXPECT_EQ(ctx->revManager.context(), ctx);
        EXPECT_EQ(orvDeinit(ctx), 0);
    }
    if (saved) {
        ::setenv("LANG", lang.c_str(), 1);
    } else {
        ::unsetenv("LANG");
    }
}

}  // namespace
