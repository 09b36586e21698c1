#pragma once

// The provider over our PKCS#11 module on an IAS-ECC card model behind
// pcscd: no display, the card in the first reader with a key pair made on
// it by pkcs11-tool.

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "card_models.h"
#include "csp/entry/cspapp.h"
#include "testcsp_setup.h"
#include "token_clients.h"

namespace csptest {

class CardProviderTest : public tokenclients::TokenClients {
protected:
    void SetUp() override {
        // The PC/SC client library stays loaded, as in a program linked with it.
        static void *const pcsc = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);
        (void)pcsc;
        TokenClients::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        ::setenv("KALVEX_PKCS11_PKCS15_FLAGS", "0x1600", 1);
        label = "Karta IAS";
        ASSERT_NO_FATAL_FAILURE(insertAndWait(card.model));
        ASSERT_NO_FATAL_FAILURE(generateRsa());
    }
    void TearDown() override {
        // The provider's module finalised while pcscd still runs: its PC/SC
        // contexts are released, not left to an exit without pcscd.
        csp::getPkcs11Device().unloadLibrary();
        ::unsetenv("KALVEX_PKCS11_PKCS15_FLAGS");
        TokenClients::TearDown();
    }
    void insertAndWait(ScSimCard &model) {
        ASSERT_NE(insertCard(model), nullptr);
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    }

    cardmodels::IasWithApplication card;
    TestCspSetup setup;
};

}  // namespace csptest
