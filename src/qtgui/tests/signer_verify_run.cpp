// orvalis_signer started without arguments on a virtual X display (run under
// xvfb-run), used as a user would: the main window's verify button opens the
// verification wizard, a file signed by `openssl cms` is verified, the PDF
// report of its result is saved through the file dialog, the wizard is
// closed (the main window comes back) and the main window's close button
// ends the program with exit code 0.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "src/api/tests/verifypki.h"
#include "src/qtgui/menucustombutton.h"
#include "src/qtgui/orvalismaindialog.h"
#include "src/qtgui/orvalismaingbox.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/pdfraportgenerator.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/wizardtest.h"
#include "testsupport/qt/filedialog.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

int main(int, char **)
{
    std::string program = "orvalis_signer";
    char *arguments[] = {program.data(), nullptr};
    int count = 1;
    OrvalisSignatureGui app(count, arguments);
    if (!OnXDisplay())
        return 1;
    if (signingsetup::skipProgram())
        return 0;
    signingsetup::SigningSetup setup;
    verifypki::VerifyPki &pki = signingsetup::pki();
    const std::string document = "Umowa do weryfikacji.\n";
    const fs::path signature = setup.folder() / "umowa.txt.p7m";
    orvalis::test::writeFile(signature, pki.sign(pki.ec, orvalis::test::Bytes(document.begin(), document.end()),
                                                 verifypki::kAttached));
    const fs::path report = setup.folder() / "raport.pdf";

    // The PIN is typed, the report's name given in the file dialog, boxes
    // closed with their text printed.
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&report] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || qobject_cast<QtGuiProgressDialog *>(dialog))
            return;
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            std::printf("message: %s\n", qPrintable(box->text()));
            box->accept();
        } else if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            chooseFileInDialog(*files, QString::fromStdString(report.string()));
        } else if (auto *line = dialog->findChild<QLineEdit *>("passwordLineEdit")) {
            line->setText(signingsetup::kTokenPin);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    answers.start(50);

    if (!app.run()) {
        std::printf("no window opened\n");
        return 1;
    }
    setup.trustPki();
    auto *mainWindow = qobject_cast<OrvalisMainDialog *>(app.mainDialog);
    if (!mainWindow) {
        std::printf("the main window did not open\n");
        return 1;
    }
    bool ok = KeepScreenshot(*mainWindow, SCREENSHOT_DIR, "signer-main-window");
    mainWindow->findChild<MenuCustomButton *>("VerifySignatureButton")->click();
    auto *wizard = qobject_cast<OrvalisAbstractActionWizard *>(app.actionWizard);
    if (!wizard) {
        std::printf("the verification wizard did not open\n");
        return 1;
    }
    QCoreApplication::processEvents();
    // The main window stays hidden while the wizard is open.
    std::printf("main window hidden: %d\n", !mainWindow->isVisible());
    ok &= !mainWindow->isVisible();
    wizard->addFiles({QString::fromStdString(signature.string())});
    if (!wizardtest::clickUntilPage(*wizard, wizardtest::buttons(*wizard)->verifyButton, 1)) {
        std::printf("the verification did not reach its results\n");
        return 1;
    }
    ok &= KeepScreenshot(*wizard, SCREENSHOT_DIR, "signer-verified-from-the-button");
    QtGuiSelectedFilesTreeWidget *results = wizardtest::list(*wizard, 1);
    ok &= results->topLevelItemCount() == 1;
    if (results->topLevelItemCount() == 1) {
        results->topLevelItem(0)->setSelected(true);
        results->onCreatePdfRaportAction(PdfRaportGenerator::SignatureReport);
    }
    const auto text = orvalis::test::runCommand({"pdftotext", report.string(), "-"});
    std::printf("report: %d\n%s\n", text.exitCode, text.out.c_str());
    // (pdftotext gives the "fi" ligature as one character.)
    ok &= text.exitCode == 0 && text.out.find("Raport z wery") != std::string::npos &&
          text.out.find("Podpis poprawnie zwery") != std::string::npos;

    wizard->close();
    QCoreApplication::processEvents();
    const bool back = mainWindow->isVisible() && app.actionWizard == nullptr;
    std::printf("main window back: %d\n", back);
    ok &= back;
    QTimer::singleShot(0, [mainWindow] { mainWindow->form()->closeButton->click(); });
    const int code = app.exec();
    std::printf("exit code %d, checks %s\n", code, ok ? "passed" : "failed");
    return ok && code == 0 ? 0 : 1;
}
