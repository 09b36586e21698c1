#pragma once

// The fixtures of the GUI tests over a card in vpcd's reader of a real
// pcscd: the test application made, a card inserted and waited for; the
// token variant adds a private registry and unloads Pkcs11Utils after each
// test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "libsmartcard/tests/pcscd_fixture.h"
#include "src/qtgui/pkcs11utils.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace cardguitest {

class CardTest : public cardtest::PcscdTest {
protected:
    void SetUp() override
    {
        cardtest::PcscdTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        EnsureTestApplication();
    }
    // Inserts `card` into `slot` and waits until pcscd reports it present.
    void insertAndWait(ScSimCard &card, int slot = 0)
    {
        ASSERT_NE(insertCard(card, slot), nullptr);
        std::unique_ptr<SCReader> reader = openReader(slot);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardPresent(cardtest::kPcscdWaitMs), SC_OK);
    }
};

class CardTokenTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ::setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1);
    }
    void TearDown() override
    {
        Pkcs11Utils::instance().unloadDevice();
        ::unsetenv("ORVALIS_REGISTRY_ROOT");
        CardTest::TearDown();
    }

    orvalis::test::TempDir registry_;
};

}  // namespace cardguitest
