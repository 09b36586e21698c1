// Shows the progress window, the output folder chooser, the button box,
// both output questions and the signing window (before and after a run, in
// its seal and XML modes) in real windows (run under xvfb-run), keeping a
// screenshot of each in SCREENSHOT_DIR; fails when one cannot be shown.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>

#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/qtgui/dialogsign.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/overwriteextquestiondialog.h"
#include "src/qtgui/qtguioutputfolderwidget.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/renamefiledialog.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/screenshot.h"

namespace {

QString q(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Answers the questions of a run: a PDF is signed in place, the PIN typed.
void answerModals(QTimer &timer)
{
    // Modal dialogs run their own nested event loop, which blocks the caller but still delivers
    // timer events. Polling by timer therefore reaches a dialog opened deep inside a run.
    QObject::connect(&timer, &QTimer::timeout, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Printed before the dialog is answered, so that the log keeps the text of a message that
        // is gone a moment later.
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            std::printf("message: %s\n", qPrintable(box->text()));
        signingsetup::answerSigningWindow(*dialog);
    });
    timer.start(50);
}

// Starts the run by clicking the window's next button, then takes the title of the file group as
// the sign of completion. Returns false when the title has not become `doneTitle` within 60
// seconds. The caller must have a timer from answerModals() running, or a question of the run
// would stay open.
bool runTo(DialogSign &window, const QString &doneTitle)
{
    window.findChild<QtGuiSignDialogButtonBox *>()->nextButton->click();
    auto *group = window.findChild<QGroupBox *>("selectedFilesGroupBox");
    QElapsedTimer clock;
    clock.start();
    // Events are processed in slices of at most 20 ms, so the run, its repaints and the answering
    // timer advance while the title and the clock are checked between slices.
    while (group->title() != doneTitle && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return group->title() == doneTitle;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    // Collected with &=, which still evaluates its right side when `ok` is already false: one
    // failed picture fails the program but does not stop the later ones.
    bool ok = true;
    {
        QtGuiProgressDialog progress;
        progress.setActionLabel(QObject::tr("Podpisywanie:"));
        ProgressBarEvent at;
        at.setValue(66);
        at.setText("/home/jan/Dokumenty/umowa najmu.pdf");
        progress.selectProgress(at);
        progress.move(20, 20);
        ok &= KeepScreenshot(progress, SCREENSHOT_DIR, "progress-window");
        progress.close();  // mid-run: the cancelling notice
        ok &= KeepScreenshot(progress, SCREENSHOT_DIR, "progress-window-cancelling");
        progress.hide();
    }
    {
        OverwriteExtQuestionDialog question{QFileInfo("/home/jan/Dokumenty/umowa.pdf.sig")};
        question.move(20, 20);
        ok &= KeepScreenshot(question, SCREENSHOT_DIR, "overwrite-question");
        question.hide();
        RenameFileDialog rename;
        rename.setCurrentFileName("/home/jan/Dokumenty/umowa.pdf.sig");
        rename.setNewFileName("/home/jan/Dokumenty/umowa.pdf.sig");
        rename.move(20, 20);
        ok &= KeepScreenshot(rename, SCREENSHOT_DIR, "rename-question");
    }

    signingsetup::Options options;
    options.timestampServer = true;
    signingsetup::SigningSetup setup(options);
    OrvGuiCtx &ctx = setup.context();
    if (!ctx.coreCtx)
        return 1;
    setup.trustPki();
    // A plain PAdES signature for PDF files: no placement window.
    ctx.guiConfig->putSignatureMapping({true, QStringLiteral("*.PDF"), 3, 3});
    // The flag exists in the stored configuration and in the running context, so both are cleared.
    ctx.guiConfig->GuiAddGraphSign = false;
    ctx.addGraphSign = false;
    {
        QDialog holder;
        holder.setWindowTitle("Orvalis Signature");
        // The holder lives on the stack and owns the layout and both widgets through Qt
        // parenthood; they go when the block ends.
        auto *layout = new QVBoxLayout(&holder);
        // The action and the folder settings are in place before the chooser is created and
        // initialised, so it can take them up.
        ctx.currentAction = 0;
        ctx.guiConfig->useProtFilesOutDirectory = true;
        ctx.guiConfig->ProtFilesOutDirectory = "/home/jan/Podpisane";
        auto *chooser = new QtGuiOutputFolderWidget(&holder);
        chooser->initialize();
        layout->addWidget(chooser);
        auto *buttons = new QtGuiSignDialogButtonBox(&holder);
        buttons->showInitialState();
        layout->addWidget(buttons);
        holder.move(20, 20);
        ok &= KeepScreenshot(holder, SCREENSHOT_DIR, "output-folder-and-buttons");
        // The configuration outlives this block. Left on, the setting would send the output of the
        // signing run below to a made-up folder.
        ctx.guiConfig->useProtFilesOutDirectory = false;
    }

    // Started after the still pictures and alive until main() returns, so it serves each signing
    // window below.
    QTimer answers;
    answerModals(answers);
    {
        const auto pdf = setup.write("umowa.pdf", pdftest::pagesDocument(1));
        const auto doc = setup.write("aneks.doc", "Aneks do umowy.\n");
        DialogSign window(nullptr, -1, false);
        window.addFiles({q(pdf), q(doc)});
        window.move(20, 20);
        ok &= KeepScreenshot(window, SCREENSHOT_DIR, "signing-window");
        // The same window is pictured before and after the run. If the run times out, the second
        // picture is still taken and shows how far it got.
        ok &= runTo(window, QString::fromUtf8("Zakończono operację podpisywania"));
        ok &= KeepScreenshot(window, SCREENSHOT_DIR, "signing-window-results");
    }
    {
        const auto invoice = setup.write("faktura.txt", "Faktura.\n");
        // The third argument is true only here, for the seal picture. The window is shown but
        // never run.
        DialogSign window(nullptr, -1, true);
        window.addFiles({q(invoice)});
        window.move(20, 20);
        ok &= KeepScreenshot(window, SCREENSHOT_DIR, "seal-window");
    }
    {
        // Set before the window is constructed and reset afterwards, because the context is shared
        // by the whole program.
        ctx.xmlDocumentsMode = true;
        const auto xml = setup.write("deklaracja.xml", "<deklaracja/>");
        DialogSign window(nullptr, -1, false);
        window.addFiles({q(xml)});
        window.move(20, 20);
        ok &= KeepScreenshot(window, SCREENSHOT_DIR, "signing-window-xml");
        ctx.xmlDocumentsMode = false;
    }
    return ok ? 0 : 1;
}
