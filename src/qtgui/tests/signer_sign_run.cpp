// orvalis_signer started for two files, as `orvalis_signer a.pdf b.doc`
// would start it, on a virtual X display (run under xvfb-run): the
// application object opens the signing window with both files, the user
// starts, allows the PDF to be signed in place and types the token's PIN,
// and each file gets its result line. The outputs are checked with pdfsig
// and `openssl cms -verify` once the sign operation is in the program;
// until then each file must get the "not there" line and no output.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/api/tests/verifypki.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/qtgui/dialogsign.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

int main(int, char **)
{
    orvalis::test::TempDir documents;
    const fs::path pdf = documents.file("a.pdf");
    const fs::path doc = documents.file("b.doc");
    std::ofstream(pdf, std::ios::binary) << pdftest::pagesDocument(1);
    std::ofstream(doc, std::ios::binary) << "Umowa do podpisu.\n";
    std::string program = "orvalis_signer", first = pdf.string(), second = doc.string();
    char *arguments[] = {program.data(), first.data(), second.data(), nullptr};
    int count = 3;
    OrvalisSignatureGui app(count, arguments);
    if (!OnXDisplay())
        return 1;
    if (signingsetup::skipProgram())
        return 0;
    signingsetup::Options options;
    options.timestampServer = true;  // the settings ask for a signature timestamp
    signingsetup::SigningSetup setup(options);
    setup.startFreshRun();
    OrvGuiCtx &ctx = setup.context();

    int pinWindows = 0;
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&pinWindows] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            std::printf("message: %s\n", qPrintable(box->text()));
        if (signingsetup::answerSigningWindow(*dialog) == signingsetup::Answered::Pin)
            ++pinWindows;
    });
    answers.start(50);

    if (!app.run()) {
        std::printf("no window opened\n");
        return 1;
    }
    auto *window = qobject_cast<DialogSign *>(app.actionDialog);
    if (!window) {
        std::printf("the signing window did not open\n");
        return 1;
    }
    // PDF files get a plain PAdES signature (no placement window).
    ctx.guiConfig->putSignatureMapping({true, QStringLiteral("*.PDF"), 3, 3});
    auto *list = window->findChild<QTreeWidget *>("selectedFilesTreeWidget");
    bool ok = list->topLevelItemCount() == 2;
    ok &= KeepScreenshot(*window, SCREENSHOT_DIR, "signer-two-files");

    window->findChild<QtGuiSignDialogButtonBox *>()->nextButton->click();
    auto *group = window->findChild<QGroupBox *>("selectedFilesGroupBox");
    const QString done = QString::fromUtf8("Zakończono operację podpisywania");
    QElapsedTimer clock;
    clock.start();
    while (group->title() != done && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ok &= KeepScreenshot(*window, SCREENSHOT_DIR, "signer-two-files-signed");
    if (group->title() != done) {
        std::printf("the run did not end\n");
        return 1;
    }
    std::printf("PIN windows: %d\n", pinWindows);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem *file = list->topLevelItem(row);
        const QString line = file->childCount() ? file->child(0)->text(0) : QString();
        std::printf("%s: %s\n", qPrintable(file->text(0)), qPrintable(line));
        ok &= line.startsWith(QString::fromUtf8("Podpis został zapisany w pliku: \n"));
    }
    ok &= pinWindows <= 1;
    ok &= orvalis::test::runCommand({"pdfsig", pdf.string()}).exitCode == 0;
    // A detached signature finds its document beside it.
    fs::current_path(documents.path());
    int signatures = 0;
    for (const auto &entry : fs::directory_iterator(documents.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("b.doc.", 0) != 0)
            continue;
        ++signatures;
        const bool cms = entry.path().extension() == ".sig" || entry.path().extension() == ".p7m";
        const auto check = cms ? orvalis::test::runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER",
                                                             "-in", name, "-content", doc.string(), "-CAfile",
                                                             signingsetup::chainFile().string(), "-purpose", "any",
                                                             "-out", documents.file("content").string()})
                               : orvalis::test::runCommand(
                                     {"xmlsec1", "--verify", "--enabled-reference-uris", "empty,same-doc,local,remote",
                                      "--id-attr:Id", "http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                                      "--trusted-pem", signingsetup::pki().root.certPem.string(),
                                      "--untrusted-pem", signingsetup::pki().ca.certPem.string(), name});
        std::printf("%s: %s check %d %s\n", name.c_str(), cms ? "openssl cms" : "xmlsec1", check.exitCode,
                    check.err.c_str());
        ok &= check.exitCode == 0;
    }
    ok &= signatures == 1;
    window->close();
    QCoreApplication::processEvents();
    return ok ? 0 : 1;
}
