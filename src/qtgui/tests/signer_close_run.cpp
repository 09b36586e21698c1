// orvalis_signer started for one file, as `orvalis_signer umowa.doc` (or
// with -c or -d) would start it, on a virtual X display (run under
// xvfb-run), with a timestamp server that takes the run's query and holds
// its answer: the user starts the signing window's run, the countersignature
// wizard's or the verification wizard's archive form, and while it waits for
// the server closes the window. The process must end within two seconds of
// the close, with the folder and the file as they were before the run; the
// task left behind must not hold it for the server.
//
// The window is named by the first argument: "sign" (the default),
// "countersign" or "archive".

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/messages/signatureverifier.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalisabstractactionwizard.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/heldrelay.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/wizardtest.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kExitLimit = std::chrono::seconds(2);

// Stopped before the process ends, which runs no destructor.
std::unique_ptr<HeldRelay> server;

[[noreturn]] void endWith(int status, const char *text)
{
    server.reset();
    std::printf("%s\n", text);
    std::fflush(nullptr);
    std::_Exit(status);
}

// One step of the user's: true once done (a click is made later, so that
// the run it starts does not hold the steps).
using Step = std::function<bool()>;

Step click(std::function<QPushButton *()> button)
{
    return [button] {
        QPushButton *target = button();
        if (!target)
            endWith(1, "a button to press is not there");
        QTimer::singleShot(0, target, &QPushButton::click);
        return true;
    };
}

Step pageReached(int page)
{
    return [page] {
        auto *wizard = qobject_cast<OrvalisSignatureGui *>(qApp)->actionWizard;
        return wizard && wizard->currentIndex() == page;
    };
}

QtGuiSignDialogButtonBox *windowButtons()
{
    auto *app = qobject_cast<OrvalisSignatureGui *>(qApp);
    QWidget *window = app->actionWizard ? static_cast<QWidget *>(app->actionWizard) : app->actionDialog;
    return window ? window->findChild<QtGuiSignDialogButtonBox *>("buttonBox") : nullptr;
}

QPushButton *nextButton()
{
    QtGuiSignDialogButtonBox *box = windowButtons();
    return box ? box->nextButton : nullptr;
}

QPushButton *verifyButton()
{
    QtGuiSignDialogButtonBox *box = windowButtons();
    return box ? box->verifyButton : nullptr;
}

// A window of the table: its switch, and the user's steps up to the start
// of the run (the last step starts it).
struct Window {
    std::string name;
    const char *option;
    std::vector<Step> steps;
};

std::vector<Window> windows()
{
    return {
        {"sign", nullptr, {click(nextButton)}},
        {"countersign", "-c", {click(verifyButton), pageReached(1), click(verifyButton)}},
        {"archive", "-d", {click(verifyButton), pageReached(1), click(nextButton), pageReached(2), click(nextButton)}},
    };
}

std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The revocation data from now on, after the signatures, so that they
// verify fully and the archive form is offered; the forms take the verdict
// at the signing time as it is.
void acceptTheSignatures(signingsetup::SigningSetup &setup)
{
    setup.trustPki();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    verifypki::VerifyPki &pki = signingsetup::pki();
    const orvalis::test::Bytes rootCrl = pki.crl(pki.root, -1), caCrl = pki.crl(pki.ca, -1);
    for (ORVctx *core : {guiCtx().coreCtx, guiCtx().baseCtx}) {
        if (!core)
            continue;
        pki.installCrl(*core, rootCrl);
        pki.installCrl(*core, caCrl);
        orvSetOption(core, ORVOPT_STRICT_FOR_FORMS, 0);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string chosen = argc > 1 ? argv[1] : "sign";
    Window window;
    for (Window &known : windows())
        if (known.name == chosen)
            window = known;
    if (window.steps.empty())
        endWith(2, "no such window");

    orvalis::test::TempDir documents;
    const bool signs = !window.option;
    const fs::path doc = documents.file(signs ? "umowa.doc" : "umowa.txt.sig");
    std::string program = "orvalis_signer", option = window.option ? window.option : "", first = doc.string();
    std::vector<char *> arguments{program.data()};
    if (!signs)
        arguments.push_back(option.data());
    arguments.push_back(first.data());
    arguments.push_back(nullptr);
    int count = int(arguments.size()) - 1;
    OrvalisSignatureGui app(count, arguments.data());
    // The action of the command line; the set-up's own signing changes it.
    const int action = guiCtx().currentAction;
    if (!OnXDisplay())
        return 1;
    if (signingsetup::skipProgram())
        return 0;
    const std::string authority = signingsetup::pki().tsaServers().front().url;
    server = std::make_unique<HeldRelay>(HeldRelay::portOf(authority), HeldRelay::Start::Passing);
    signingsetup::Options options;
    options.timestampServer = true;  // the settings ask for a signature timestamp
    options.timestampUrl = server->urlFor(authority);
    signingsetup::SigningSetup setup(options);
    setup.startFreshRun();
    if (signs) {
        std::ofstream(doc, std::ios::binary) << "Umowa do podpisu.\n";
    } else {
        // With a signature timestamp, so that the archive form is offered;
        // countersignatures with one too, the signer's certificate unchecked.
        fs::copy_file(wizardtest::signedFile(setup, "umowa.txt", "Umowa.\n", false, 5), doc);
        wizardtest::basicCountersignaturesUnchecked(setup);
        setup.registry().userSetting("Timestamp", 5);
    }
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && !qobject_cast<QtGuiProgressDialog *>(dialog))
            signingsetup::answerSigningWindow(*dialog);
    });
    answers.start(50);

    // Before the run, and as the application quits, before the process ends.
    std::set<std::string> namesBefore;
    orvalis::test::Bytes fileBefore;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        if (const std::set<std::string> names = namesIn(documents.path()); names != namesBefore) {
            for (const std::string &name : names)
                std::printf("%s %s\n", namesBefore.count(name) ? "kept:" : "new:", name.c_str());
            endWith(1, "the folder is not as it was before the run");
        }
        if (orvalis::test::readFileBytes(doc) != fileBefore)
            endWith(1, "the file was written");
        std::error_code ignored;
        fs::remove_all(documents.path(), ignored);
    });
    guiCtx().currentAction = action;
    // What the program's main does once the application object is there.
    endProcessOnAbandonedCall(0);
    if (!app.run())
        endWith(1, "no window opened");
    if (!signs)
        acceptTheSignatures(setup);
    QWidget *shown = app.actionWizard ? static_cast<QWidget *>(app.actionWizard) : app.actionDialog;
    if (!shown)
        endWith(1, "the window did not open");

    std::size_t next = 0;
    int askedBefore = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (next + 1 == window.steps.size()) {
            namesBefore = namesIn(documents.path());
            fileBefore = orvalis::test::readFileBytes(doc);
            askedBefore = server->connections();
            server->hold();
        }
        if (next < window.steps.size()) {
            if (window.steps[next]())
                ++next;
            return;
        }
        if (server->connections() == askedBefore)
            return;
        steps.stop();
        std::printf("closing the %s window while its run waits for the timestamp server\n", window.name.c_str());
        std::fflush(nullptr);
        std::thread([] {
            std::this_thread::sleep_for(kExitLimit);
            endWith(1, "the process outlived its window by two seconds");
        }).detach();
        shown->close();
    });
    steps.start(50);
    // No step may wait for ever.
    QTimer::singleShot(120000, [&] {
        if (QWidget *modal = QApplication::activeModalWidget())
            std::printf("open: %s\n", qPrintable(modal->objectName()));
        if (app.actionWizard)
            std::printf("page: %d\n", app.actionWizard->currentIndex());
        std::printf("step: %zu\n", next);
        endWith(1, "the run never asked the timestamp server");
    });
    app.exec();
    endWith(1, "the application returned with the run still waiting");
}
