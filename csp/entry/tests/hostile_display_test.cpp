// The provider's dialogs on X servers that pass the display check and then
// fail Qt's connection: each dialog is shown, or the call gets the answer of
// a process without a display (NTE_SILENT_CONTEXT), and the calling process
// lives on (no SIGABRT, no SIGPIPE). Each caller runs in a child process.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <string>

#include "csp/dialogs/tests/pin_entry.h"
#include "csp/entry/tests/keyset_fixture.h"
#include "testsupport/hostile_display.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using namespace orvalis::platform;
using namespace orvalis::test;

// The answer to the dialog a caller expects, given when the companion makes
// its application.
void (*g_answer)(QWidget *) = nullptr;

void AnswerWhenShown()
{
    WhenModalShown(g_answer);
}

class HostileDisplayTest : public keysettest::KeysetTest {
protected:
    // A caller on `display`, its answer once the dialog is shown, its call:
    // `call` returns the thread's last error after a failed call, 0 after a
    // success.
    int callerOn(const std::string &display, void (*answer)(QWidget *), const std::function<DWORD()> &call,
                 DWORD shownError)
    {
        ::setenv("DISPLAY", display.c_str(), 1);
        g_answer = answer;
        qAddPreRoutine(AnswerWhenShown);
        const DWORD error = call();
        if (error == shownError)
            return kDialogShown;
        return error == static_cast<DWORD>(NTE_SILENT_CONTEXT) ? kNoWindowAnswer : kOtherAnswer;
    }

    // Each case's callers of `call`.
    void forEachDisplay(void (*answer)(QWidget *), const std::function<DWORD()> &call, DWORD shownError)
    {
        for (const DisplayCase &displayCase : kDisplayCases) {
            SCOPED_TRACE(displayCase.what);
            const CaseDisplay display(displayCase);
            if (!display.started())
                GTEST_SKIP() << display.why();
            EXPECT_TRUE(callersEndedAsAllowed(
                displayCase, [&] { return callerOn(display.display(), answer, call, shownError); }));
        }
    }
};

// The login dialog of a key that needs the PIN, through the dispatcher:
// cancelled where it is shown.
TEST_F(HostileDisplayTest, LoginDialogIsShownOrRefused)
{
    const std::string container = keysettest::cardList("keyset").at(0);
    forEachDisplay([](QWidget *dialog) { cspdialogstest::typeAndPress(dialog, "", "2"); },
                   [&]() -> DWORD {
                       HCRYPTPROV prov = 0;
                       if (!CryptAcquireContextA(&prov, container.c_str(), csptest::kProvider, PROV_RSA_FULL, 0))
                           return GetLastError();
                       HCRYPTKEY key = 0;
                       const DWORD error = CryptGetUserKey(prov, AT_SIGNATURE, &key) ? 0 : GetLastError();
                       CryptReleaseContext(prov, 0);
                       return error;
                   },
                   SCARD_W_CANCELLED_BY_USER);
}

// The question before the default container's keys go: answered No where
// it is shown, and the keys stay either way.
TEST_F(HostileDisplayTest, DefaultContainerQuestionIsShownOrRefused)
{
    const std::string container = keysettest::cardList("keyset").at(0);
    const auto keys = keysettest::objectIds("keyset", "privkey");
    forEachDisplay(
        [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click(); },
        [&]() -> DWORD {
            cachePin("keyset");
            HCRYPTPROV prov = 0;
            return acquire(&prov, container.c_str(), CRYPT_DELETEKEYSET, nullptr) ? 0 : GetLastError();
        },
        SCARD_W_CANCELLED_BY_USER);
    EXPECT_EQ(keysettest::objectIds("keyset", "privkey"), keys);
}

}  // namespace
