#pragma once

// The fixture of the token tests over the softhsm2 token: a private
// registry, Pkcs11Utils unloaded after each test.

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <filesystem>

#include "src/engine/tests/p11token.h"
#include "src/qtgui/pkcs11utils.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace tokentesting {

class Pkcs11UtilsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureTestApplication();
        orvalis::test::token();
    }
    void SetUp() override {
        if (!orvalis::test::token().ready) GTEST_SKIP() << orvalis::test::token().why;
        ::setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1);
    }
    void TearDown() override {
        utils().unloadDevice();
        utils().slotIndex = 0;
        ::unsetenv("ORVALIS_REGISTRY_ROOT");
    }
    static Pkcs11Utils &utils() { return Pkcs11Utils::instance(); }

    orvalis::test::TempDir registry_, modules_;
    const QString softHsm_ = QString::fromLatin1(orvalis::test::kSoftHsmModule);
};

}  // namespace tokentesting
