// The progress window, the output folder chooser and the action button box.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "src/qtgui/actionthreadfactories.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvalisabstractactiondialog.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/qtguioutputfolderwidget.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// Builds an event as a running task would send it; without a text, the file name in it is empty.
ProgressBarEvent progressAt(int value, const QString &text = QString())
{
    ProgressBarEvent event;
    event.setValue(value);
    event.setText(text);
    return event;
}

// Starts a test with default settings and the signing action in the process-wide guiCtx(). Tests
// that need another action set it themselves, and the next SetUp puts signing back.
class RunWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        guiCtx().currentAction = ActionSign;
    }
    void TearDown() override { guiCtx().guiConfig.reset(); }
};

TEST_F(RunWidgets, ProgressWindowClosesOnlyAtOneHundred)
{
    QtGuiProgressDialog window;
    QSignalSpy completed(&window, &QtGuiProgressDialog::tasksExecutionCompleted);
    QSignalSpy cancelled(&window, &QtGuiProgressDialog::tasksExecutionCancelled);
    // The test does not call show(): the window appears by being constructed.
    EXPECT_TRUE(window.isVisible());
    window.setActionLabel("Podpisywanie:");
    EXPECT_EQ(window.findChild<QGroupBox *>("groupBox")->title(), "Podpisywanie:");

    // 99 is the last value before the end: the bar and the file name are updated, but nothing is
    // reported and the window stays.
    window.selectProgress(progressAt(99, "/tmp/b.doc"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.findChild<QProgressBar *>("progressBar")->value(), 99);
    EXPECT_EQ(window.findChild<QLabel *>("fileNameLabel")->text(), "/tmp/b.doc");
    EXPECT_EQ(completed.count(), 0);

    window.selectProgress(progressAt(100));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_FALSE(window.isVisible());
    // Closing at the end of the run must not pass for a cancellation, although both make the
    // window go through closing.
    EXPECT_EQ(cancelled.count(), 0);
}

// A task that reads its input as an engine call streams it: half, then it
// waits for the test, then the rest.
std::atomic<int> halfRead{0};
// Set by the test to let the task read on. The task swaps it back to false as it sees it, so one
// setting frees one file and the next file waits again.
std::atomic<bool> readOn{false};

// Does no real work on the file; it reads in two halves with a stop between them, so that the test
// can look at the bar at a known point.
class HalfwayReadingTask : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int preTask(QSharedPointer<OVTaskParam>, OVResultEvent *) override { return 0; }
    int postTask(QSharedPointer<OVTaskParam>, OVResultEvent *) override { return 0; }
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *) override
    {
        // The unique_ptr closes the file on every return.
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(param->inputPath.toUtf8().constData(), "rb"),
                                                             &std::fclose);
        if (!file)
            return 57;
        // Blocks of 64 KiB. The 8 MiB files of the test take 128 of them.
        std::vector<char> block(1 << 16);
        std::fseek(file.get(), 0, SEEK_END);
        const long size = std::ftell(file.get());
        std::fseek(file.get(), 0, SEEK_SET);
        // Stops at half: 8388608 / 2 = 4194304 bytes, which is 64 blocks of 65536.
        for (long done = 0; done < size / 2; done += long(block.size()))
            std::fread(block.data(), 1, block.size(), file.get());
        // Raised after the half has been read and not before, because the test takes it as the
        // sign that the bytes are through.
        ++halfRead;
        // Waits at most 6000 times 5 ms, about 30 seconds, so a test that gives up does not leave
        // the thread waiting for ever.
        for (int waited = 0; !readOn.exchange(false) && waited < 6000; ++waited)
            QThread::msleep(5);
        while (std::fread(block.data(), 1, block.size(), file.get()) > 0) {
        }
        return 0;
    }
};

// The window reads the profile as it is built.
struct ReadingProfile {
    ReadingProfile()
    {
        // Made when there is none yet. release() leaves the object to the context, and nothing
        // here takes it out again, so a later ReadingRun would use the same profile.
        if (!guiCtx().profile)
            guiCtx().profile = createProfile(ORVPROFILE_PKCS11).release();
    }
};

// The order of the bases matters: they are constructed from left to right, so the profile is in
// place before the window's constructor runs.
struct ReadingRun : private ReadingProfile, OrvalisAbstractActionDialog {
    ReadingRun()
    {
        // No result list takes the items over here, so they are deleted on arrival; the pointer is
        // cleared so that nobody reaches the deleted item through the event.
        connect(this, &OrvalisAbstractActionDialog::statusSet, [](OVResultEvent *event) {
            delete event->resultItem;
            event->resultItem = nullptr;
        });
    }
    // Queues one task per path and sets the thread factory before runTasks, which needs it to make
    // the reading threads.
    void start(const QStringList &files)
    {
        for (const QString &path : files) {
            auto task = QSharedPointer<OVTaskParam>::create();
            task->action = guiCtx().currentAction;
            task->inputPath = path;
            pendingTasks.push_back(task);
        }
        setThreadFactory(new OrvalisActionQThreadFactoryOf<HalfwayReadingTask>);
        runTasks("Weryfikacja:");
    }
    // Shows nothing and merely marks the end of the run, which the test waits for.
    void displayResults() override { ended = true; }
    QProgressBar *bar() const { return currentProgressDialog()->findChild<QProgressBar *>("progressBar"); }
    bool ended = false;
};

// Polls the condition for up to 20 seconds while handling GUI events. Sleeping instead would not
// do, as the bar moves when events are processed on this thread. The condition is asked once more
// at the end, so one that came true in the last slice still counts.
bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A run of two large files: while one is read the bar shows how much of it
// is done within its half of the run, and only the task's end reaches 100.
TEST_F(RunWidgets, ProgressFollowsTheBytesReadOfTheFileInWork)
{
    guiCtx().profileKind = 5;  // verifying on a token: no PIN asked
    guiCtx().currentAction = ActionVerify;
    QTemporaryDir folder;
    QStringList files;
    // The QFile goes out of scope at the end of each turn, which flushes and closes it before the
    // run opens it by name.
    for (const char *name : {"a.bin", "b.bin"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8 << 20, 'x'));
        files << file.fileName();
    }
    // Both are globals, so they are set back before the tasks start.
    halfRead = 0;
    readOn = false;
    ReadingRun run;
    run.start(files);
    // With two files, each has fifty points of the bar. Half of the first is 25, checked as 20 to
    // 30; half of the second is 50 + 25 = 75, checked as 70 to 80.
    for (int file = 0; file < 2; ++file) {
        SCOPED_TRACE(file);
        // The order counts: first the task reports the half read, then the bar is given time to
        // catch up, and only then may the task go on.
        EXPECT_TRUE(waitUntil([file] { return halfRead == file + 1; }));
        // Half of the file's fifty points, give or take a read block.
        EXPECT_TRUE(waitUntil([&run, file] { return run.bar()->value() >= 50 * file + 20; })) << run.bar()->value();
        EXPECT_LE(run.bar()->value(), 50 * file + 30);
        readOn = true;
    }
    ASSERT_TRUE(waitUntil([&run] { return run.ended; }));
    // The fixture resets the action and the settings but not the profile kind, so it is put back
    // here.
    guiCtx().profileKind = 0;
}

// Closed from the title bar or by Escape.
TEST_F(RunWidgets, ClosingTheProgressWindowMidRunCancelsAndKeepsItOpen)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close");
        QtGuiProgressDialog window;
        QSignalSpy cancelled(&window, &QtGuiProgressDialog::tasksExecutionCancelled);
        window.selectProgress(progressAt(40));
        auto *buttons = window.findChild<QDialogButtonBox *>("buttonBox");
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Anuluj");

        // Closing twice shows that the window holds out while it is already cancelling, and that
        // each attempt is reported: the count is 1, then 2.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            if (escape)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                window.close();
            EXPECT_TRUE(window.isVisible()) << attempt;
            EXPECT_EQ(cancelled.count(), attempt);
        }
        EXPECT_EQ(window.findChild<QLabel *>("cancellingLabel")->text(), "Anulowanie. Proszę czekać.");
        // The cancel button is off by now, so a further request can come from closing or Escape
        // but not from a click.
        EXPECT_FALSE(buttons->isEnabled());
        // At 100 it goes.
        window.selectProgress(progressAt(100));
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(RunWidgets, ProgressCancelButtonCancels)
{
    QtGuiProgressDialog window;
    QSignalSpy cancelled(&window, &QtGuiProgressDialog::tasksExecutionCancelled);
    // The button does the same as closing: it reports the request and leaves the window open,
    // since the run has yet to stop.
    window.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(RunWidgets, ButtonBoxDefaultFollowsVisibility)
{
    QDialog dialog;  // default buttons live in a dialog
    auto *box = new QtGuiSignDialogButtonBox(&dialog);
    // Shown before the visibility checks, because isVisible() is false for a child of a hidden
    // window whatever its own state.
    dialog.show();
    EXPECT_TRUE(box->nextButton->isDefault());
    EXPECT_EQ(box->buttonRole(box->optionsButton), QDialogButtonBox::ResetRole);
    EXPECT_EQ(box->buttonRole(box->closeButton), QDialogButtonBox::RejectRole);

    box->showInitialState();
    EXPECT_TRUE(box->optionsButton->isVisible());
    EXPECT_TRUE(box->cancelButton->isVisible());
    EXPECT_FALSE(box->closeButton->isVisible());
    EXPECT_FALSE(box->verifyButton->isVisible());

    box->setButtonVisible(QtGuiSignDialogButtonBox::VerifyButton, true);
    // Hiding the next button hands the default over to the visible verify button.
    box->setButtonVisible(QtGuiSignDialogButtonBox::NextButton, false);
    EXPECT_TRUE(box->verifyButton->isDefault());
    EXPECT_FALSE(box->nextButton->isDefault());
    // Now both are hidden, as the next button is not shown again after the step above. The default
    // falls back to it all the same.
    box->setButtonVisible(QtGuiSignDialogButtonBox::VerifyButton, false);
    EXPECT_TRUE(box->nextButton->isDefault());

    box->showFinishedState();
    EXPECT_FALSE(box->nextButton->isVisible());
    EXPECT_TRUE(box->closeButton->isVisible());
    // The close button has the reject role, so its click is expected to come out as the box's
    // rejected() signal.
    QSignalSpy rejected(box, &QDialogButtonBox::rejected);
    box->closeButton->click();
    EXPECT_EQ(rejected.count(), 1);

    box->setButtonEnabled(QtGuiSignDialogButtonBox::CloseButton, false);
    EXPECT_FALSE(box->closeButton->isEnabled());
    // Nothing is checked after these two calls; the point is that unknown kinds, above the range
    // or negative, are taken without a crash.
    box->setButtonEnabled(7, false);  // no such kind
    box->setButtonVisible(-1, false);
}

// The application comes before the widget that needs it.
struct ApplicationFirst {
    ApplicationFirst() { EnsureTestApplication(); }
};

// Runs the chooser against the settings in guiCtx(). The helpers find the child widgets by object
// name, the misspelt "orginalFolderRadioButton" included, so renaming one in the form breaks the
// tests.
class OutputFolder : public RunWidgets {
protected:
    // Members are constructed in the order of declaration and before SetUp, so this must stay
    // above the widget; the call in SetUp comes too late for it.
    ApplicationFirst application;
    // Built before SetUp makes a GuiConfig, so a test sets the configuration first and then calls
    // initialize() to have it read.
    QtGuiOutputFolderWidget widget;
    QRadioButton *original() { return widget.findChild<QRadioButton *>("orginalFolderRadioButton"); }
    QRadioButton *user() { return widget.findChild<QRadioButton *>("userFolderRadioButton"); }
    QLineEdit *line() { return widget.findChild<QLineEdit *>("selectedDirectoryLineEdit"); }
    QString stored() { return guiCtx().guiConfig->currentOutputFolder; }
    void chooseUserFolder(const QString &text)
    {
        user()->setChecked(true);
        line()->setText(text);
    }
};

TEST_F(OutputFolder, StartingChoiceFollowsTheActionAndItsSetting)
{
    // The member pointers name the pair of settings an action reads: signing and protecting share
    // one, the two verifying actions share another, and sealing has its own.
    struct Case {
        int action;
        bool GuiConfig::*use;
        QString GuiConfig::*folder;
        const char *userText;
    };
    const Case cases[] = {
        {ActionSign, &GuiConfig::useProtFilesOutDirectory, &GuiConfig::ProtFilesOutDirectory,
         "Zapisz plik z podpisem w następującym katalogu:"},
        {ActionProtect, &GuiConfig::useProtFilesOutDirectory, &GuiConfig::ProtFilesOutDirectory,
         "Zapisz zabezpieczony plik w następującym katalogu:"},
        {ActionSeal, &GuiConfig::useSealFilesOutDirectory, &GuiConfig::SealFilesOutDirectory,
         "Zapisz plik z pieczęcią w następującym katalogu:"},
        {ActionVerify, &GuiConfig::useUnprotFilesOutDirectory, &GuiConfig::UnprotFilesOutDirectory,
         "Zapisz plik z dokumentem w następującym katalogu:"},
        {ActionUnprotectVerify, &GuiConfig::useUnprotFilesOutDirectory, &GuiConfig::UnprotFilesOutDirectory,
         "Zapisz plik z dokumentem w następującym katalogu:"},
    };
    for (const Case &c : cases) {
        for (bool on : {true, false}) {
            // A new config per row, so that a pair switched on for an earlier action cannot answer
            // for this one.
            guiCtx().guiConfig = std::make_unique<GuiConfig>();
            GuiConfig &config = *guiCtx().guiConfig;
            config.*c.use = on;
            // Set even when the switch is off: the folder must then be ignored, leaving the line
            // and the stored folder empty.
            config.*c.folder = "/srv/wyniki";
            config.currentOutputFolder = "/stale";
            guiCtx().currentAction = c.action;
            // This text and "/stale" above are there to be overwritten; they show that
            // initialize() does not keep what an earlier action left.
            line()->setText("left over");
            ASSERT_TRUE(widget.initialize());
            EXPECT_EQ(user()->text(), c.userText) << c.action;
            EXPECT_EQ(user()->isChecked(), on) << c.action;
            EXPECT_EQ(line()->text(), on ? "/srv/wyniki" : "") << c.action;
            EXPECT_EQ(line()->isReadOnly(), !on) << c.action;
            EXPECT_EQ(widget.findChild<QPushButton *>("selectDirectoryButton")->isEnabled(), on) << c.action;
            EXPECT_EQ(stored(), on ? "/srv/wyniki" : "") << c.action;
        }
    }
}

TEST_F(OutputFolder, LongFormActionsHideTheChooserAndNeedNoFolder)
{
    // Shown first, so that the later isVisible() check means that initialize() hid it.
    widget.show();
    guiCtx().currentAction = ActionLongForm;
    // Switched on to show that this action does not follow it: the input folder stays chosen and
    // no folder is stored.
    guiCtx().guiConfig->useProtFilesOutDirectory = true;
    ASSERT_TRUE(widget.initialize());
    EXPECT_FALSE(widget.isVisible());
    EXPECT_TRUE(original()->isChecked());
    EXPECT_TRUE(widget.validate());
    EXPECT_EQ(stored(), "");
}

TEST_F(OutputFolder, ValidationRefusesWhatCannotBeAnOutputFolder)
{
    QTemporaryDir temp;
    const QString existing = temp.path();
    QFile plainFile(temp.filePath("plik"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    struct Case {
        QString line;
        bool ok;
        const char *message;
    };
    // "wyniki/podpisane" is refused with the message given for "abc", so a separator alone is not
    // enough; the existing folder passes as an absolute path.
    const Case cases[] = {
        {"", false, "Nie wskazano katalogu wyjściowego."},
        {"abc", false, "Niepoprawna nazwa katalogu."},
        {"wyniki/podpisane", false, "Niepoprawna nazwa katalogu."},
        {existing, true, nullptr},
    };
    for (const Case &c : cases) {
        // Put back for each row, so a refusal has to clear the stored folder and not just leave it
        // alone.
        guiCtx().guiConfig->currentOutputFolder = "/stale";
        chooseUserFolder(c.line);
        // In place before validate() opens its box, and new for each row, so boxes holds what this
        // row showed and nothing older.
        ModalAnswerer answerer;
        EXPECT_EQ(widget.validate(), c.ok) << c.line.toStdString();
        if (c.message) {
            ASSERT_EQ(answerer.boxes.size(), 1u) << c.line.toStdString();
            EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
            EXPECT_EQ(answerer.boxes[0].title, "Orvalis Signature");
            EXPECT_EQ(stored(), "");
        } else {
            EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
            EXPECT_EQ(stored(), existing);
        }
    }
}

TEST_F(OutputFolder, InputFolderChoiceStoresNoFolder)
{
    original()->setChecked(true);
    // The same text is refused when the user's folder is chosen; here it must not be looked at.
    line()->setText("abc");
    guiCtx().guiConfig->currentOutputFolder = "/stale";
    EXPECT_TRUE(widget.validate());
    EXPECT_EQ(stored(), "");
}

// Answers the "create it?" question with the button of `text`.
void answerCreateQuestion(const QString &text, QString *asked)
{
    // text is captured by value, as the caller's temporary string is gone by the time the box
    // appears. asked is a pointer to the caller's string, which must outlive the box.
    WhenModalShown([text, asked](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        *asked = box->text();
        // Buttons are matched by their label; if none matches, nothing is clicked and the box
        // stays open.
        for (QAbstractButton *button : box->buttons())
            if (button->text() == text)
                button->click();
    });
}

TEST_F(OutputFolder, MissingFolderIsCreatedOnlyWhenTheUserAgrees)
{
    QTemporaryDir temp;
    // Neither "a" nor "a/b" exists, so agreeing has to create the parent as well.
    const QString missing = temp.filePath("a/b");
    QString asked;

    chooseUserFolder(missing);
    answerCreateQuestion("Anuluj", &asked);
    EXPECT_FALSE(widget.validate());
    EXPECT_EQ(asked, "Nie znaleziono katalogu :\n" + missing + "\nCzy chcesz go utworzyć?");
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_EQ(stored(), "");

    // The line still holds the path after the refusal, so the second validate() asks the same
    // question again.
    answerCreateQuestion("Stwórz", &asked);
    EXPECT_TRUE(widget.validate());
    EXPECT_TRUE(QDir(missing).exists());
    EXPECT_EQ(stored(), missing);
}

TEST_F(OutputFolder, FolderThatCannotBeMadeLeavesNoneSet)
{
    QTemporaryDir temp;
    // A regular file where a parent folder would have to be makes the creation fail whatever
    // rights the user running the test has.
    QFile blocker(temp.filePath("plik"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString below = temp.filePath("plik/wyniki");
    chooseUserFolder(below);
    QString failure;
    // The question first, then the critical box.
    WhenModalShown([&failure](QWidget *question) {
        // Armed before the click, because the click lets validate() go on to the critical box,
        // which blocks in turn.
        AcceptBoxWhenShown(failure);
        for (QAbstractButton *button : qobject_cast<QMessageBox *>(question)->buttons())
            if (button->text() == "Stwórz")
                button->click();
    });
    EXPECT_FALSE(widget.validate());
    EXPECT_EQ(failure, "Nie można utworzyć katalogu:\n" + below);
    EXPECT_EQ(stored(), "");
}

TEST_F(OutputFolder, EscapeEmptiesTheFolderLineAndTheDialogStays)
{
    // A parent dialog of its own is needed here: Escape normally rejects a QDialog, so the folder
    // line has to use the key up itself.
    QDialog dialog;
    auto *chooser = new QtGuiOutputFolderWidget(&dialog);
    dialog.show();
    auto *folderLine = chooser->findChild<QLineEdit *>("selectedDirectoryLineEdit");
    folderLine->setText("/srv/wyniki");
    folderLine->setFocus();
    QTest::keyClick(folderLine, Qt::Key_Escape);
    EXPECT_EQ(folderLine->text(), "");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(OutputFolder, UserChoiceTogglesTheFolderLine)
{
    // Fixes the starting point, as initialize() is not called in this test; the next line is then
    // a real change of choice.
    original()->setChecked(true);
    user()->setChecked(true);
    EXPECT_FALSE(line()->isReadOnly());
    original()->setChecked(true);
    // Going back to the input folder must also turn off the browse button, or a folder could still
    // be picked that validate() would not use.
    EXPECT_TRUE(line()->isReadOnly());
    EXPECT_FALSE(widget.findChild<QPushButton *>("selectDirectoryButton")->isEnabled());
}

}  // namespace
