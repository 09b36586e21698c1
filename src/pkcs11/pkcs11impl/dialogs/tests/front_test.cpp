// The module's side of the dialogs in a process without display and
// without Qt: every call answers its failure and Qt is never loaded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "src/pkcs11/pkcs11impl/dialogs/p11dialogs.h"
#include "src/pkcs11/pkcs11impl/dialogs/tests/fakehost.h"
#include "src/pkcs11/pkcs11impl/dialogs/tests/refusedprompt.h"
#include "testsupport/no_window_environment.h"

namespace {

// Looks for the text in the list of files the kernel reports as mapped into this process, so a
// library counts as soon as it is loaded, whoever loaded it.
bool Mapped(const std::string &part)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Starts each test without display variables and checks at its end that neither Qt nor the
// companion library was loaded on the way.
class HeadlessFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            unsetenv(name);
        P11DialogsSetLibraryPath(COMPANION_LIBRARY);
        // If Qt were mapped already, the checks in TearDown would say nothing about the calls
        // under test.
        ASSERT_FALSE(Mapped("libQt5"));
    }
    void TearDown() override
    {
        // The host is a local variable of the test body and is gone by now, so the pointer to it
        // must be dropped.
        P11DialogsSetHost(nullptr);
        EXPECT_FALSE(Mapped("libQt5"));
        EXPECT_FALSE(Mapped("quenzelp11-dialogs"));
    }
};

TEST_F(HeadlessFront, PinPromptAnswersCancelWithTheBufferZeroed)
{
    CK_BYTE buffer[100];
    // A non-zero pattern, so the zeros found afterwards must come from the call.
    std::memset(buffer, 0x55, sizeof buffer);
    CK_ULONG length = sizeof buffer;
    P11PinRequest request;
    request.prompt = "Podaj PIN chroniący wykonanie podpisu";
    EXPECT_EQ(P11PinPrompt(&request, buffer, &length), CKR_FUNCTION_CANCELED);
    EXPECT_EQ(length, sizeof buffer);
    for (CK_BYTE b : buffer)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(P11DialogsLastError(), "no display for the dialogs");
}

// Where the Qt platform that would be picked cannot start (QT_QPA_PLATFORM
// or WAYLAND_DISPLAY set, nothing behind them), the answer is the one of no
// display at all, and the process lives on.
TEST_F(HeadlessFront, NoWindowWhereQtsPlatformCannotStart)
{
    using orvalis::test::NoWindowEnvironment;
    FakeDialogHost host;
    // Without a host the configuration call would stop earlier, with "the module is not
    // configured", and would not get as far as the display.
    P11DialogsSetHost(&host);
    for (const NoWindowEnvironment::Kind kind : NoWindowEnvironment::kKinds) {
        SCOPED_TRACE(NoWindowEnvironment::name(kind));
        const NoWindowEnvironment environment(kind);
        ExpectPromptRefused();
        EXPECT_EQ(P11DialogsLastError(), "no display for the dialogs");
        EXPECT_EQ(KALVEX_PKCS11_ConfigureLibrary(nullptr), -1);
        EXPECT_EQ(P11DialogsLastError(), "no display for the dialogs");
    }
    EXPECT_EQ(host.writes, 0);
}

// Bad arguments leave the buffer untouched, while a cancelled prompt zeroes it. A length of 3 is
// too short and 4 is accepted; a null request is allowed.
TEST_F(HeadlessFront, PinPromptChecksItsArguments)
{
    CK_BYTE buffer[8] = {1, 2, 3};
    CK_ULONG length = 3;
    EXPECT_EQ(P11PinPrompt(nullptr, buffer, &length), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(P11PinPrompt(nullptr, nullptr, &length), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(P11PinPrompt(nullptr, buffer, nullptr), CKR_ARGUMENTS_BAD);
    length = 4;
    EXPECT_EQ(P11PinPrompt(nullptr, buffer, &length), CKR_FUNCTION_CANCELED);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(HeadlessFront, OptionsDialogIsNotCreated)
{
    // The missing host is reported before the display is looked at, hence the different error text
    // from the one below.
    EXPECT_EQ(RunConfiguration(), -1);
    EXPECT_EQ(P11DialogsLastError(), "the module is not configured");
    FakeDialogHost host;
    P11DialogsSetHost(&host);
    EXPECT_EQ(KALVEX_PKCS11_ConfigureLibrary(nullptr), -1);
    EXPECT_EQ(P11DialogsLastError(), "no display for the dialogs");
    EXPECT_EQ(host.writes, 0);
}

TEST_F(HeadlessFront, MissingCompanionIsAFailureToo)
{
    // The offscreen platform needs no display, so the call gets as far as loading the companion,
    // whose path does not exist. The caller still gets the answer of a cancelled prompt.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    P11DialogsSetLibraryPath("/nonexistent/libquenzelp11-dialogs.so");
    ExpectPromptRefused();
    EXPECT_NE(P11DialogsLastError().find("dialog library not loaded"), std::string::npos);
    unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
