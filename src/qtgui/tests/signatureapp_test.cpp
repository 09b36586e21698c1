// The application object, built once for the program as main() builds it.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLocale>
#include <QPointer>

#include <cstdlib>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"

namespace {

OrvalisSignatureGui &application()
{
    return *static_cast<OrvalisSignatureGui *>(QCoreApplication::instance());
}

TEST(SignatureApp, TheCommandLineGivesActionAndFiles)
{
    EXPECT_EQ(guiCtx().currentAction, ActionVerify);
    // Native separators are "/" here: a backslash is part of a file name.
    EXPECT_EQ(application().files, (QStringList{"dir\\a.xades", "b c/d.pdf"}));
}

TEST(SignatureApp, LanguageSwitchIsStoredAtOnce)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    application().setLanguage(QStringLiteral("uk"));
    EXPECT_EQ(QLocale().language(), QLocale::Ukrainian);
    EXPECT_EQ(GuiConfig::readLanguage(), QStringLiteral("uk"));
    EXPECT_EQ(guiCtx().language(), QStringLiteral("uk"));
}

TEST(SignatureApp, AnActionWindowClosedFromTheMainWindowShowsItAgain)
{
    OrvalisSignatureGui &app = application();
    QDialog mainWindow;
    QPointer<QDialog> action = new QDialog;
    app.mainDialog = &mainWindow;
    app.actionDialog = action;
    guiCtx().xmlDocumentsMode = true;
    app.actionDialogClosed(QDialog::Accepted);
    EXPECT_EQ(app.actionDialog, nullptr);
    EXPECT_FALSE(guiCtx().xmlDocumentsMode);
    EXPECT_TRUE(mainWindow.isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(action.isNull());
    app.mainDialog = nullptr;
}

TEST(SignatureApp, ClosingSavesThePinSettingAndReleasesTheEngine)
{
    SignerRegistry registry;
    registry.settings("Karta", false);
    registry.profile("Karta");
    OrvGuiCtx &context = guiCtx();
    ModalAnswerer answerer;
    ASSERT_TRUE(context.load()) << answerer.texts();
    ASSERT_TRUE(context.initCore()) << answerer.texts();
    context.guiConfig->pinQueryType = 1;
    context.cancelAll = true;
    application().onAppClosing();
    EXPECT_EQ(context.coreCtx, nullptr);
    EXPECT_EQ(context.profile, nullptr);
    EXPECT_FALSE(context.cancelAll);
    EXPECT_EQ(registry.userSettingNumber("GuiPinQueryType"), 1);
}

}  // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char program[] = "orvalis_signer", verify[] = "-d", first[] = "dir\\a.xades", second[] = "b c/d.pdf";
    static char *arguments[] = {program, verify, first, second, nullptr};
    static int count = 4;
    OrvalisSignatureGui app(count, arguments);
    return RUN_ALL_TESTS();
}
