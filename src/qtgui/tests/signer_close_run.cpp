// orvalis_signer started for one file, as `orvalis_signer umowa.doc` would
// start it, on a virtual X display (run under xvfb-run), with a timestamp
// server that accepts and never answers: the user starts, and while the
// signing waits for the server closes the window. The
// process must end within two seconds of the close, with no output beside
// the document; the signing left behind must not hold it for its network
// time-out.

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "src/qtgui/dialogsign.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/silent_listener.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kExitLimit = std::chrono::seconds(2);

[[noreturn]] void endWith(int status, const char *text)
{
    std::printf("%s\n", text);
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int, char **)
{
    orvalis::test::TempDir documents;
    const fs::path doc = documents.file("umowa.doc");
    std::ofstream(doc, std::ios::binary) << "Umowa do podpisu.\n";
    std::string program = "orvalis_signer", first = doc.string();
    char *arguments[] = {program.data(), first.data(), nullptr};
    int count = 2;
    OrvalisSignatureGui app(count, arguments);
    if (!OnXDisplay())
        return 1;
    if (signingsetup::skipProgram())
        return 0;
    orvalis::test::SilentListener silent;
    signingsetup::Options options;
    options.timestampServer = true;  // the settings ask for a signature timestamp
    options.timestampUrl = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
    signingsetup::SigningSetup setup(options);
    setup.startFreshRun();
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            signingsetup::answerSigningWindow(*dialog);
    });
    answers.start(50);

    // Seen as the application quits, before the process ends.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&documents] {
        const auto entries = std::distance(fs::directory_iterator(documents.path()), fs::directory_iterator());
        if (entries != 1)
            endWith(1, "an output was left beside the document");
        std::error_code ignored;
        fs::remove_all(documents.path(), ignored);
    });
    // What the program's main does once the application object is there.
    endProcessOnAbandonedCall(0);
    if (!app.run())
        endWith(1, "no window opened");
    auto *window = qobject_cast<DialogSign *>(app.actionDialog);
    if (!window)
        endWith(1, "the signing window did not open");
    window->findChild<QtGuiSignDialogButtonBox *>()->nextButton->click();

    QTimer::singleShot(1000, window, [window] {
        if (!window->isRunning()) {
            auto *list = window->findChild<QTreeWidget *>("selectedFilesTreeWidget");
            QTreeWidgetItem *file = list ? list->topLevelItem(0) : nullptr;
            if (file && file->childCount())
                std::printf("result: %s\n", qPrintable(file->child(0)->text(0)));
            if (QWidget *modal = QApplication::activeModalWidget())
                std::printf("open: %s\n", qPrintable(modal->objectName()));
            endWith(1, "the signing was not waiting for the timestamp server");
        }
        std::printf("closing the window while the signing waits\n");
        std::fflush(nullptr);
        std::thread([] {
            std::this_thread::sleep_for(kExitLimit);
            endWith(1, "the process outlived its window by two seconds");
        }).detach();
        window->close();
    });
    app.exec();
    endWith(1, "the application returned with the signing still waiting");
}
