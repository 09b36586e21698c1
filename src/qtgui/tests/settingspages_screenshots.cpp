// The user-certificate page with the tokens' certificates loaded (the
// signer's marked as default) and the output-folder page with one folder
// switched on, in real windows (run under xvfb-run), kept as screenshots in
// SCREENSHOT_DIR.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/settingsfileswidget.h"
#include "src/qtgui/settingsusercertificatewidget.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/screenshot.h"

// Exits with 0 where nothing can be shown or the setup asks to skip, and with 1 when the
// certificate list or a screenshot failed. Both pages are always tried, because `ok &=` evaluates
// its right side even after an earlier failure.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 0;
    if (signingsetup::skipProgram())
        return 0;
    verifypki::VerifyPki &pki = signingsetup::pki();
    // With this token added, the page is expected to list two top-level entries.
    signingsetup::addToken("screenshot-second", {{&pki.ec, "01"}});
    signingsetup::SigningSetup setup;
    OrvGuiCtx &ctx = setup.context();
    // No box is expected; one would be printed and closed.
    signingsetup::BoxCloser closer;

    bool ok = true;
    {
        // The default is set before the page exists, so the loaded list can mark it. The
        // identifier is raw bytes, hence the explicit length: a zero byte inside must not end the
        // string.
        auto signer = verifypki::decoded(signingsetup::signer());
        std::uint8_t *keyId = nullptr;
        int length = 0;
        if (orvGetSubjKeyId(signer.get(), &keyId, &length) == 0 && keyId) {
            ctx.guiConfig->setDefaultCertificate(std::string(reinterpret_cast<const char *>(keyId), length));
            // The string has copied the bytes, so the buffer can go.
            orvDeleteBuffer(keyId, length);
        }
        SettingsUserCertificateWidget page(nullptr);
        page.form()->loadButton->click();
        CertificateTreeWidget *tree = page.form()->certificateTreeWidget;
        if (tree->topLevelItemCount() != 2) {
            std::printf("certificates listed: %d\n", tree->topLevelItemCount());
            ok = false;
        } else {
            // Puts the tree in a fixed state for the picture: only the first entry open, and
            // selected.
            tree->collapseAll();
            tree->topLevelItem(0)->setExpanded(true);
            tree->setCurrentItem(tree->topLevelItem(0));
        }
        ok &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-user-certificates");
    }
    {
        // All three switches are set before the page is made, so exactly one folder shows as on.
        ctx.guiConfig->useProtFilesOutDirectory = true;
        ctx.guiConfig->ProtFilesOutDirectory = QStringLiteral("/home/jan/Dokumenty/Podpisane");
        ctx.guiConfig->useSealFilesOutDirectory = false;
        ctx.guiConfig->useUnprotFilesOutDirectory = false;
        SettingsFilesWidget page(nullptr);
        ok &= KeepScreenshot(page, SCREENSHOT_DIR, "settings-output-folders");
    }
    return ok ? 0 : 1;
}
