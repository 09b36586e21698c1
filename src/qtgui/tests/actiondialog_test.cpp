// The task loop of the action window, driven by a test window and scripted
// tasks: progress, cancelling, wrong PINs, exceptions, requests and closing.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMutex>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalisabstractactiondialog.h"
#include "src/qtgui/orvalisabstractactionwizard.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/tests/eventwait.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// What a file's task does on each call, in order: a code, "throw",
// "message" (asks the window to show a message, then answers 0), "block"
// (waits until the GUI thread lets it go, then answers 0), "late report"
// (as "block", then adds kLateReport to the report) or "hold" (as "block",
// released by `hold`, then adds kHeldReport).
constexpr char kLateReport[] = "raport zadania porzuconego";
constexpr char kHeldReport[] = "raport zadania dokończonego";
// Shared by the GUI thread and the task threads: `lock` guards the steps and the log. Both
// semaphores start at zero, so a task that acquires one waits until the test releases it.
struct Script {
    QMutex lock;
    // The key is the bare file name, without its folder.
    std::map<QString, std::vector<std::string>> steps;
    std::vector<std::string> log;
    QSemaphore unblock;
    QSemaphore hold;

    // Takes the file's next step off the list, so a repeated task gets the following one: {"46",
    // "146", "0"} answers 46, then 146, then 0. A file with no steps left, or none at all, answers
    // "0".
    std::string next(const QString &file)
    {
        QMutexLocker locker(&lock);
        log.push_back("start " + file.toStdString());
        std::vector<std::string> &list = steps[file];
        if (list.empty())
            return "0";
        std::string step = list.front();
        list.erase(list.begin());
        return step;
    }
    void note(const std::string &entry)
    {
        QMutexLocker locker(&lock);
        log.push_back(entry);
    }
};
// Global because the factory makes the tasks without handing them a script. It is valid between
// SetUp() and TearDown().
Script *script = nullptr;

// A task that does no real work: it looks up its input file's next step and acts on it.
class ScriptedTask : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *) override
    {
        const std::string step = script->next(QFileInfo(param->inputPath).fileName());
        if (step == "throw")
            throw std::runtime_error("task failed");
        if (step == "message") {
            auto *message = new ShowMessageBoxEvent;
            message->text = "pause";
            // The task stays in this call while the box is open, which lets a test cancel or close
            // the window in the middle of a task.
            guiCtx().postEventAndWait(message);
            return 0;
        }
        if (step == "block" || step == "late report") {
            // The report is added after the wait, so it comes at a moment the test chooses,
            // possibly when the window has already given the task up.
            script->unblock.acquire();
            if (step == "late report")
                guiCtx().appendReport(kLateReport);
            return 0;
        }
        if (step == "hold") {
            script->hold.acquire();
            guiCtx().appendReport(kHeldReport);
            return 0;
        }
        // What is left must be a number, such as "77" for code 77; std::stoi throws on other text,
        // which would then look like the "throw" step.
        return std::stoi(step);
    }
};

// A copy of what one statusSet signal carried, kept so that tests can check it after the event and
// its item are gone.
struct Reported {
    QString file;
    int code = 0;
    QString texts;
    QStringList lines;
    // The entry the file list would show: its type (-1 none), text, icon.
    int entryType = -1;
    QString entryText;
    bool icon = false;
};

// The GUI context holds a signing profile before the window asks for one;
// the window's end releases it with the engine context.
struct ProfileReady {
    ProfileReady()
    {
        // A profile that is already there is kept; otherwise the context takes over the new one as
        // a raw pointer.
        if (!guiCtx().profile)
            guiCtx().profile = createProfile(ORVPROFILE_PKCS11).release();
    }
};

// Bases are constructed in the order they are listed, so ProfileReady must stay first for the
// profile to exist before the dialog's constructor runs.
class TestWindow : private ProfileReady, public OrvalisAbstractActionDialog {
public:
    TestWindow()
    {
        connect(this, &OrvalisAbstractActionDialog::statusSet, [this](OVResultEvent *event) {
            Reported entry;
            entry.file = QFileInfo(event->taskParam->inputPath).fileName();
            entry.code = event->resultCode(0);
            entry.texts = *event->allResultTexts();
            // This window puts the item into no tree, so the slot deletes it once its type, texts
            // and icon are copied.
            if (QTreeWidgetItem *item = event->resultItem) {
                entry.entryType = item->type();
                entry.entryText = item->text(0);
                entry.icon = !item->icon(0).isNull();
                for (int i = 0; i < item->childCount(); ++i)
                    entry.lines << item->child(i)->text(0);
                delete item;
            }
            reported.push_back(entry);
        });
        connect(this, &OrvalisAbstractActionDialog::progressSet, [this](ProgressBarEvent progress) {
            progressValues.push_back(progress.value);
            progressTexts << QFileInfo(progress.text).fileName();
            // Progress goes into the same log as the task starts, so that a test can check how the
            // two interleave.
            script->note("progress " + std::to_string(progress.value));
        });
    }
    // Verifies `files` signed files of the folder: nothing is written.
    void run(int files, const char *content = "signed content")
    {
        // Files are named file1, file2 and so on. A second run on the same window writes the same
        // paths again, and zero files queue nothing.
        for (int i = 1; i <= files; ++i) {
            const QString path = folder.filePath(QString("file%1").arg(i));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(content);
            auto param = QSharedPointer<OVTaskParam>::create();
            // The action is taken as the file is queued, so a test sets currentAction before
            // calling run().
            param->action = guiCtx().currentAction;
            param->inputPath = path;
            pendingTasks.push_back(param);
        }
        // A factory given to useFactory() before the run stays in place; without one the scripted
        // tasks are used.
        if (!factorySet)
            setThreadFactory(new OrvalisActionQThreadFactoryOf<ScriptedTask>);
        runTasks("Weryfikacja");
    }
    void useFactory(OrvalisAbstractActionQThreadFactory *factory)
    {
        setThreadFactory(factory);
        factorySet = true;
    }
    void refuse(const QString &file, int code) { rejectedFiles.push_back(qMakePair(file, code)); }
    // Starts a run without queuing files, to try a second start while the first is going on.
    void startAgain() { runTasks("Weryfikacja"); }
    void displayResults() override { ++displayed; }
    void startAction() override { ++actionStarts; }
    void pressNext() { verifyBeforeActionStart(); }
    // Waits (serving events) until the run has shown its results or the
    // window has closed.
    void waitForEnd()
    {
        QElapsedTimer safety;
        safety.start();
        // After 60 seconds the wait ends anyway, and the test's expectations then fail instead of
        // the test hanging here. `displayed` is not reset here, so a second run on one window
        // needs it set back to 0 first.
        while (displayed == 0 && isVisible() && safety.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QTemporaryDir folder;
    std::vector<Reported> reported;
    std::vector<int> progressValues;
    QStringList progressTexts;
    int displayed = 0;
    int actionStarts = 0;
    bool factorySet = false;
};

// Runs `step` on each of the next `count` modal windows, passing its text.
void onModalWindows(int count, std::function<void(QMessageBox *)> step)
{
    // Ends the chain: with count 2 the first window arms a watch for one more, the second arms
    // none.
    if (count == 0)
        return;
    WhenModalShown([count, step](QWidget *modal) {
        // The next watch is armed before `step` runs, because `step` usually closes this window
        // and the next one may follow at once. `step` gets null if the modal window is not a
        // message box.
        onModalWindows(count - 1, step);
        step(qobject_cast<QMessageBox *>(modal));
    });
}

// Runs each test on a fresh script and configuration. The GUI context is shared by the whole
// process, so the values a test depends on are set again here.
class TaskLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        script = new Script;
        OrvGuiCtx &context = guiCtx();
        context.guiConfig = std::make_unique<GuiConfig>();
        context.profileKind = 5;  // a token profile verifying: no PIN asked
        context.currentAction = 2;
        context.cancelAll = false;
    }
    void TearDown() override
    {
        guiCtx().guiConfig.reset();
        guiCtx().cancelAll = false;
        // Tasks reach the script through the global pointer, so a test must let its tasks finish
        // before it ends.
        delete script;
        script = nullptr;
    }
};

TEST_F(TaskLoop, ThreeFilesProgressOneAfterAnother)
{
    TestWindow window;
    window.run(3);
    window.waitForEnd();
    // The values are whole percents rounded down: 100/3 is 33, 200/3 is 66 and 300/3 is 100.
    EXPECT_EQ(window.progressValues, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(window.progressTexts, (QStringList{"file1", "file2", "file3"}));
    // The second file starts after the first one's progress, which shows that the tasks run one at
    // a time.
    EXPECT_EQ(script->log, (std::vector<std::string>{"start file1", "progress 33", "start file2", "progress 66",
                                                      "start file3", "progress 100"}));
    ASSERT_EQ(window.reported.size(), 3u);
    for (const Reported &entry : window.reported)
        EXPECT_EQ(entry.code, 0) << entry.file.toStdString();
    EXPECT_EQ(window.displayed, 1);
}

TEST_F(TaskLoop, NoPendingTaskShowsResultsAtOnce)
{
    TestWindow window;
    window.run(0);
    // There is no wait before this check: with nothing queued the results must be shown before
    // run() returns.
    EXPECT_EQ(window.displayed, 1);
    EXPECT_TRUE(window.progressValues.empty());
}

TEST_F(TaskLoop, CancelDuringSecondOfFourSkipsTheRest)
{
    script->steps["file2"] = {"message"};
    TestWindow window;
    onModalWindows(1, [&window](QMessageBox *box) {
        // The cancel comes while file2's task waits for its message. Accepting the box lets that
        // task finish with 0, so the skip begins with file3.
        window.cancelTaskExceution();
        box->accept();
    });
    window.run(4);
    window.waitForEnd();
    // Skipped files advance the progress as well, so the bar still reaches 100.
    EXPECT_EQ(window.progressValues, (std::vector<int>{25, 50, 75, 100}));
    ASSERT_EQ(window.reported.size(), 4u);
    EXPECT_EQ(window.reported[0].code, 0);
    EXPECT_EQ(window.reported[1].code, 0);
    for (int i : {2, 3}) {
        EXPECT_EQ(window.reported[i].code, -1);
        EXPECT_EQ(window.reported[i].lines, QStringList{"Dokument pominięty na żądanie użytkownika"});
    }
    EXPECT_EQ(window.displayed, 1);
}

TEST_F(TaskLoop, WrongPinTwiceThenRightGivesOneResult)
{
    // Codes 46 and 146 both bring up the wrong PIN message and run the same file again, each using
    // up one step. The third step is the one that is reported.
    script->steps["file1"] = {"46", "146", "0"};
    QStringList messages;
    TestWindow window;
    onModalWindows(2, [&messages](QMessageBox *box) {
        messages << box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->accept();
    });
    window.run(1);
    window.waitForEnd();
    EXPECT_EQ(messages, (QStringList{"Błędny Pin!", "Błędny Pin!"}));
    ASSERT_EQ(window.reported.size(), 1u);
    EXPECT_EQ(window.reported[0].code, 0);
    // The repeated attempts add no progress of their own.
    EXPECT_EQ(window.progressValues, std::vector<int>{100});
}

TEST_F(TaskLoop, MissingPinIsToldAndAskedAgain)
{
    // Code 35 has its own message but is handled like a wrong PIN: the file runs again and gives
    // one result.
    script->steps["file1"] = {"35", "0"};
    QStringList messages;
    TestWindow window;
    onModalWindows(1, [&messages](QMessageBox *box) {
        messages << box->text();
        box->accept();
    });
    window.run(1);
    window.waitForEnd();
    EXPECT_EQ(messages, QStringList{"Brak Pinu tokenu do podpisu!"});
    ASSERT_EQ(window.reported.size(), 1u);
    EXPECT_EQ(window.reported[0].code, 0);
}

TEST_F(TaskLoop, ExceptionAndErrorEachGiveOneResultAndOneProgress)
{
    script->steps["file1"] = {"throw"};
    script->steps["file2"] = {"77"};
    TestWindow window;
    window.run(3);
    window.waitForEnd();
    ASSERT_EQ(window.reported.size(), 3u);
    // An exception leaving the task is reported as -20, while an ordinary error code such as 77
    // comes through unchanged. Neither stops the files after it.
    EXPECT_EQ(window.reported[0].code, -20);
    EXPECT_EQ(window.reported[1].code, 77);
    EXPECT_EQ(window.reported[2].code, 0);
    EXPECT_EQ(window.progressValues, (std::vector<int>{33, 66, 100}));
}

TEST_F(TaskLoop, GuiServesEventsWhileATaskRuns)
{
    script->steps["file1"] = {"block"};
    TestWindow window;
    // The task blocks on the semaphore, so if run() waited for it on this thread, the timer below
    // would never be set.
    window.run(1);
    // Only the GUI thread's event loop lets the task go.
    QTimer::singleShot(0, [] { script->unblock.release(); });
    window.waitForEnd();
    ASSERT_EQ(window.reported.size(), 1u);
    EXPECT_EQ(window.reported[0].code, 0);
}

TEST_F(TaskLoop, SecondStartDuringARunIsRefused)
{
    // Holding file1 at the semaphore makes sure the run is still going on when the second start is
    // tried.
    script->steps["file1"] = {"block"};
    TestWindow window;
    window.run(2);
    EXPECT_TRUE(window.isRunning());
    window.pressNext();
    window.startAgain();
    script->unblock.release();
    window.waitForEnd();
    EXPECT_EQ(window.actionStarts, 0);
    // Two progress values and two results mean that neither attempt queued or repeated anything.
    EXPECT_EQ(window.progressValues, (std::vector<int>{50, 100}));
    EXPECT_EQ(window.reported.size(), 2u);
}

TEST_F(TaskLoop, ClosingMidRunAnswersWaitsAndCloses)
{
    // Rejected (Escape, Cancel) or closed from the title bar.
    for (bool byCloseButton : {false, true}) {
        script->log.clear();
        script->steps["file1"] = {"message"};
        // The previous pass leaves cancelAll true, as checked at its end, which would skip this
        // pass's files from the start.
        guiCtx().cancelAll = false;
        TestWindow window;
        bool boxClosedByWindow = false;
        onModalWindows(1, [&window, &boxClosedByWindow, byCloseButton](QMessageBox *box) {
            if (byCloseButton)
                window.close();
            else
                window.reject();
            // The open request is answered at once; the window waits for its task.
            boxClosedByWindow = !box->isVisible();
            // The box is gone but file1's task has not come back yet, so the window must still be
            // there.
            EXPECT_TRUE(window.isVisible());
        });
        window.run(3);
        window.waitForEnd();
        EXPECT_TRUE(boxClosedByWindow) << byCloseButton;
        EXPECT_FALSE(window.isVisible()) << byCloseButton;
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_TRUE(guiCtx().cancelAll);
        // Closing differs from cancelling: file1, already started, is reported, but file2 and
        // file3 get no skipped entries and the progress stays at 33.
        ASSERT_EQ(window.reported.size(), 1u);
        EXPECT_EQ(window.progressValues, std::vector<int>{33});
        EXPECT_EQ(script->log.front(), "start file1");
        EXPECT_EQ(std::count(script->log.begin(), script->log.end(), "start file2"), 0);
    }
}

TEST_F(TaskLoop, TaskGivenUpOnReportsNothingIntoTheContextOrTheNextRun)
{
    // The two runs wait on different semaphores, so the test decides which task comes back first.
    script->steps["file1"] = {"late report", "hold"};
    // True once file1 has been started `times` times in all. The log is read under the lock
    // because a task may be writing to it.
    auto started = [](int times) {
        return waitFor([times] {
            QMutexLocker locker(&script->lock);
            return std::count(script->log.begin(), script->log.end(), "start file1") == times;
        });
    };
    TestWindow window;
    window.run(1);
    ASSERT_TRUE(started(1));
    // The task is blocked and cannot finish, so the cancel shows the results at once and leaves
    // one piece of abandoned work behind.
    window.cancelTaskExceution();
    ASSERT_EQ(window.displayed, 1);
    ASSERT_EQ(abandonedWorkCount(), 1);

    // The next run's task is at work when the first one comes back.
    guiCtx().cancelAll = false;
    // Without this reset waitForEnd() would return at once, on the results of the first run.
    window.displayed = 0;
    window.run(1);
    ASSERT_TRUE(started(2));
    script->unblock.release();
    // The first task has now added its report while the second still waits on `hold`, the moment
    // when a mix-up of the two would show.
    ASSERT_TRUE(waitForAbandonedWork());
    EXPECT_FALSE(guiCtx().resultText().contains(kLateReport));
    script->hold.release();
    window.waitForEnd();

    // One entry for each run: the abandoned task counts as skipped with -1, and its later 0 adds
    // no third entry.
    ASSERT_EQ(window.reported.size(), 2u);
    EXPECT_EQ(window.reported[0].code, -1);
    EXPECT_EQ(window.reported[1].code, 0);
    EXPECT_TRUE(window.reported[1].texts.contains(kHeldReport));
    EXPECT_FALSE(window.reported[1].texts.contains(kLateReport)) << window.reported[1].texts.toStdString();
    EXPECT_TRUE(guiCtx().resultText().contains(kHeldReport));
    EXPECT_FALSE(guiCtx().resultText().contains(kLateReport));
}

TEST_F(TaskLoop, RefusedFilesAreReportedWithTheirCode)
{
    TestWindow window;
    window.refuse("bad.txt", -15);
    // Refused files are reported by this call alone, with no run and no task.
    window.reportRejectedFiles();
    ASSERT_EQ(window.reported.size(), 1u);
    EXPECT_EQ(window.reported[0].file, "bad.txt");
    EXPECT_EQ(window.reported[0].code, -15);
}

TEST_F(TaskLoop, ToolbarFollowsTheView)
{
    TestWindow window;
    auto *toolbar = window.findChild<OVToolBar *>("ovFileToolbar");
    ASSERT_TRUE(toolbar);
    for (int id : {2, 3, 4, 5, 6, 8, 7})
        EXPECT_TRUE(toolbar->toolAction(id)) << id;
    // toolAction() gives null for an id the current view does not have: 14 is missing in the file
    // view, and 2 is missing in the results view.
    EXPECT_FALSE(toolbar->toolAction(14));
    window.showResultsView(false);
    EXPECT_FALSE(toolbar->toolAction(2));
    EXPECT_TRUE(toolbar->toolAction(14));
    // Action 12 depends on the argument of showResultsView(): absent after false, present after
    // true.
    EXPECT_FALSE(toolbar->toolAction(12));
    window.showResultsView(true);
    EXPECT_TRUE(toolbar->toolAction(12));
    // Disabling an action leaves it on the toolbar, so the lookup below still finds it.
    window.setToolbarActionEnabled(12, false);
    EXPECT_FALSE(toolbar->toolAction(12)->isEnabled());
}

// The entries of skipped files and of files whose output step fails, by
// action, on an engine context that already holds every secret (each window
// releases it when it goes).
class TaskEntries : public TaskLoop {
protected:
    void SetUp() override
    {
        TaskLoop::SetUp();
        // Set after the base SetUp(), which would otherwise put 5 back.
        guiCtx().profileKind = 1;
    }
    // To be called before each window is made, since the window before it released its engine
    // context. A failed ASSERT leaves just this helper, before the engine is handed to the GUI
    // context.
    static void engineHoldingEverySecret()
    {
        auto *engine = new ORVctx;
        ASSERT_EQ(engine->cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
        engine->keyManager.setContext(engine);
        engine->cfgManager.setOption(ORVOPT_REMEMBER_PIN_TIME, 10, true);
        for (int kind : {1, 2, 8, 16, 64})
            ASSERT_EQ(orvStorePINUtf8(engine, kind, "0000"), 0);
        guiCtx().coreCtx = engine;
    }
};

const char kSkipped[] = "Dokument pominięty na żądanie użytkownika";

TEST_F(TaskEntries, SkippedFilesGetTheEntryOfTheirAction)
{
    // With `fileEntry` an item of type 1002 holds the message as its child line; with `resultLine`
    // an item of type 0 has the message as its own text. With both false there is no item at all.
    struct Case {
        int action;
        bool fileEntry;
        bool resultLine;
    };
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, false},
                          {5, false, true},  {6, false, true}, {7, false, true}, {8, true, false},
                          {9, true, false},  {12, false, false}};
    for (const Case &c : cases) {
        guiCtx().currentAction = c.action;
        // Already set when the run starts, so the single file is skipped and no scripted step is
        // needed.
        guiCtx().cancelAll = true;
        engineHoldingEverySecret();
        TestWindow window;
        window.run(1);
        window.waitForEnd();
        ASSERT_EQ(window.reported.size(), 1u) << c.action;
        const Reported &entry = window.reported[0];
        EXPECT_EQ(entry.code, -1) << c.action;
        if (c.fileEntry) {
            EXPECT_EQ(entry.entryType, 1002) << c.action;
            EXPECT_EQ(entry.lines, QStringList{kSkipped}) << c.action;
            // Actions 2 and 3 put an icon on the file entry, while 8 and 9 give the same entry
            // without one.
            EXPECT_EQ(entry.icon, c.action == 2 || c.action == 3) << c.action;
        } else if (c.resultLine) {
            EXPECT_EQ(entry.entryType, 0) << c.action;
            EXPECT_EQ(entry.entryText, kSkipped) << c.action;
        } else {
            EXPECT_EQ(entry.entryType, -1) << c.action;
        }
        EXPECT_EQ(window.progressValues, std::vector<int>{100});
    }
}

TEST_F(TaskEntries, FailedOutputStepGetsTheErrorLineOfItsAction)
{
    // A null prefix means that the code is reported but the entry has no lines, as for action 5.
    struct Case {
        int action;
        const char *prefix;
    };
    const Case cases[] = {{2, "Błąd weryfikacji podpisu: "},
                          {3, "Błąd weryfikacji podpisu: "},
                          {8, "Błąd tworzenia postaci LONG: "},
                          {9, "Błąd tworzenia postaci archiwalnej: "},
                          {5, nullptr}};
    for (const Case &c : cases) {
        guiCtx().currentAction = c.action;
        engineHoldingEverySecret();
        TestWindow window;
        // The verifying tasks replace the scripted ones under every action, so the cases differ in
        // the action alone.
        window.useFactory(new OrvalisVerifyThreadFactory);
        window.run(1, "");  // an empty input: 202
        window.waitForEnd();
        ASSERT_EQ(window.reported.size(), 1u) << c.action;
        EXPECT_EQ(window.reported[0].code, 202) << c.action;
        // The line is the action's prefix followed by the context's text for 202, so action 8
        // gives "Błąd tworzenia postaci LONG: " and then that text.
        if (c.prefix)
            EXPECT_EQ(window.reported[0].lines, QStringList{QString(c.prefix) + guiCtx().errorText(202)}) << c.action;
        else
            EXPECT_TRUE(window.reported[0].lines.isEmpty());
    }
}

// Each next action window, and a wizard, opens with its frame where the
// last hidden one stood; one left off the screen comes back inside the
// screen's available area.
TEST_F(TaskLoop, ActionWindowsOpenWhereTheLastOneStoodOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint corner;
    {
        TestWindow window;
        // setGeometry() places the area inside the frame, so the offset leaves room for a border
        // and a title bar.
        window.setGeometry(QRect(screen.topLeft() + QPoint(4, 24), window.size()));
        corner = OVGuiUtils::frameGeometry(window).topLeft();
        // A frame reaching off the screen would be moved when the next window opens, and `corner`
        // would be the wrong expectation.
        ASSERT_TRUE(screen.contains(OVGuiUtils::frameGeometry(window)));
        window.hide();
    }
    // Two rounds, because an error the size of the frame, such as saving one corner and restoring
    // the other, would add up from window to window.
    for (int round = 1; round <= 2; ++round) {
        TestWindow window;
        EXPECT_EQ(OVGuiUtils::frameGeometry(window).topLeft(), corner) << "window " << round;
        window.hide();
    }
    // One point lies to the upper left and one beyond the lower right corner, so the correction is
    // tried in both directions.
    for (const QPoint &away : {QPoint(-500, -400), screen.bottomRight() + QPoint(100, 100)}) {
        {
            TestWindow window;
            window.move(away);
            window.hide();
        }
        {
            TestWindow window;
            EXPECT_TRUE(screen.contains(OVGuiUtils::frameGeometry(window))) << away.x() << "," << away.y();
        }
        // The wizard is a separate class from the action window, so its placement is checked on
        // its own.
        OrvalisAbstractActionWizard wizard;
        wizard.show();
        EXPECT_TRUE(screen.contains(OVGuiUtils::frameGeometry(wizard))) << "wizard, " << away.x() << "," << away.y();
        wizard.hide();
    }
}

}  // namespace
