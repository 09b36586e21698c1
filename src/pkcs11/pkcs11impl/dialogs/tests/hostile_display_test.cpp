// The module's PIN prompt on X servers that pass the display check and then
// fail Qt's connection: the prompt is shown, or answered as without a
// display, and the calling process lives on (no SIGABRT, no SIGPIPE).

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "src/pkcs11/pkcs11impl/dialogs/p11dialogs.h"
#include "testsupport/hostile_display.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using namespace orvalis::test;

// Runs when the companion makes its application: types the PIN and accepts.
void AnswerPrompt()
{
    WhenModalShown([](QWidget *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>("1016"), "1234");
        QTest::mouseClick(dialog->findChild<QAbstractButton *>("1"), Qt::LeftButton);
    });
}

// A caller without Qt asking for a PIN on `display`.
int PromptOn(const std::string &display)
{
    ::setenv("DISPLAY", display.c_str(), 1);
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        ::unsetenv(name);
    P11DialogsSetLibraryPath(COMPANION_LIBRARY);
    qAddPreRoutine(AnswerPrompt);
    CK_BYTE buffer[32];
    CK_ULONG length = sizeof buffer;
    const CK_RV rv = P11PinPrompt(nullptr, buffer, &length);
    if (rv == kPinPromptEntered)
        return length == 4 && std::memcmp(buffer, "1234", 4) == 0 ? kDialogShown : kOtherAnswer;
    return rv == CKR_FUNCTION_CANCELED && buffer[0] == 0 ? kNoWindowAnswer : kOtherAnswer;
}

TEST(HostileDisplay, PinPromptIsShownOrRefusedAndTheCallerLives)
{
    for (const DisplayCase &displayCase : kDisplayCases) {
        SCOPED_TRACE(displayCase.what);
        const CaseDisplay display(displayCase);
        if (!display.started())
            GTEST_SKIP() << display.why();
        EXPECT_TRUE(callersEndedAsAllowed(displayCase, [&] { return PromptOn(display.display()); }));
    }
}

}  // namespace
