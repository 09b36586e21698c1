#pragma once

// The card tests' fixture: our module (CARD_MODULE) loaded over an IAS-ECC
// card model in vpcd's first reader behind a real pcscd, and the card's
// token "Karta IAS".

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include <QString>

#include "card_models.h"
#include "libsmartcard/tests/pcscd_fixture.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/tests/pin_test_support.h"
#include "src/TokenDesk/token.h"

using pintest::FindPresentToken;

class CardTokenTest : public cardtest::PcscdTest {
protected:
    void SetUp() override
    {
        // The PC/SC client library stays loaded, as in a program linked with it.
        static void *const pcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);
        (void)pcscLibrary;
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ::setenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x1600", 1);
        ASSERT_NE(insertCard(card.model), nullptr);
        reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
        const std::u16string path = QString(modulePath).toStdU16String();
        ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK) << device.GetLastRv();
        token = FindPresentToken(module, QStringLiteral("Karta IAS"));
        ASSERT_NE(token, nullptr) << "no token of the card";
    }
    void TearDown() override
    {
        ::unsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
        // The test's reader lets its context go before the module, which
        // unloads the PC/SC library binding they share.
        reader.reset();
        device.Reload(nullptr);
        cardtest::PcscdTest::TearDown();
    }

    // The module loaded (a shim in front of ours sets it before SetUp).
    const char *modulePath = CARD_MODULE;
    cardmodels::IasWithApplication card;
    std::unique_ptr<SCReader> reader;
    tokendesk::P11Device device;
    ModuleItem module;
    Token *token = nullptr;
};
