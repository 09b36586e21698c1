// Shows the PIN dialog for each kind of secret and the action window in
// real windows (run under xvfb-run) and keeps a screenshot of each in
// SCREENSHOT_DIR for review; fails when a window cannot be shown or grabbed.

#include <QApplication>
#include <QLineEdit>

#include "src/engine/orvprofile.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalisabstractactiondialog.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pindialog.h"
#include "testsupport/qt/screenshot.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    bool ok = true;
    struct Kind {
        int kind;
        bool pinWording;
        const char *name;
    };
    const Kind kinds[] = {{1, true, "pin-signing"},       {1, false, "pin-signing-password"},
                          {2, false, "pin-decryption"},   {8, false, "pin-trusted-list-store"},
                          {16, true, "pin-additional"},   {32, true, "pin-card-pin1"},
                          {64, false, "pin-seal"}};
    for (const Kind &kind : kinds) {
        PinDialog dialog(kind.kind, nullptr, kind.pinWording, "Orvalis Signature");
        dialog.findChild<QLineEdit *>("passwordLineEdit")->setText("1234");
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, kind.name);
    }
    {
        guiCtx().currentAction = 0;
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        guiCtx().profile = createProfile(ORVPROFILE_PKCS11).release();
        OrvalisAbstractActionDialog window;
        window.initializeView();
        window.setActionTitle("Podpisywanie dokumentów");
        window.setFilesGroupTitle("Wybrane pliki");
        window.addFiles({"/tmp/umowa.pdf", "/tmp/faktura.xml"});
        window.move(20, 20);
        ok &= KeepScreenshot(window, SCREENSHOT_DIR, "action-window");
    }
    return ok ? 0 : 1;
}
