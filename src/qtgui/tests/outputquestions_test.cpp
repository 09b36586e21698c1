// The overwrite and new-name questions: their windows, and their answers
// lasting through the rest of a run of the action window.

#include <gtest/gtest.h>

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>
#include <vector>

#include "src/engine/orvprofile.h"
#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalisabstractactiondialog.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/outputquestions.h"
#include "src/qtgui/overwriteextquestiondialog.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/renamefiledialog.h"
#include "src/qtgui/tests/enterkey.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using Answer = std::function<void(QDialog &)>;

// Hands the next modal windows, in turn, to `answers`; the window count
// ends up in *shown.
void answerInTurn(std::vector<Answer> answers, std::vector<QString> *shown)
{
    // An empty list ends the chain: no handler is set for a further window.
    if (answers.empty())
        return;
    // The handler takes the first answer off its own copy of the list and passes the rest on,
    // which is why the lambda is mutable. `shown` is kept as a pointer and must outlive the last
    // window.
    WhenModalShown([answers, shown](QWidget *modal) mutable {
        Answer first = answers.front();
        answers.erase(answers.begin());
        auto *dialog = qobject_cast<QDialog *>(modal);
        ASSERT_TRUE(dialog);
        shown->push_back(dialog->objectName());
        // The next handler is set before this window is answered, because the answer may open the
        // next window at once. "Rename", for example, leads straight to the name dialog, which
        // would otherwise find nobody to answer it.
        answerInTurn(answers, shown);
        first(*dialog);
    });
}

// Looking for `QAbstractButton` finds both plain and command link buttons by object name. The
// closure keeps the bare pointer, so the name must be a string literal or live as long as the
// answer.
Answer press(const char *button)
{
    return [button](QDialog &dialog) {
        auto *target = dialog.findChild<QAbstractButton *>(button);
        ASSERT_TRUE(target) << button;
        target->click();
    };
}

Answer renameTo(const QString &name)
{
    return [name](QDialog &dialog) {
        dialog.findChild<QLineEdit *>("lineEditNewFileName")->setText(name);
        dialog.findChild<QPushButton *>("okButton")->click();
    };
}

// The context is shared by the whole process, so each test gets a fresh default configuration and
// takes it away again at the end.
class QuestionWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
    }
    void TearDown() override { guiCtx().guiConfig.reset(); }
};

TEST_F(QuestionWindows, OverwriteQuestionNamesTheFileAndWhereItIs)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("a.pdf");
    OverwriteExtQuestionDialog question{QFileInfo(path)};
    auto *message = question.findChild<QLabel *>("labelMessage");
    // The message shows the bare file name, while the full location is left to the tooltip.
    EXPECT_EQ(message->text(), "Plik o nazwie: a.pdf już istnieje.\nCzy chcesz go zastapić nowym plikiem?");
    EXPECT_EQ(message->toolTip(), "Położenie pliku : " + QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(question.windowTitle(), "Orvalis Signature");
    auto *interrupt = question.findChild<QCommandLinkButton *>("buttonInterrupt");
    EXPECT_EQ(interrupt->text(), "Przerwij");
    EXPECT_EQ(interrupt->description(), "Pomiń wszystkie dokumenty");
    EXPECT_EQ(interrupt->accessibleName(), "Przerwij");
}

TEST_F(QuestionWindows, EachOverwriteAnswerIsItsExitCode)
{
    struct Case {
        std::function<void(OverwriteExtQuestionDialog &)> act;
        int code;
        const char *what;
    };
    const Case cases[] = {
        {[](OverwriteExtQuestionDialog &d) { d.findChild<QAbstractButton *>("buttonReplace")->click(); },
         OverwriteReplace, "replace"},
        {[](OverwriteExtQuestionDialog &d) { d.findChild<QAbstractButton *>("buttonReplaceAll")->click(); },
         OverwriteReplaceAll, "replace all"},
        {[](OverwriteExtQuestionDialog &d) { d.findChild<QAbstractButton *>("buttonLeave")->click(); },
         OverwriteLeave, "leave"},
        {[](OverwriteExtQuestionDialog &d) { d.findChild<QAbstractButton *>("buttonRename")->click(); },
         OverwriteRename, "rename"},
        {[](OverwriteExtQuestionDialog &d) { d.findChild<QAbstractButton *>("buttonInterrupt")->click(); },
         OverwriteInterrupt, "interrupt"},
        {[](OverwriteExtQuestionDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, OverwriteInterrupt,
         "escape stops like interrupt"},
        {[](OverwriteExtQuestionDialog &d) { d.close(); }, OverwriteInterrupt, "closing stops"},
        {[](OverwriteExtQuestionDialog &d) { QTest::keyClick(&d, Qt::Key_Return); }, OverwriteLeave,
         "enter keeps the file"},
    };
    for (const Case &c : cases) {
        OverwriteExtQuestionDialog question{QFileInfo("/tmp/a.pdf")};
        // `exec` blocks, so the action is queued first and runs inside the dialog's own event
        // loop. Each case needs a new dialog, since its action ends the one it is given.
        QTimer::singleShot(0, [&] { c.act(question); });
        EXPECT_EQ(question.exec(), c.code) << c.what;
    }
}

TEST_F(QuestionWindows, NewNameMustNotExistButMayBeEmpty)
{
    QTemporaryDir folder;
    const QString taken = folder.filePath("taken.pdf");
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    RenameFileDialog dialog;
    dialog.setCurrentFileName(taken);
    dialog.setNewFileName(taken);
    EXPECT_EQ(dialog.findChild<QLabel *>("actualFileName")->text(), taken);
    auto *ok = dialog.findChild<QPushButton *>("okButton");
    auto *error = dialog.findChild<QLabel *>("labelErrorText");
    // The dialog is shown and not executed, because the refused name must leave it open and `exec`
    // would then never return.
    dialog.show();
    ok->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(error->text(), "Wskazany plik już istnieje.\nPodaj nazwę jeszcze nie istniejącego pliku.");

    // The empty name is accepted by the dialog itself. What it means for the file is decided by
    // the caller, as the test of the rename answers shows.
    for (const QString &name : {folder.filePath("new.pdf"), QString()}) {
        RenameFileDialog fresh;
        fresh.setNewFileName(name);
        QTimer::singleShot(0, [&fresh] { fresh.findChild<QPushButton *>("okButton")->click(); });
        EXPECT_EQ(fresh.exec(), QDialog::Accepted) << name.toStdString();
        EXPECT_EQ(fresh.newFileName(), name);
    }
    RenameFileDialog cancelled;
    QTimer::singleShot(0, [&cancelled] { cancelled.findChild<QPushButton *>("cancelButton")->click(); });
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
}

// Enter in the name field confirms the name; the chooser opens on a click only.
TEST_F(QuestionWindows, EnterInTheRenameDialogIsOk)
{
    QTemporaryDir folder;
    RenameFileDialog dialog;
    dialog.setNewFileName(folder.filePath("new.pdf"));
    QString opened;
    QTimer::singleShot(0, [&] {
        opened = pressEnterClosingOtherModals(dialog.findChild<QLineEdit *>("lineEditNewFileName"));
        // If Enter did not close the dialog, it is rejected here, so the test fails on the exit
        // code and does not hang in `exec`.
        if (dialog.isVisible())
            dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // An empty string means that Enter opened no other window, such as the file chooser.
    EXPECT_EQ(opened, QString());
    EXPECT_EQ(dialog.newFileName(), folder.filePath("new.pdf"));
}

// Runs the output step of each file (no action work, no finishing step).
class OutputStepTask : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    // The action itself reports success, so a -1 seen by the window comes from the output step.
    int postTask(QSharedPointer<OVTaskParam>, OVResultEvent *) override { return 0; }
};

struct ProfileReady {
    ProfileReady()
    {
        // The profile is created once and handed to the shared context, where later tests find it.
        if (!guiCtx().profile)
            guiCtx().profile = createProfile(ORVPROFILE_PKCS11).release();
    }
};

// Base classes are constructed in the order they are listed. `ProfileReady` comes first so that
// the profile exists before the dialog's constructor runs.
class RunWindow : private ProfileReady, public OrvalisAbstractActionDialog {
public:
    RunWindow()
    {
        connect(this, &OrvalisAbstractActionDialog::statusSet,
                [this](OVResultEvent *event) {
                    codes.push_back(event->resultCode(0));
                    // No file list takes the entry here.
                    delete event->resultItem;
                    event->resultItem = nullptr;
                });
    }
    // Three inputs whose outputs exist already.
    void run(const QTemporaryDir &folder)
    {
        for (int i = 1; i <= 3; ++i) {
            auto task = QSharedPointer<OVTaskParam>::create();
            task->action = guiCtx().currentAction;
            task->inputPath = folder.filePath(QString("doc%1.txt").arg(i));
            task->outputPath = folder.filePath(QString("doc%1.txt.sig").arg(i));
            // The flag is set by hand because no file preparation runs here. The files are really
            // created as well, so their content can be checked after the run.
            task->outputExists = 1;
            for (const QString &path : {task->inputPath, task->outputPath}) {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write("content");
            }
            // The window works through `pendingTasks`; this second list keeps the records so that
            // tests can look at them afterwards.
            tasks.push_back(task);
            pendingTasks.push_back(task);
        }
        setThreadFactory(new OrvalisActionQThreadFactoryOf<OutputStepTask>);
        runTasks("Weryfikacja");
        QElapsedTimer safety;
        safety.start();
        // The worker's signals and the questions need a running event loop, so the wait processes
        // events until `displayResults` sets `ended`. After 60 seconds it gives up, and the test
        // then fails on its results.
        while (!ended && safety.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    void displayResults() override { ended = true; }

    std::vector<QSharedPointer<OVTaskParam>> tasks;
    std::vector<int> codes;
    bool ended = false;
};

class LastingAnswers : public QuestionWindows {
protected:
    void SetUp() override
    {
        // The base part comes first, since it creates the configuration.
        QuestionWindows::SetUp();
        guiCtx().profileKind = 5;  // verifying on a token: no PIN asked
        guiCtx().currentAction = ActionVerify;
        // These two flags carry an answer over to the files that follow, and a test that
        // interrupts leaves `cancelAll` set. Without the reset the next test could run without
        // asking anything.
        guiCtx().cancelAll = false;
        guiCtx().overwriteAll = false;
    }
    QTemporaryDir folder;
    std::vector<QString> shown;
};

TEST_F(LastingAnswers, ReplaceAllOnTheFirstFileAsksNoMore)
{
    answerInTurn({press("buttonReplaceAll")}, &shown);
    RunWindow window;
    window.run(folder);
    // One answer was supplied and one window may appear, although three outputs exist.
    EXPECT_EQ(shown, std::vector<QString>{"OverwriteExtQuestionDialog"});
    EXPECT_EQ(window.codes, (std::vector<int>{0, 0, 0}));
    for (const auto &task : window.tasks)
        EXPECT_FALSE(task->skip);
}

TEST_F(LastingAnswers, InterruptOnTheFirstFileSkipsTheOthersWithoutAsking)
{
    answerInTurn({press("buttonInterrupt")}, &shown);
    RunWindow window;
    window.run(folder);
    EXPECT_EQ(shown.size(), 1u);
    // The first file is stopped by the answer, and the other two get the same -1 without a window.
    EXPECT_EQ(window.codes, (std::vector<int>{-1, -1, -1}));
    EXPECT_TRUE(guiCtx().cancelAll);
}

TEST_F(LastingAnswers, LeaveAndRenameAnswerOneFileEach)
{
    const QString renamed = folder.filePath("nowa nazwa.sig");
    // Five answers for three files: the first is left, the second gets a new name, and the third
    // chooses renaming but confirms an empty name. Each "rename" uses up two answers, one for each
    // window.
    answerInTurn({press("buttonLeave"), press("buttonRename"), renameTo(renamed), press("buttonRename"),
                  renameTo(QString())},
                 &shown);
    RunWindow window;
    window.run(folder);
    EXPECT_EQ(shown, (std::vector<QString>{"OverwriteExtQuestionDialog", "OverwriteExtQuestionDialog",
                                           "RenameFileDialogClass", "OverwriteExtQuestionDialog",
                                           "RenameFileDialogClass"}));
    // A verification left its file but still ran, writing no content.
    EXPECT_EQ(window.codes, (std::vector<int>{0, 0, -1}));
    // Leaving the file clears the output path but does not set `skip`, so the action still runs
    // and gives 0. The empty new name, in contrast, gives -1 for the third file.
    EXPECT_TRUE(window.tasks[0]->outputPath.isEmpty());
    EXPECT_FALSE(window.tasks[0]->skip);
    EXPECT_EQ(window.tasks[1]->outputPath, renamed);
    EXPECT_FALSE(guiCtx().overwriteAll);
    // Nothing was written over.
    for (int i = 1; i <= 3; ++i) {
        // The loop reads the original output names, including that of the renamed file, whose old
        // file has to stay untouched.
        QFile kept(folder.filePath(QString("doc%1.txt.sig").arg(i)));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "content");
    }
}

TEST_F(LastingAnswers, RenameQuestionStartsWithTheExistingPath)
{
    QString offered;
    answerInTurn({press("buttonRename"),
                  [&offered](QDialog &dialog) {
                      // The text is read before the click, because cancelling closes the dialog.
                      offered = dialog.findChild<QLineEdit *>("lineEditNewFileName")->text();
                      dialog.findChild<QPushButton *>("cancelButton")->click();
                  },
                  press("buttonLeave"), press("buttonLeave")},
                 &shown);
    RunWindow window;
    window.run(folder);
    // The field starts with the absolute path, so the user can change the name and keep the
    // folder.
    EXPECT_EQ(offered, QFileInfo(folder.filePath("doc1.txt.sig")).absoluteFilePath());
    // The cancelled rename skips its file; the files left are still verified.
    EXPECT_EQ(window.codes, (std::vector<int>{-1, 0, 0}));
}

TEST_F(LastingAnswers, ANewWindowAsksAgain)
{
    {
        // The inner block destroys the first window before the second is made. The "replace all"
        // given there must end with it.
        answerInTurn({press("buttonReplaceAll")}, &shown);
        RunWindow first;
        first.run(folder);
    }
    EXPECT_FALSE(guiCtx().overwriteAll);
    answerInTurn({press("buttonInterrupt")}, &shown);
    RunWindow second;
    second.run(folder);
    // One question per window. Had the first answer lasted, the second run would have asked
    // nothing, the count would be 1 and the codes would be 0.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(second.codes, (std::vector<int>{-1, -1, -1}));
}

}  // namespace
