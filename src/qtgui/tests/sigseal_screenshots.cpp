// The signature and seal settings pages and the per-file options dialog in
// both modes (as the signing window opens it for a PDF and for a document),
// in real windows under xvfb-run, each kept as a screenshot in SCREENSHOT_DIR.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/settingssealwidget.h"
#include "src/qtgui/settingssignaturedialog.h"
#include "src/qtgui/settingssignaturewidget.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    signingsetup::SigningSetup setup;
    OrvGuiCtx &ctx = setup.context();
    if (!ctx.coreCtx)
        return 1;
    GuiConfig &config = *ctx.guiConfig;
    config.putSignatureMapping({false, QStringLiteral("*.DOCX"), 1, 2});
    config.GuiCommitmentType = 1;
    config.Timestamp = 9;
    bool ok = true;
    {
        SettingsSignatureWidget page(nullptr);
        page.init(true);
        page.resize(760, 720);
        page.move(20, 20);
        ok &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-signature-page");
        // The CAdES row with its file extension choice.
        page.selectExtensionForFile(QStringLiteral("umowa.docx"));
        ok &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-signature-page-cades-row");
    }
    {
        SettingsSealWidget page(nullptr);
        page.init(true);
        page.resize(700, 500);
        page.move(20, 20);
        ok &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-seal-page");
    }
    {
        // Signature mode as the signing window opens it for a document.
        SettingsSignatureDialog dialog(false, nullptr);
        dialog.setCommitmentVisible(true, true);
        dialog.setExtensionListVisible(false, false);
        dialog.setFormatBoxVisible(true, true);
        dialog.setFormatSectionVisible(true, true);
        dialog.selectExtensionForFile(QStringLiteral("notatka.txt"));
        dialog.setEnvelopedEnabled(false);
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, "file-options-signature");
    }
    {
        // Signature mode for a PDF: only the two PAdES buttons.
        SettingsSignatureDialog dialog(false, nullptr);
        dialog.setCommitmentVisible(true, true);
        dialog.setExtensionListVisible(false, false);
        dialog.selectExtensionForFile(QStringLiteral("umowa.pdf"));
        dialog.restrictToPades();
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, "file-options-signature-pdf");
    }
    {
        ctx.currentAction = ActionSeal;
        SettingsSignatureDialog dialog(true, nullptr);
        dialog.setExtensionListVisible(false, false);
        dialog.selectExtensionForFile(QStringLiteral("faktura.xml"));
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, "file-options-seal");
        ctx.currentAction = ActionSign;
    }
    return ok ? 0 : 1;
}
