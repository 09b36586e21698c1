// Shows the change-token-PIN window (an IDPrime card with its two tokens and
// a certificate) and the change-PIN dialog in both modes in real windows
// (run under xvfb-run), keeping a screenshot of each in SCREENSHOT_DIR.

#include "scriptedpkcs11.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <fstream>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/changepindialog.h"
#include "src/qtgui/changetokenpinwindow.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tokentreeview.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

// Exits with 0 when there is no display or the signing setup asks to be skipped, and with 1 when a
// picture was not kept or a dialog could not be prepared.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 0;
    if (signingsetup::skipProgram())
        return 0;
    signingsetup::SigningSetup setup;
    orvalis::test::TempDir folder;
    orvalis::test::ScriptedPkcs11 script(folder.path());
    orvalis::test::ScriptedSlot card;
    card.id = 1;
    card.description = "Gemalto IDBridge CT30 00 00";
    card.label = "Jan Kowalski";
    card.manufacturer = "Gemalto";
    card.serial = "5E1A7B3C90D1";
    // The second slot starts as a copy, so both share serial and manufacturer and differ in id,
    // description and label.
    orvalis::test::ScriptedSlot signature = card;
    signature.id = 2;
    signature.description += " (Digital Signature Pin)";
    // Gives "Jan Kowalski (Digital", the label the unblock dialog asks for further down; the two
    // must stay equal.
    signature.label += " (Digital";
    script.slotList = {card, signature};
    const std::filesystem::path der = folder.file("signer.der");
    {
        const auto &bytes = signingsetup::signer().der;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the script refers to it.
        std::ofstream(der, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    script.objects = {{2, true, der, "Podpis kwalifikowany", "01", false}};
    script.write();
    const std::string library = script.moduleAs("libIDPrimePKCS11.so");
    // The window finds the module through this profile list, while the dialogs below get the same
    // path in their token description.
    orvSetProfileAttr(setup.context().profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, library.c_str(),
                      static_cast<int>(library.size()));
    // No box is expected; one would be printed and closed.
    signingsetup::BoxCloser closer;

    bool ok = true;
    {
        ChangeTokenPinWindow window(nullptr);
        auto *tree = window.findChild<TokenTreeView *>("treeView");
        QElapsedTimer clock;
        clock.start();
        // The model may be missing or empty at first, so events are processed in slices of up to
        // 50 ms until a row appears. After 20 seconds the program goes on with whatever the tree
        // shows.
        while ((!tree->model() || tree->model()->rowCount() == 0) && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
        // The &= operator does not short-circuit, so a failed picture does not stop the later ones
        // from being taken.
        ok &= KeepScreenshot(window, SCREENSHOT_DIR, "change-token-pin-window");
        window.close();
    }
    // Pkcs11Utils is one shared instance, so what it may still hold from the window is dropped
    // before the dialogs start.
    Pkcs11Utils::instance().unloadDevice();
    // std::tuple deduces const char * for the literals, whatever their length, so both entries
    // have the one type that a braced list needs.
    for (const auto &[mode, label, name] :
         {std::tuple{int(ChangePinDialog::ChangeMode), "Jan Kowalski", "change-pin-dialog-change"},
          std::tuple{int(ChangePinDialog::UnblockMode), "Jan Kowalski (Digital", "change-pin-dialog-unblock"}}) {
        ChangePinDialog dialog(nullptr);
        TokenDescription token;
        token.label = label;
        token.libraryPath = QString::fromStdString(library);
        if (!dialog.runPinOperation(mode, token)) {
            std::printf("%s: not prepared\n", name);
            ok = false;
            // The other mode still gets its picture, but the exit code stays 1.
            continue;
        }
        dialog.findChild<QLineEdit *>("newCodeLineEdit")->setText("12 34");
        // Only the unblock picture shows the dialog after a click on its details button.
        if (mode == ChangePinDialog::UnblockMode)
            dialog.findChild<QToolButton *>("detailsButton")->click();
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, name);
    }
    return ok ? 0 : 1;
}
