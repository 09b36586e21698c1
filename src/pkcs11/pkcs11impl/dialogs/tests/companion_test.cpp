// The front loading the companion library: the dialogs through the module's
// calls, without and within a Qt host.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "src/pkcs11/pkcs11impl/cfg/cfgmanager.h"
#include "src/pkcs11/pkcs11impl/dialogs/cfgdialoghost.h"
#include "src/pkcs11/pkcs11impl/dialogs/p11dialogs.h"
#include "src/pkcs11/pkcs11impl/dialogs/tests/refusedprompt.h"
#include "testsupport/no_window_environment.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

void Click(QWidget *dialog, const char *id)
{
    auto *button = dialog->findChild<QAbstractButton *>(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void TypePinAndPressOk(QWidget *dialog)
{
    auto *edit = dialog->findChild<QLineEdit *>("1016");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "1234");
    Click(dialog, "1");
}

void UseCompanion()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    P11DialogsSetLibraryPath(COMPANION_LIBRARY);
}

// Runs when the companion makes its own application.
void DriveFirstPrompt()
{
    WhenModalShown(TypePinAndPressOk);
}

// Qt is loaded here, so the companion is loaded too and asks itself: where
// the platform Qt would pick cannot start it makes no application (Qt would
// end the process) and the prompt answers as without a display.
TEST(CompanionDialogs, NoApplicationWhereQtsPlatformCannotStart)
{
    using orvalis::test::NoWindowEnvironment;
    P11DialogsSetLibraryPath(COMPANION_LIBRARY);
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    for (const NoWindowEnvironment::Kind kind : NoWindowEnvironment::kKinds) {
        SCOPED_TRACE(NoWindowEnvironment::name(kind));
        const NoWindowEnvironment environment(kind);
        ExpectPromptRefused();
        EXPECT_EQ(P11DialogsLastError(), "no display for the dialogs");
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}

TEST(CompanionDialogs, MakesItsOwnApplicationInAHostWithoutQt)
{
    UseCompanion();
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    qAddPreRoutine(DriveFirstPrompt);
    CK_BYTE buffer[100];
    std::memset(buffer, 0x55, sizeof buffer);
    CK_ULONG length = sizeof buffer;
    EXPECT_EQ(P11PinPrompt(nullptr, buffer, &length), kPinPromptEntered) << P11DialogsLastError();
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(buffer, "1234", 4), 0);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);

    // No event loop serves that application between dialogs: a prompt from
    // another thread is refused at once, never left waiting.
    CK_RV rv = 0;
    std::memset(buffer, 0x55, sizeof buffer);
    std::thread other([&] { rv = P11PinPrompt(nullptr, buffer, &length); });
    other.join();
    EXPECT_EQ(rv, CKR_FUNCTION_CANCELED);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(P11DialogsLastError(), "the dialogs run on the thread that showed the first one");
}

TEST(CompanionDialogs, CancelLeavesTheBufferZero)
{
    UseCompanion();
    EnsureTestApplication();
    CK_BYTE buffer[100];
    std::memset(buffer, 0xAA, sizeof buffer);
    CK_ULONG length = sizeof buffer;
    WhenModalShown([](QWidget *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>("1016"), "98765");
        Click(dialog, "2");
    });
    P11PinRequest request;
    request.warning = "Niepoprawny PIN!!";
    EXPECT_EQ(P11PinPrompt(&request, buffer, &length), CKR_FUNCTION_CANCELED);
    EXPECT_EQ(length, sizeof buffer);
    for (CK_BYTE b : buffer)
        ASSERT_EQ(b, 0);
}

TEST(CompanionDialogs, PromptFromAnotherThreadRunsOnTheGuiThread)
{
    UseCompanion();
    EnsureTestApplication();
    WhenModalShown([](QWidget *dialog) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        TypePinAndPressOk(dialog);
    });
    CK_BYTE buffer[10] = {};
    CK_ULONG length = sizeof buffer;
    CK_RV rv = 0;
    QEventLoop loop;
    std::thread caller([&] {
        rv = P11PinPrompt(nullptr, buffer, &length);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    caller.join();
    EXPECT_EQ(rv, kPinPromptEntered);
    EXPECT_EQ(length, 4u);
}

TEST(CompanionDialogs, OptionsDialogStoresIntoTheModulesConfiguration)
{
    UseCompanion();
    EnsureTestApplication();
    orvalis::test::TempDir dir;
    const std::string file = dir.file("quenzelp11-x64.conf").string();
    std::ofstream(file) << "PKCS15MaxTokenCount = 4\n";
    CfgManager config;
    config.AddOption("EnableLogging", nullptr, kCfgTypeBool, true);
    config.AddOption("HideUnsupportedSlots", nullptr, kCfgTypeBool, true);
    config.AddOption("PKCS15MaxTokenCount", nullptr, kCfgTypeInt, true);
    ASSERT_NE(config.AddSource(kCfgSourceIniFile, file.c_str()), nullptr);
    ASSERT_TRUE(config.Read()) << config.GetErrorText();
    int configured = 0;
    bool hidden = false;
    CfgDialogHooks hooks;
    hooks.configure = [&configured] { ++configured; };
    hooks.setHideUnsupportedSlots = [&hidden](bool hide) { hidden = hide; };
    CfgDialogHost host(config, hooks);
    P11DialogsSetHost(&host);

    WhenModalShown([](QWidget *dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit *>("1006")->text(), QString("4"));
        dialog->findChild<QCheckBox *>("1057")->click();
        Click(dialog, "1");
    });
    EXPECT_EQ(RunConfiguration(), 1) << P11DialogsLastError();
    EXPECT_EQ(configured, 1);
    EXPECT_TRUE(hidden);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_NE(text.str().find("HideUnsupportedSlots"), std::string::npos) << text.str();

    WhenModalShown([](QWidget *dialog) { Click(dialog, "2"); });
    EXPECT_EQ(KALVEX_PKCS11_ConfigureLibrary(nullptr), 2);
    EXPECT_EQ(configured, 1);
    P11DialogsSetHost(nullptr);
}

}  // namespace
