#pragma once

// The process's GUI context as the settings dialog finds it: a private
// registry with one key-file profile "Karta", the settings and profile
// loaded, the engine context made. Released with the fixture.

#include <gtest/gtest.h>

#include <string>

#include "src/base/api/orvapi.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/contextrelease.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/qt/qttestapp.h"

class SettingsPageContext {
public:
    static constexpr const char *kProfile = "Karta";

    SettingsPageContext()
    {
        EnsureTestApplication();
        registry.settings(kProfile, false);
        registry.profile(kProfile);
        start();
    }
    ~SettingsPageContext() { stop(); }
    SettingsPageContext(const SettingsPageContext &) = delete;
    SettingsPageContext &operator=(const SettingsPageContext &) = delete;

    // The engine context and profile made again from the registry, as after
    // the settings dialog closed.
    void restart()
    {
        stop();
        start();
    }

    // The profile as the registry holds it now; released by the caller
    // (orvDeleteObject).
    OrvProfile *storedProfile() const { return orvReadProfile(0, OrvGuiCtx::kProfileRegistryKey, kProfile); }

    OrvGuiCtx &context() const { return guiCtx(); }

    SignerRegistry registry;

private:
    void start()
    {
        OrvGuiCtx &ctx = guiCtx();
        ASSERT_TRUE(ctx.load());
        ASSERT_TRUE(ctx.readProfile(true));
        ASSERT_TRUE(ctx.initCore());
    }
    void stop()
    {
        releaseEngines(guiCtx());
    }
};
