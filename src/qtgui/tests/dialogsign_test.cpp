// The signing window on a softhsm2 token: the checks when the user starts,
// a run listing each output or error, Cancel, the seal and XML modes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidgetItem>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/qtgui/dialogsign.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/settingsformatgroup.h"
#include "src/qtgui/settingssignaturedialog.h"
#include "src/qtgui/settingssignaturewidget.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/filelistwindow.h"
#include "src/qtgui/tests/heldrelay.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/waitwatch.h"
#include "src/qtgui/xmldocumentcheck.h"
#include "src/qtgui/xmldocumenttypecombobox.h"
#include "src/qtgui/xmlsignatureconfigstore.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/silent_listener.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;

QString q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// The window as the program opens it for files of the command line.
struct Window : FileListWindow<DialogSign> {
    explicit Window(bool seal, const QStringList &files = {}) : FileListWindow(files, nullptr, -1, seal) {}
};

const QString kSignedTitle = QString::fromUtf8("Zakończono operację podpisywania");
const QString kSealedTitle = QString::fromUtf8("Zakończono operację pieczętowania");

class SigningWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        makeSetup();
    }
    // The token profile, the PKI trusted, plain PAdES for PDF files; the
    // timestamp server at `timestampUrl` in place of the PKI's.
    void makeSetup(const std::string &timestampUrl = {})
    {
        setup.reset();
        signingsetup::Options options;
        options.timestampServer = true;  // the settings ask for a signature timestamp
        options.timestampUrl = timestampUrl;
        setup = std::make_unique<SigningSetup>(options);
        setup->trustPki();
        OrvGuiCtx &ctx = setup->context();
        ctx.guiConfig->GuiAddGraphSign = false;
        ctx.guiConfig->GuiAddGraphSeal = false;
        ctx.addGraphSign = false;
        ctx.addGraphSeal = false;
        // PDF files get a plain PAdES signature: the visible one needs its
        // placement window.
        ctx.guiConfig->putSignatureMapping({true, QStringLiteral("*.PDF"), 3, 3});
        ctx.guiConfig->putJPeltMapping({true, QStringLiteral("*.PDF"), 3, 3});
    }
    void TearDown() override
    {
        setup.reset();
        guiCtx().xmlDocumentsMode = false;
    }
    OrvGuiCtx &ctx() { return setup->context(); }
    std::unique_ptr<SigningSetup> setup;
};

// At the window's default size every toolbar action shows, help included
// (none behind the toolbar's extension button).
TEST_F(SigningWindow, EveryToolbarActionShowsAtTheDefaultSize)
{
    for (const bool seal : {false, true}) {
        Window window(seal, {});
        window.dialog.show();
        QCoreApplication::processEvents();
        OVToolBar *bar = window.toolbar();
        ASSERT_NE(bar->toolAction(7), nullptr);
        for (QAction *action : bar->actions())
            if (!action->isSeparator() && action->isVisible())
                EXPECT_TRUE(bar->widgetForAction(action)->isVisible())
                    << action->text().toStdString() << " at " << window.dialog.width();
    }
}

TEST_F(SigningWindow, SignsTheListedFilesAndListsEachOutput)
{
    const fs::path a = setup->write("a.pdf", pdftest::pagesDocument(1));
    const fs::path b = setup->write("b.doc", "Umowa do podpisu.\n");
    const fs::path empty = setup->write("pusty.doc", "");
    // A fresh window: the module check comes before the authentication.
    ctx().authenticated = false;
    QStringList asked;
    ModalAnswerer answerer([&asked](QDialog &dialog) {
        asked << dialog.objectName();
        signingsetup::answerSigningWindow(dialog);
    });
    Window window(false, {q(a), q(b), q(empty)});
    EXPECT_EQ(ctx().currentAction, ActionSign);
    EXPECT_EQ(window.actionTitle(), "Podpis elektroniczny");
    EXPECT_EQ(window.dialog.windowTitle(), "Podpis elektroniczny - Orvalis Signature");
    EXPECT_EQ(window.filesTitle(), "Lista plików");
    ASSERT_EQ(window.list()->topLevelItemCount(), 3);
    EXPECT_EQ(window.list()->topLevelItem(0)->type(), 1001);
    EXPECT_EQ(window.list()->topLevelItem(0)->text(1), "PAdES");
    EXPECT_TRUE(window.buttons()->optionsButton->isVisible());

    ASSERT_TRUE(window.start(kSignedTitle)) << answerer.texts();
    // The PDF is signed in place, which is asked; the PIN at most once.
    EXPECT_EQ(asked.count("OverwriteExtQuestionDialog"), 1) << asked.join(",").toStdString();
    EXPECT_LE(asked.count("PinDialog"), 1) << asked.join(",").toStdString();
    const std::vector<QStringList> lines = window.resultLines();
    ASSERT_EQ(lines.size(), 3u);
    // An empty document is refused, with nothing written for it.
    EXPECT_TRUE(lines[2].join("\n").startsWith(QString::fromUtf8("Błąd wykonania podpisu: ")))
        << lines[2].join("|").toStdString();
    for (const auto &entry : fs::directory_iterator(setup->folder()))
        EXPECT_NE(entry.path().filename().string().rfind("pusty.doc.", 0), 0u) << entry.path();
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    for (int row = 0; row < 2; ++row)
        EXPECT_TRUE(lines[row].join("\n").startsWith(QString::fromUtf8("Podpis został zapisany w pliku: \n")))
            << lines[row].join("|").toStdString();
    EXPECT_EQ(orvalis::test::runCommand({"pdfsig", a.string()}).exitCode, 0);
    // The results view: no more adding, a report action, the close button.
    EXPECT_FALSE(window.toolbar()->toolAction(2));
    EXPECT_TRUE(window.toolbar()->toolAction(12));
    EXPECT_TRUE(window.buttons()->closeButton->isVisible());
    EXPECT_FALSE(window.buttons()->nextButton->isVisible());
    EXPECT_TRUE(window.buttons()->nextButton->isEnabled());
}

// One large file: the progress window shows the bytes the engine has read
// of it before the signature is done, not 0 % until the end.
TEST_F(SigningWindow, ASingleLargeFileMovesTheProgressWhileItIsSigned)
{
    ctx().guiConfig->putSignatureMapping({true, QStringLiteral("*.BIN"), 1, 1});
    const fs::path large = setup->folder() / "duzy.bin";
    {
        std::ofstream out(large, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 48; ++i)
            out << block;
    }
    ctx().authenticated = false;
    ModalAnswerer answerer([](QDialog &dialog) { signingsetup::answerSigningWindow(dialog); });
    Window window(false, {q(large)});
    int seen = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&seen] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QtGuiProgressDialog *>(widget); progress && progress->isVisible()) {
                const int value = progress->findChild<QProgressBar *>("progressBar")->value();
                if (value < 100)
                    seen = std::max(seen, value);
            }
    });
    sampler.start(20);
    ASSERT_TRUE(window.start(kSignedTitle)) << answerer.texts();
    sampler.stop();
    EXPECT_GT(seen, 0);
    const std::vector<QStringList> lines = window.resultLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].join("\n").startsWith(QString::fromUtf8("Podpis został zapisany w pliku: \n")))
        << lines[0].join("|").toStdString();
}

TEST_F(SigningWindow, CancelDuringARunSkipsTheRestAndNothingIsOverwrittenUnasked)
{
    const fs::path first = setup->write("1.txt", "one");
    const fs::path second = setup->write("2.txt", "two");
    const fs::path third = setup->write("3.txt", "three");
    Window window(false, {q(first), q(second), q(third)});
    // The first file's output is there already.
    QStringList outputs;
    for (const fs::path &input : {first, second, third}) {
        auto record = QSharedPointer<OVTaskParam>::create();
        record->inputPath = q(input);
        ASSERT_EQ(ctx().prepareSignTask(record), 0);
        outputs << record->outputPath;
    }
    {
        std::ofstream existing(outputs[0].toStdString());
        existing << "existing signature";
    }
    int questions = 0;
    // The overwrite question of the first file: the user presses Cancel in
    // the progress window, then leaves the existing file.
    WhenModalShown([&](QWidget *modal) {
        ++questions;
        EXPECT_EQ(modal->objectName(), "OverwriteExtQuestionDialog");
        auto *progress = qobject_cast<QtGuiProgressDialog *>(
            [] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (qobject_cast<QtGuiProgressDialog *>(top) && top->isVisible())
                        return top;
                return static_cast<QWidget *>(nullptr);
            }());
        ASSERT_TRUE(progress);
        progress->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        modal->findChild<QAbstractButton *>("buttonLeave")->click();
    });
    ASSERT_TRUE(window.start(kSignedTitle));
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(ctx().cancelAll);
    std::ifstream kept(outputs[0].toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "existing signature");
    EXPECT_FALSE(fs::exists(outputs[1].toStdString()));
    EXPECT_FALSE(fs::exists(outputs[2].toStdString()));
    for (int row = 0; row < 3; ++row) {
        QTreeWidgetItem *item = window.list()->topLevelItem(row);
        EXPECT_EQ(item->data(0, Qt::UserRole + 4).toInt(), -1) << row;
    }
}

TEST_F(SigningWindow, RefusedInputsAreListedWithoutAuthentication)
{
    // The window authenticates afresh: a PIN window would show.
    ctx().authenticated = false;
    const fs::path missing = setup->folder() / "brak.txt";
    ModalAnswerer answerer;
    Window window(false);
    // A file removed after it was listed.
    new QTreeWidgetItem(window.list(), QStringList(q(missing)), 1001);
    ASSERT_TRUE(window.start(kSignedTitle)) << answerer.texts();
    EXPECT_EQ(answerer.dialogs, 0);
    const std::vector<QStringList> lines = window.resultLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].join("\n").startsWith(QString::fromUtf8("Błąd wykonania podpisu: ")))
        << lines[0].join("|").toStdString();
    EXPECT_FALSE(fs::exists(setup->folder() / "brak.txt.xades"));
    EXPECT_TRUE(window.buttons()->nextButton->isEnabled());
}

TEST_F(SigningWindow, StartChecksEndTheActionWithTheirMessage)
{
    fs::create_directories(setup->folder() / "x");
    fs::create_directories(setup->folder() / "y");
    const fs::path one = setup->write("x/umowa.txt", "1");
    const fs::path two = setup->write("y/umowa.txt", "2");
    const fs::path output = setup->folder() / "out";
    fs::create_directories(output);

    struct Case {
        const char *what;
        QStringList files;
        bool outputFolder;
        QString message;
    };
    const Case cases[] = {
        {"empty list", {}, false, QString::fromUtf8("Nie wskazano żadnych plików do podpisania.")},
        {"one name twice into one folder", {q(one), q(two)}, true,
         QString::fromUtf8("Plik o nazwie <b>umowa.txt</b> występuje na liście kilka razy.")},
    };
    for (const Case &c : cases) {
        ModalAnswerer answerer;
        Window window(false, c.files);
        if (c.outputFolder) {
            window.dialog.findChild<QRadioButton *>("userFolderRadioButton")->setChecked(true);
            window.dialog.findChild<QLineEdit *>("selectedDirectoryLineEdit")->setText(q(output));
        }
        answerer.boxes.clear();
        window.buttons()->nextButton->click();
        ASSERT_EQ(answerer.boxes.size(), 1u) << c.what << answerer.texts();
        EXPECT_TRUE(answerer.boxes[0].text.startsWith(c.message)) << c.what << answerer.texts();
        EXPECT_EQ(window.filesTitle(), "Lista plików") << c.what;
        EXPECT_TRUE(window.buttons()->nextButton->isEnabled()) << c.what;
        EXPECT_TRUE(fs::is_empty(output)) << c.what;
    }
}

// An OCSP responder that never answers while the signer's certificate is
// checked (one second of network time-out for each of its attempts): the
// window repaints and takes its close meanwhile. Closed, it goes at once and
// the action ends without a box or an output once the check has returned;
// left open, the check ends after its time-outs and the file is signed.
TEST_F(SigningWindow, ASilentOcspResponderLeavesTheWindowClosableWhileTheCertificateIsChecked)
{
    for (const WaitEnd end : {WaitEnd::Closed, WaitEnd::Cancelled, WaitEnd::LeftOpen}) {
        const char *name = end == WaitEnd::Closed ? "closed" : end == WaitEnd::Cancelled ? "cancelled" : "left open";
        SCOPED_TRACE(name);
        // The closed window took the engine context with it.
        if (end != WaitEnd::Closed)
            makeSetup();
        // A port of its own each time: a server that timed out is skipped later.
        orvalis::test::SilentListener silent;
        setup->askOcspAt("http://127.0.0.1:" + std::to_string(silent.port()) + "/", 1000);
        const fs::path file = setup->write(std::string(name) + ".doc", "Umowa do podpisu.\n");
        ModalAnswerer answerer([](QDialog &dialog) { signingsetup::answerSigningWindow(dialog); });
        Window window(false, {q(file)});
        window.dialog.show();
        const WaitWatch watch(window.dialog, end);
        const auto started = std::chrono::steady_clock::now();
        if (end == WaitEnd::LeftOpen)
            EXPECT_TRUE(window.start(kSignedTitle, 60000)) << answerer.texts();
        else
            window.buttons()->nextButton->click();
        const auto took = std::chrono::steady_clock::now() - started;
        expectWaitedClosable(&watch, window.dialog, end, took, WaitView::CancelKept);
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        const auto files = std::distance(fs::directory_iterator(setup->folder()), fs::directory_iterator());
        if (end == WaitEnd::LeftOpen) {
            EXPECT_TRUE(window.dialog.isEnabled());
            // The signature beside the input.
            EXPECT_EQ(files, 2);
            continue;
        }
        EXPECT_EQ(window.filesTitle(), "Lista plików");
        // Nothing beside the input.
        EXPECT_EQ(files, 1);
        if (end == WaitEnd::Cancelled) {
            // The window as before the start.
            EXPECT_TRUE(window.buttons()->nextButton->isEnabled());
            EXPECT_TRUE(window.toolbar()->isEnabled());
            EXPECT_FALSE(window.dialog.findChild<QLabel *>("serviceWaitLabel")->isVisible());
        }
    }
}

// The progress window of the run under way, or null.
QtGuiProgressDialog *visibleProgressWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *shown = qobject_cast<QtGuiProgressDialog *>(top); shown && shown->isVisible())
            return shown;
    return nullptr;
}

// A timestamp server that never answers while a file is signed: Anuluj of
// the progress window, or a close of the signing window, ends the action at
// once; no box follows and no output is left, also once the signing left
// behind has returned.
TEST_F(SigningWindow, ASilentTimestampServerIsLeftBehindByACancelOrAClose)
{
    const QString kSkipped = QString::fromUtf8("Dokument pominięty na żądanie użytkownika");
    for (const bool closeIt : {false, true}) {
        SCOPED_TRACE(closeIt ? "closed" : "cancelled");
        orvalis::test::SilentListener silent;
        makeSetup("http://127.0.0.1:" + std::to_string(silent.port()) + "/");
        setup->waitForServices(4000);
        // A fresh action: the window authenticates and the PIN is typed.
        ctx().authenticated = false;
        const fs::path file = setup->write("umowa.doc", "Umowa do podpisu.\n");
        const auto files = [&] {
            return std::distance(fs::directory_iterator(setup->folder()), fs::directory_iterator());
        };
        ModalAnswerer answerer([](QDialog &dialog) { signingsetup::answerSigningWindow(dialog); });
        Window window(false, {q(file)});
        window.dialog.show();
        window.buttons()->nextButton->click();
        // Well into the server's wait.
        waitFor([] { return false; }, 1000);
        ASSERT_TRUE(window.dialog.isRunning()) << answerer.texts() << window.results().toStdString();
        QtGuiProgressDialog *progress = visibleProgressWindow();
        ASSERT_TRUE(progress);
        QAbstractButton *cancel = progress->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
        EXPECT_TRUE(cancel->isEnabled());

        const auto started = std::chrono::steady_clock::now();
        if (closeIt)
            window.dialog.close();
        else
            cancel->click();
        EXPECT_TRUE(waitFor([&] { return closeIt ? !window.dialog.isVisible() : window.filesTitle() == kSignedTitle; },
                            10000));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_FALSE(window.dialog.isRunning());
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(files(), 1);
        if (!closeIt) {
            EXPECT_TRUE(window.results().endsWith(kSkipped)) << window.results().toStdString();
        }

        EXPECT_TRUE(waitForAbandonedWork());
        waitFor([] { return false; }, 200);
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        EXPECT_EQ(files(), 1);
        if (!closeIt) {
            EXPECT_TRUE(window.results().endsWith(kSkipped)) << window.results().toStdString();
        }
    }
}

TEST_F(SigningWindow, OptionsNeedAFileAndOpenTheFileOptions)
{
    for (bool seal : {false, true}) {
        QStringList opened;
        ModalAnswerer answerer([&opened](QDialog &dialog) {
            opened << dialog.objectName();
            dialog.reject();
        });
        Window window(seal, {q(setup->write("a.txt", "a"))});
        window.list()->setCurrentItem(nullptr);
        window.buttons()->optionsButton->click();
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].title, "Nie wybrano pliku");
        EXPECT_EQ(answerer.boxes[0].text,
                  seal ? QString::fromUtf8("Wybierz plik, na rzecz którego chcesz zmienić opcje pieczęci.")
                       : QString::fromUtf8("Wybierz plik, na rzecz którego chcesz zmienić opcje podpisu."));
        window.list()->setCurrentItem(window.list()->topLevelItem(0));
        window.buttons()->optionsButton->click();
        EXPECT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(opened, QStringList{"SettingsSignatureDialog"});
    }
}

// What the options window of the selected file showed: whether it offered
// the enveloped form once the file's XML check ended, and how often the
// window answered while the check ran (with the enveloped form not offered
// yet). `closeWhileChecking` closes it as soon as it is seen checking.
struct FileOptionsSeen {
    bool offered = false;
    int ticksWhileChecking = 0;
    bool offeredWhileChecking = false;
    // From the window's first answer until it had closed.
    qint64 shownMs = 0;
};

FileOptionsSeen fileOptionsOf(Window &window, bool closeWhileChecking = false)
{
    FileOptionsSeen seen;
    QElapsedTimer shown;
    ModalAnswerer answerer([&seen, &shown, closeWhileChecking](QDialog &dialog) {
        if (!shown.isValid())
            shown.start();
        auto *enveloped = dialog.findChild<QCheckBox *>(QStringLiteral("xadesEnvelopedCheckBox"));
        if (dialog.findChild<XmlDocumentCheck *>()) {
            ++seen.ticksWhileChecking;
            seen.offeredWhileChecking = seen.offeredWhileChecking || (enveloped && enveloped->isEnabled());
            if (closeWhileChecking)
                dialog.reject();
            return;
        }
        seen.offered = enveloped && enveloped->isEnabled();
        dialog.reject();
    });
    answerer.answerWhileExamining = true;
    window.buttons()->optionsButton->click();
    EXPECT_GE(answerer.dialogs, 1);
    seen.shownMs = shown.isValid() ? shown.elapsed() : 0;
    return seen;
}

// The options window offers the enveloped form for an XML file; a FIFO or
// a device put in the listed file's place is neither waited on nor read.
TEST_F(SigningWindow, FileOptionsNeverWaitOnWhatReplacedTheFile)
{
    const fs::path listed = setup->write("dokument.xml", "<dokument><tresc>x</tresc></dokument>");
    Window window(false, {q(listed)});
    ASSERT_EQ(window.list()->topLevelItemCount(), 1);
    window.list()->setCurrentItem(window.list()->topLevelItem(0));
    EXPECT_TRUE(fileOptionsOf(window).offered);
    fs::remove(listed);
    {
        orvalis::test::FifoWatchdog fifo(listed);
        EXPECT_FALSE(fileOptionsOf(window).offered);
        EXPECT_FALSE(fifo.fired());
    }
    fs::remove(listed);
    fs::create_symlink("/dev/zero", listed);
    EXPECT_FALSE(fileOptionsOf(window).offered);
}

// An XML file of any size is read whole to tell whether it is an XML
// document, while the options window stays responsive: a well-formed one
// above 64 MiB gets the enveloped form, one whose root is never closed does
// not; a window closed during the check does not wait for it.
TEST_F(SigningWindow, LargeXmlFileIsCheckedWholeWhileTheOptionsWindowAnswers)
{
    const auto writeXml = [this](const char *name, bool wellFormed) {
        const fs::path path = setup->folder() / name;
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dokument>\n";
        const std::string entry = "<wpis>" + std::string(1018, 'x') + "</wpis>\n";
        for (int i = 0; i < 65 * 1024 + 16; ++i)
            out << entry;
        if (wellFormed)
            out << "</dokument>\n";
        out.close();
        EXPECT_GT(fs::file_size(path), std::uintmax_t(64) << 20);
        return path;
    };
    const fs::path wellFormed = writeXml("duzy.xml", true);
    const fs::path unclosed = writeXml("niedomkniety.xml", false);
    Window window(false, {q(wellFormed), q(unclosed)});
    ASSERT_EQ(window.list()->topLevelItemCount(), 2);

    window.list()->setCurrentItem(window.list()->topLevelItem(0));
    const FileOptionsSeen large = fileOptionsOf(window);
    EXPECT_TRUE(large.offered);
    EXPECT_GT(large.ticksWhileChecking, 0);
    EXPECT_FALSE(large.offeredWhileChecking);

    const FileOptionsSeen closed = fileOptionsOf(window, true);
    EXPECT_EQ(closed.ticksWhileChecking, 1);
    EXPECT_LT(closed.shownMs, large.shownMs / 2);

    window.list()->setCurrentItem(window.list()->topLevelItem(1));
    const FileOptionsSeen malformed = fileOptionsOf(window);
    EXPECT_FALSE(malformed.offered);
    EXPECT_GT(malformed.ticksWhileChecking, 0);
}

// A document of `entries` big texts, from `head` (which opens the root
// element "dokument") to the root's end tag, written to `path`.
void writeLargeXml(const fs::path &path, const std::string &head, int entries)
{
    std::ofstream out(path, std::ios::binary);
    out << head;
    const std::string entry = "<wpis>" + std::string(1 << 20, 'x') + "</wpis>\n";
    for (int i = 0; i < entries; ++i)
        out << entry;
    out << "</dokument>\n";
}

// What the options window of an XML file showed while its file was
// examined and once the answer had come.
struct ExaminationSeen {
    int ticksWhileExamining = 0;
    bool okWhileExamining = false;
    bool formatsWhileExamining = false;
    bool formatBoxAfter = false;
    bool formatsAfter = false;
    // The window was closed while examining, and its examination still ran
    // once it had closed.
    bool leftRunning = false;
};

ExaminationSeen examinationOf(Window &window, bool closeWhileExamining)
{
    ExaminationSeen seen;
    ModalAnswerer answerer([&seen, closeWhileExamining](QDialog &dialog) {
        auto *options = qobject_cast<SettingsSignatureDialog *>(&dialog);
        if (!options)
            return dialog.reject();
        const SettingsSignatureWidget::Form &f = *options->form()->settingsSignatureWidget->form();
        QAbstractButton *ok = options->form()->buttonBox->button(QDialogButtonBox::Ok);
        if (options->form()->examinationLabel->isVisible()) {
            ++seen.ticksWhileExamining;
            seen.okWhileExamining = seen.okWhileExamining || ok->isEnabled();
            seen.formatsWhileExamining = seen.formatsWhileExamining || f.rozszerzenia->isEnabled();
            if (closeWhileExamining)
                dialog.reject();
            return;
        }
        seen.formatBoxAfter = f.groupBox_FormatPodpisu->isVisible();
        seen.formatsAfter = f.rozszerzenia->isVisible() && f.rozszerzenia->isEnabled();
        ok->click();
    });
    answerer.answerWhileExamining = true;
    window.buttons()->optionsButton->click();
    seen.leftRunning = closeWhileExamining && abandonedWorkCount() > 0;
    EXPECT_TRUE(waitForAbandonedWork());
    return seen;
}

// Large XML files are examined off the window's thread: the list's entry
// shows the mapped format at once and a signed file's own once its answer
// comes, while the window answers; the options window says it waits, keeps
// Ok and the format choices until the answer, then follows the file, and a
// close ends the wait at once.
TEST_F(SigningWindow, LargeXmlFilesAreExaminedWhileTheWindowAnswers)
{
    ctx().guiConfig->putSignatureMapping({true, QStringLiteral("*.XML"), 1, 1});
    ctx().guiConfig->currentOutputFolder = q(setup->folder() / "podpisane");
    fs::create_directories(setup->folder() / "podpisane");
    const auto signing = setup->signTask(setup->write("umowa.xml", "<dokument><tresc>Umowa.</tresc></dokument>"), 0, 3);
    const signingsetup::TaskOutcome signedXml = setup->sign(signing);
    ASSERT_LE(signedXml.code, 10) << signedXml.resultTexts().toStdString();
    ctx().guiConfig->currentOutputFolder.clear();
    std::string signedText;
    {
        std::ifstream in(signing->outputPath.toStdString(), std::ios::binary);
        signedText.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t rootEnd = signedText.rfind("</dokument>");
    ASSERT_NE(rootEnd, std::string::npos) << signedText;
    // Grown after its signature: what it holds is read, not verified.
    const fs::path large = setup->folder() / "podpisany.xml";
    writeLargeXml(large, signedText.substr(0, rootEnd), 40);
    const fs::path plain = setup->folder() / "rejestr.xml";
    writeLargeXml(plain, "<?xml version=\"1.0\"?>\n<dokument>\n", 40);

    for (const bool isSigned : {true, false}) {
        SCOPED_TRACE(isSigned ? "signed" : "not signed");
        Window window(false);
        QtGuiSelectedFilesTreeWidget *list = window.list();
        int ticksWhileExamined = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (list->topLevelItemCount() == 1 && list->topLevelItem(0)->text(1) == "CAdES CMS")
                ++ticksWhileExamined;
        });
        ticker.start(1);
        window.dialog.addFiles({q(isSigned ? large : plain)});
        ASSERT_EQ(list->topLevelItemCount(), 1);
        QTreeWidgetItem *entry = list->topLevelItem(0);
        EXPECT_EQ(entry->text(1), "CAdES CMS");
        if (isSigned) {
            EXPECT_TRUE(waitFor([entry] { return entry->text(1) == "XAdES"; }));
            EXPECT_GT(ticksWhileExamined, 0);
        }
        EXPECT_TRUE(waitForAbandonedWork());
        EXPECT_TRUE(waitFor([list] { return !list->findChild<BackgroundWork *>(); }));
        EXPECT_EQ(entry->text(1), isSigned ? "XAdES" : "CAdES CMS");

        list->setCurrentItem(entry);
        const ExaminationSeen answered = examinationOf(window, false);
        EXPECT_GT(answered.ticksWhileExamining, 0);
        EXPECT_FALSE(answered.okWhileExamining);
        EXPECT_FALSE(answered.formatsWhileExamining);
        // A signed file's signature decides its format.
        EXPECT_EQ(answered.formatBoxAfter, !isSigned);
        EXPECT_EQ(answered.formatsAfter, !isSigned);
        EXPECT_EQ(entry->text(1), isSigned ? "XAdES" : "CAdES CMS");

        const ExaminationSeen closed = examinationOf(window, true);
        EXPECT_EQ(closed.ticksWhileExamining, 1);
        EXPECT_TRUE(closed.leftRunning);
    }
}

// The format column follows what the options window chose for the file;
// a cancelled window leaves it as it was.
TEST_F(SigningWindow, TheFormatColumnFollowsTheFileOptions)
{
    struct Case {
        int row;
        QRadioButton *SettingsSignatureWidget::Form::*button;
        bool accept;
        const char *shown;
    };
    const std::vector<Case> cases = {
        {0, &SettingsSignatureWidget::Form::cmsRadioButton, true, "CAdES CMS"},
        {0, &SettingsSignatureWidget::Form::asicRadioButton, true, "ASiC"},
        {0, &SettingsSignatureWidget::Form::xadesRadioButton, false, "ASiC"},
        {1, &SettingsSignatureWidget::Form::padesGraphicRadioButton, true, "PAdES Graficzny"},
        {1, &SettingsSignatureWidget::Form::padesRadioButton, true, "PAdES"},
    };
    Window window(false, {q(setup->write("umowa.txt", "Umowa.\n")), q(setup->write("b.pdf", pdftest::pagesDocument(1)))});
    ASSERT_EQ(window.list()->topLevelItemCount(), 2);
    EXPECT_EQ(window.list()->topLevelItem(1)->text(1), "PAdES");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        ModalAnswerer answerer([&c](QDialog &dialog) {
            auto *options = qobject_cast<SettingsSignatureDialog *>(&dialog);
            if (!options) {
                dialog.reject();
                return;
            }
            (options->form()->settingsSignatureWidget->form()->*c.button)->click();
            options->form()->buttonBox->button(c.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        window.list()->setCurrentItem(window.list()->topLevelItem(c.row));
        window.buttons()->optionsButton->click();
        EXPECT_EQ(answerer.dialogs, 1);
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        EXPECT_EQ(window.list()->topLevelItem(c.row)->text(1), QString::fromUtf8(c.shown));
    }
    // The other file kept its own.
    EXPECT_EQ(window.list()->topLevelItem(0)->text(1), "ASiC");
}

TEST_F(SigningWindow, SealModeSealsWithoutCertificateChoice)
{
    const fs::path file = setup->write("faktura.txt", "Faktura.\n");
    QString asked;
    ModalAnswerer answerer([&asked](QDialog &dialog) {
        asked = dialog.objectName();
        signingsetup::answerSigningWindow(dialog);
    });
    Window window(true, {q(file)});
    EXPECT_EQ(ctx().currentAction, ActionSeal);
    EXPECT_EQ(window.actionTitle(), QString::fromUtf8("Pieczęć elektroniczna"));
    EXPECT_EQ(window.dialog.findChild<QRadioButton *>("orginalFolderRadioButton")->text(),
              QString::fromUtf8("Zapisz plik z pieczęcią w katalogu z oryginalnym dokumentem."));
    ASSERT_TRUE(window.start(kSealedTitle)) << answerer.texts();
    // No certificate choice: only the seal password was asked.
    EXPECT_EQ(answerer.dialogs, 1) << asked.toStdString();
    const std::vector<QStringList> lines = window.resultLines();
    ASSERT_EQ(lines.size(), 1u);
    // The profile has no remote seal account: the run says so and writes nothing.
    EXPECT_TRUE(lines[0].join("\n").startsWith(
        QString::fromUtf8("Błąd wykonania pieczęci: Brak konfiguracji konta pieczęci zdalnej")))
        << lines[0].join("|").toStdString();
    for (const auto &entry : fs::directory_iterator(setup->folder()))
        EXPECT_NE(entry.path().filename().string().rfind("faktura.txt.", 0), 0u) << entry.path();
    // A seal run offers no report.
    EXPECT_FALSE(window.toolbar()->toolAction(12));
}

// The signed copy named in a file's result line.
fs::path signedOutput(const QStringList &lines)
{
    const QString prefix = QString::fromUtf8("Podpis został zapisany w pliku: \n");
    for (const QString &line : lines)
        if (line.startsWith(prefix))
            return fs::path(line.mid(prefix.size()).trimmed().toStdString());
    return {};
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SigningWindow, XmlModeSignsAtThePlaceOfEachDocumentsType)
{
    ctx().xmlDocumentsMode = true;
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(setup->folder().string()));
    XmlSignatureConfigStore &types = XmlSignatureConfigStore::instance();
    types.load();
    XmlSignatureConfigItem firstChild;
    firstChild.friendlyName = QString::fromUtf8("Pierwsza gałąź");
    firstChild.xpointer = QStringLiteral("xpointer(/*/*[1])");
    types.put(firstChild);

    const fs::path atEnd = setup->write("faktura.xml", "<faktura><pozycje><p>1</p></pozycje><suma>1</suma></faktura>");
    const fs::path inBranch = setup->write("umowa.xml", "<umowa><strony><s>A</s></strony><tresc>x</tresc></umowa>");
    ctx().authenticated = false;
    QStringList asked;
    ModalAnswerer answerer([&asked](QDialog &dialog) {
        asked << dialog.objectName();
        signingsetup::answerSigningWindow(dialog);
    });
    Window window(false);
    EXPECT_EQ(window.filesTitle(), QString::fromUtf8("Lista dokumentów XML oraz załączników"));
    EXPECT_EQ(window.dialog.fileFilter(), "Dokumenty xml (*.xml);;Wszystkie pliki (*.*)");
    QAction *addAttachment = window.toolbar()->toolAction(6);
    ASSERT_TRUE(addAttachment);
    EXPECT_TRUE(addAttachment->isVisible());
    EXPECT_FALSE(addAttachment->isEnabled());
    // The added document is selected: attachments may be added to it.
    window.dialog.addFiles({q(atEnd), q(inBranch)});
    EXPECT_TRUE(addAttachment->isEnabled());
    window.dialog.onTreeItemSelectionChanged(1006);
    EXPECT_FALSE(addAttachment->isEnabled());

    // Each document has its type chooser, the first type chosen.
    ASSERT_EQ(window.list()->columnCount(), 2);
    ASSERT_EQ(window.list()->topLevelItemCount(), 2);
    auto chooser = [&window](int row) {
        return qobject_cast<XmlDocumentTypeComboBox *>(window.list()->itemWidget(window.list()->topLevelItem(row), 1));
    };
    ASSERT_TRUE(chooser(0) && chooser(1));
    EXPECT_EQ(chooser(0)->currentText(), QString::fromUtf8("Na końcu dokumentu xml"));
    chooser(1)->setCurrentIndex(chooser(1)->findText(firstChild.friendlyName));

    // "Dodaj nowy ..." gives no place: the run does not start.
    chooser(0)->blockSignals(true);
    chooser(0)->setCurrentIndex(chooser(0)->count() - 1);
    chooser(0)->blockSignals(false);
    window.buttons()->nextButton->click();
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].title, QString::fromUtf8("Błąd!"));
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Nie zdefiniowano miejsca, w którym mają zostać złożone podpisy."));
    EXPECT_EQ(window.filesTitle(), QString::fromUtf8("Lista dokumentów XML oraz załączników"));

    chooser(0)->blockSignals(true);
    chooser(0)->setCurrentIndex(chooser(0)->findText(QString::fromUtf8("Na końcu dokumentu xml")));
    chooser(0)->blockSignals(false);
    answerer.boxes.clear();
    ASSERT_TRUE(window.start(kSignedTitle)) << answerer.texts();
    EXPECT_FALSE(chooser(0)->isEnabled());
    const std::vector<QStringList> lines = window.resultLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string first = readAll(signedOutput(lines[0]));
    const std::string second = readAll(signedOutput(lines[1]));
    ASSERT_FALSE(first.empty()) << lines[0].join("|").toStdString() << asked.join(",").toStdString() << answerer.texts();
    ASSERT_FALSE(second.empty()) << lines[1].join("|").toStdString();
    // The built-in type: the signature is the root's last child.
    const size_t sum = first.find("</suma>");
    const size_t signature = first.find("Signature");
    EXPECT_TRUE(sum != std::string::npos && signature > sum && first.find("</faktura>") > signature) << first;
    // The user's type: inside the root's first child element.
    const size_t inside = second.find("Signature");
    EXPECT_TRUE(second.find("<s>A</s>") < inside && second.rfind("</strony>") > second.rfind("Signature") &&
                second.find("<tresc>") > second.rfind("Signature"))
        << second;
    types.remove(firstChild.friendlyName);
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(SigningWindow, OrdinaryModeHidesTheAttachmentAction)
{
    Window window(false);
    QAction *addAttachment = window.toolbar()->toolAction(6);
    ASSERT_TRUE(addAttachment);
    EXPECT_FALSE(addAttachment->isVisible());
    EXPECT_EQ(window.dialog.fileFilter(), "Wszystkie pliki (*.*);;Dokumenty XML (*.xml);;PDF (*.pdf)");
}

// The port of the PKI's time-stamping authority ("http://127.0.0.1:<port>/ts").
// Two signing windows over one document, the profile's timestamps coming
// through a relay that holds each request until the test releases it: the
// first run is left behind by Anuluj while it waits, a second window then
// signs the same document. Detached XAdES and CAdES signatures (the CAdES
// output is written while the timestamp is awaited).
class TwoRunsOfOneFile : public SigningWindow {
protected:
    struct Format {
        const char *name;
        int format;
        const char *extension;
    };
    static constexpr Format kFormats[] = {{"XAdES", 0, ".xades"}, {"CAdES", 1, ".sig"}};

    // The document signed as `format`, and its first run left behind by
    // Anuluj while the relay holds its timestamp request.
    void leaveFirstRunBehind(const Format &format)
    {
        answerer.reset();
        const std::string authority = signingsetup::pki().tsaServers().front().url;
        relay = std::make_unique<HeldRelay>(HeldRelay::portOf(authority));
        makeSetup(relay->urlFor(authority));
        setup->waitForServices(30000);
        ctx().guiConfig->putSignatureMapping({true, QStringLiteral("*.TXT"), format.format, 2});
        ctx().authenticated = false;
        document = setup->write("doc4.txt", "Umowa do podpisu.\n");
        output = document.string() + format.extension;
        answerer = std::make_unique<ModalAnswerer>([](QDialog &dialog) { signingsetup::answerSigningWindow(dialog); });

        Window first(false, {q(document)});
        ASSERT_TRUE(startHeld(first, 1)) << answerer->texts() << first.results().toStdString();
        QtGuiProgressDialog *progress = visibleProgressWindow();
        ASSERT_TRUE(progress);
        progress->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        ASSERT_TRUE(waitFor([&] { return first.filesTitle() == kSignedTitle; }, 10000));
        EXPECT_EQ(abandonedWorkCount(), 1);
    }
    // Starts `window`'s run and serves events until the relay holds its
    // timestamp request, the `connections`-th.
    bool startHeld(Window &window, int connections)
    {
        window.dialog.show();
        window.buttons()->nextButton->click();
        return waitFor([&] { return relay->connections() == connections; }, 30000) && window.dialog.isRunning();
    }
    // The first run, still waiting, gets its timestamp now and ends.
    void answerFirstRunLate()
    {
        EXPECT_EQ(abandonedWorkCount(), 1);
        relay->release(0);
        EXPECT_TRUE(waitForAbandonedWork(30000));
    }
    std::set<std::string> names() const { return orvalis::test::namesIn(setup->folder()); }
    std::set<std::string> documentAndOutput() const
    {
        return {document.filename().string(), fs::path(output).filename().string()};
    }

    std::unique_ptr<HeldRelay> relay;
    std::unique_ptr<ModalAnswerer> answerer;
    fs::path document;
    std::string output;
};

// The second run saves its signature before the first run's late timestamp
// arrives: the first run then neither replaces nor removes it, and the
// second window's line names a file that is there.
TEST_F(TwoRunsOfOneFile, TheRunLeftBehindKeepsOffTheSignatureSavedAfterIt)
{
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.name);
        ASSERT_NO_FATAL_FAILURE(leaveFirstRunBehind(format));
        relay->release(1);
        {
            Window second(false, {q(document)});
            second.dialog.show();
            ASSERT_TRUE(second.start(kSignedTitle, 60000)) << answerer->texts();
            const QString line = second.results();
            EXPECT_TRUE(line.startsWith(QString::fromUtf8("Podpis został zapisany w pliku: \n"))) << line.toStdString();
            ASSERT_EQ(names(), documentAndOutput());
            const std::string saved = readAll(output);

            answerFirstRunLate();
            EXPECT_EQ(names(), documentAndOutput());
            EXPECT_EQ(readAll(output), saved);
            EXPECT_EQ(second.results(), line);
        }
        EXPECT_TRUE(answerer->boxes.empty()) << answerer->texts();
    }
}

// The first run's late timestamp arrives while the second run still waits
// for its own: the second run's file in progress stays, nothing is moved
// into place for the first run, and the second run then saves its signature.
TEST_F(TwoRunsOfOneFile, TheRunLeftBehindKeepsOffTheNextRunsFileInProgress)
{
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.name);
        ASSERT_NO_FATAL_FAILURE(leaveFirstRunBehind(format));
        {
            Window second(false, {q(document)});
            ASSERT_TRUE(startHeld(second, 2)) << answerer->texts() << second.results().toStdString();
            const std::set<std::string> writing = names();
            if (format.format == 1) {
                EXPECT_EQ(writing.size(), 2u);
            }

            answerFirstRunLate();
            EXPECT_EQ(names(), writing);
            EXPECT_TRUE(second.dialog.isRunning());

            relay->release(1);
            ASSERT_TRUE(waitFor([&] { return second.filesTitle() == kSignedTitle; }, 60000)) << answerer->texts();
            EXPECT_TRUE(second.results().startsWith(QString::fromUtf8("Podpis został zapisany w pliku: \n")))
                << second.results().toStdString();
            EXPECT_EQ(names(), documentAndOutput());
        }
        EXPECT_TRUE(answerer->boxes.empty()) << answerer->texts();
    }
}

}  // namespace
