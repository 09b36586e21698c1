// The provider's dialogs library loaded as the provider loads it, offscreen:
// the signature-PIN dialog as the login dialog (prompt shown, PIN typed and
// handed back, Cancel leaving the buffer zero, a PIN too long for the
// buffer refused), the wait window and the yes/no question brought to the
// front with the provider's trace.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <cstring>
#include <fstream>
#include <string>

#include "csp/dialogs/cspdialogsabi.h"
#include "csp/dialogs/tests/pin_entry.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

using namespace csp;
using cspdialogstest::typeAndPress;

// Loads the library anew for each test and reaches the dialogs through the function table alone,
// so what is tested is the binary interface and not the C++ classes behind it.
class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL
        // keeps the library's symbols out of the global scope, so dlsym() is the way in.
        library = ::dlopen(CSP_DIALOGS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        auto entry = reinterpret_cast<const CspDialogsTable *(*)()>(::dlsym(library, kCspDialogsEntryName));
        ASSERT_NE(entry, nullptr);
        table = entry();
        ASSERT_NE(table, nullptr);
        // Checked before any function pointer is used: with another table version the members
        // could lie elsewhere.
        ASSERT_EQ(table->version, kCspDialogsAbiVersion);
        std::string why;
        ASSERT_TRUE(table->canShow(&why)) << why;
    }
    void TearDown() override {
        // gtest runs TearDown() even after a fatal failure in SetUp(), so the handle may still be
        // null here.
        if (library != nullptr) ::dlclose(library);
    }

    void *library = nullptr;
    // Handed out by the library, so not to be used once dlclose() has run.
    const CspDialogsTable *table = nullptr;
    ModalGuard guard;
};

TEST_F(CompanionTest, LoginDialogShowsThePromptAndHandsBackThePin) {
    CspPinRequest request;
    request.prompt = "Po podaniu PIN-u aplikacja uzyska dostęp do kluczy na karcie.";
    request.container = "kontener";
    request.reader = "czytnik 1";
    request.serialNumber = "0042";
    QString ask, container;
    bool noticeHidden = false;
    // pinDialog() blocks until the dialog is answered, so the answer is arranged first. The widget
    // texts are copied out here, while the dialog is still up, and compared after the call.
    WhenModalShown([&](QWidget *dialog) {
        ask = dialog->findChild<QLabel *>("1010")->text();
        noticeHidden = !dialog->findChild<QLabel *>("1011")->isVisible();
        container = dialog->findChild<QLineEdit *>("1020")->text();
        typeAndPress(dialog, "123456", "1");
    });
    char buffer[16];
    // The 0x55 fill and the length of 99 are values the call must overwrite, so untouched output
    // cannot pass for a right one.
    std::memset(buffer, 0x55, sizeof buffer);
    std::size_t length = 99;
    EXPECT_EQ(table->pinDialog(&request, buffer, sizeof buffer, &length), kCspDialogOk);
    EXPECT_EQ(ask, QString::fromUtf8(request.prompt));
    EXPECT_TRUE(noticeHidden);
    EXPECT_EQ(container, "kontener");
    EXPECT_EQ(length, 6u);
    EXPECT_STREQ(buffer, "123456");
    // Covers bytes 6 to 15: the terminator and the whole tail must be zero, not just the byte
    // after the PIN.
    for (std::size_t i = length; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0) << i;
}

TEST_F(CompanionTest, CancelAndAPinTooLongLeaveTheBufferZero) {
    CspPinRequest request;
    request.pin = "777";  // handed in: shown in the field
    // The first row types a PIN that would fit and cancels; the second presses OK with 9
    // characters for a capacity of 8. The results differ, the zeroed output is the same.
    struct Case {
        const char *typed;
        const char *button;
        std::size_t capacity;
        int result;
    } cases[] = {{"1234", "2", 16, kCspDialogCancel}, {"123456789", "1", 8, kCspDialogFailed}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QString shown;
        WhenModalShown([&](QWidget *dialog) {
            shown = dialog->findChild<QLineEdit *>("1000")->text();
            // Emptied after the handed-in PIN is noted, so that the typed text alone decides the
            // length.
            dialog->findChild<QLineEdit *>("1000")->clear();
            typeAndPress(dialog, c.typed, c.button);
        });
        char buffer[16];
        std::memset(buffer, 0x55, sizeof buffer);
        std::size_t length = 99;
        EXPECT_EQ(table->pinDialog(&request, buffer, c.capacity, &length), c.result);
        EXPECT_EQ(shown, "777");
        EXPECT_EQ(length, 0u);
        // Stops at the capacity passed in: in the second case bytes 8 to 15 were not offered to
        // the dialog and keep their fill.
        for (std::size_t i = 0; i < c.capacity; ++i) EXPECT_EQ(buffer[i], 0) << i;
    }
}

TEST_F(CompanionTest, WaitWindowAndQuestion) {
    // The provider's trace, handed over the table: both windows come to the front.
    orvalis::test::TempDir dir;
    const std::string trace = dir.file("csp.log").string();
    table->setTrace(trace.c_str(), 5);
    void *window = table->openWait("", true, 0);
    ASSERT_NE(window, nullptr);
    QWidget *wait = nullptr;
    // openWait() returns an opaque handle, so the widget itself is looked up by object name among
    // the application's top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "WaitDlg" && w->isVisible()) wait = w;
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->findChild<QLabel *>("text")->text(), QString::fromUtf8("Proszę czekać ...."));
    EXPECT_TRUE(wait->windowFlags() & Qt::WindowStaysOnTopHint);
    const QFont font = wait->findChild<QLabel *>("text")->font();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pixelSize(), 20);
    table->closeWait(window);
    // Visibility is not asked here, unlike in the search above: a window merely hidden by
    // closeWait() would fail.
    for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == "WaitDlg") << "still there";

    QString text;
    AcceptBoxWhenShown(text);
    // Accepting a question answers its default, No.
    EXPECT_EQ(table->askYesNo("Usunąć?", nullptr, true, 0), kCspDialogCancel);
    EXPECT_EQ(text, QString::fromUtf8("Usunąć?"));
    table->setTrace("", 0);
    std::ifstream in(trace);
    std::string all;
    // A line adds 1 only when it has both the window prefix and the success text. The wait window
    // and the question give one each, hence 2.
    std::size_t brought = 0;
    for (std::string line; std::getline(in, line); all += line + "\n")
        brought += line.find("[DEBUG] cspBringWindowToFront(): Window '") != std::string::npos &&
                   line.find("): Successfully brought window to front") != std::string::npos;
    EXPECT_EQ(brought, 2u) << all;
    EXPECT_NE(all.find("Window 'KALVEX CSP (x64)' (HWND "), std::string::npos) << all;
}

}  // namespace
