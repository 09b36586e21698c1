// The activation window (before a card and with a Kalvex card's two tokens
// entered), the code dialog and the IDPrime PIN change dialog in both modes
// in real windows (run under xvfb-run), each kept in SCREENSHOT_DIR.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstdlib>

#include "scriptedpkcs11.h"
#include "src/activator/activatecarddialog.h"
#include "src/activator/activationcodedialog.h"
#include "src/activator/idprimechangepindialog.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

// Puts each dialog into a state worth seeing and lets KeepScreenshot store it in folder; every
// result is and-ed into ok, so one failed picture makes the exit code 1 while the others are still
// taken. Without an X display it leaves at once with 0. Each dialog lives in its own block, so it
// and its helpers are gone before the next one is built.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!OnXDisplay()) return 0;
    orvalis::test::TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    bool ok = true;
    {
        // The refresh at the first show asks for a code: here none is given.
        ModalAnswerer answerer;
        ActivateCardDialog window;
        ok &= KeepScreenshot(window, folder, "activator_window_empty");
        // No token has been read here, so the limits are set by hand; they come before
        // updateLengthHints, which has 4 and 8 to show.
        window.model().pinMin = 4;
        window.model().pinMax = 8;
        window.setPin2Visible(true);
        window.enableInput(true);
        window.updateLengthHints();
        for (const char *name : {"pinLineEdit", "pinConfirmLineEdit", "pinLineEdit2"})
            window.findChild<QLineEdit *>(name)->setText("1234");
        // Eight characters with a space among them, typed last, so that the live character check
        // has a PUK to complain about.
        window.findChild<QLineEdit *>("pukLineEdit")->setText("12 45678");
        ok &= KeepScreenshot(window, folder, "activator_window_entries");
        window.hide();
    }
    {
        ActivationCodeDialog dialog(nullptr);
        dialog.findChild<QPlainTextEdit *>("textEditActivationCode")->setPlainText(";V1;0A0B0C0D;KOD;...");
        ok &= KeepScreenshot(dialog, folder, "activator_code_dialog");
        dialog.hide();
    }
    {
        orvalis::test::TempDir dir;
        orvalis::test::ScriptedPkcs11 script(dir.path());
        // Two tokens with one serial number, because init turns down a card with fewer or more
        // than two.
        for (unsigned long id : {0ul, 1ul}) {
            orvalis::test::ScriptedSlot slot;
            slot.id = id;
            slot.description = "Czytnik kart 0";
            slot.label = id == 0 ? "Jan Kowalski" : "Jan Kowalski (Digital Signature)";
            slot.serial = "ID-5";
            // Without this flag init takes the user PIN as already set and returns false.
            slot.flags |= 0x00080000UL;
            script.slotList.push_back(slot);
        }
        script.write();
        IdPrimeChangePinDialog dialog;
        dialog.libraryPath = QString::fromStdString(script.moduleAs("libIDPrimePKCS11.so"));
        // The card's present codes in the order user PIN, signature PIN, signature PUK.
        ok &= dialog.init("ID-5", "1111", "222222", "33333333");
        dialog.findChild<QLineEdit *>("newPin1LineEdit")->setText("55555");
        ok &= KeepScreenshot(dialog, folder, "activator_idprime_basic");
        // Besides showing more fields, the click moves the PIN typed above to the signature PIN's
        // field.
        dialog.findChild<QCheckBox *>("advancedOptionsCheckBox")->click();
        ok &= KeepScreenshot(dialog, folder, "activator_idprime_advanced");
        dialog.hide();
        // The module works from files in dir, which goes at the end of this block, so it is
        // unloaded first.
        Pkcs11Utils::instance().unloadDevice();
    }
    std::printf("%s\n", ok ? "screenshots kept" : "a screenshot failed");
    return ok ? 0 : 1;
}
