#pragma once

// Shared by the settings dialog's tests: the process's GUI context loaded on
// a key-file profile of a private registry, every box shown answered.

#include <gtest/gtest.h>

#include <QDialog>

#include <functional>
#include <memory>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pintimer.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/qt/qttestapp.h"

class SettingsTest : public testing::Test {
protected:
    struct TestApplication {
        TestApplication() { EnsureTestApplication(); }
    };

    void SetUp() override
    {
        registry = std::make_unique<SignerRegistry>();
        registry->settings("Karta", false);
        registry->profile("Karta");
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        ASSERT_TRUE(guiCtx().load()) << answerer.texts();
        ASSERT_EQ(guiCtx().coreCtx, nullptr);
    }
    void TearDown() override
    {
        guiCtx().deinit(false);
        delete guiCtx().pinTimer;
        guiCtx().pinTimer = nullptr;
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        registry.reset();
    }

    // A running PIN timer of the GUI context, as a signature keeping the PIN leaves it.
    PinTimer &runningPinTimer()
    {
        if (!guiCtx().pinTimer)
            guiCtx().pinTimer = new PinTimer;
        guiCtx().pinTimer->start(10000);
        return *guiCtx().pinTimer;
    }

    GuiConfig &config() { return *guiCtx().guiConfig; }

    TestApplication application;
    // Dialogs (not message boxes) shown modally go to `onDialog`; rejected without one.
    std::function<void(QDialog &)> onDialog;
    ModalAnswerer answerer{[this](QDialog &dialog) {
        if (onDialog)
            onDialog(dialog);
        else
            dialog.reject();
    }};
    std::unique_ptr<SignerRegistry> registry;
};
