// The wizard window and its pages: entering and leaving pages, results
// handed to the next page, the page's task loop (with scripted tasks) and the
// long-term conversion pages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QMutex>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "src/engine/orvprofile.h"
#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/basictypewizardpage.h"
#include "src/qtgui/convertlongwizardpages.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalisabstractactionwizard.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// Per file name, the codes its task answers; "block" waits until released,
// "ask" asks the window to show a message, then answers 0.
struct Script {
    // Guards the script inside next(), which is called from the task threads.
    QMutex lock;
    // Keyed by the bare file name, without the folder; a file that is not listed answers "0".
    std::map<QString, std::string> steps;
    // Starts with no permits, so a "block" task waits for one release. A permit nobody takes stays
    // here and would let a later blocked task straight through.
    QSemaphore unblock;
    // Names in the order their tasks began. It grows over several runs until a test clears it.
    std::vector<QString> started;

    std::string next(const QString &file)
    {
        QMutexLocker locker(&lock);
        started.push_back(file);
        auto found = steps.find(file);
        return found == steps.end() ? "0" : found->second;
    }
};
// Global because the factory creates the tasks, which leaves no place to pass a script in. It has
// to outlive each running task, so a test that gives a run up waits for the abandoned work before
// it ends.
Script *script = nullptr;

class ScriptedTask : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    // Looks up the step for the file and acts on it. Any step other than "block" and "ask" must be
    // a number, as stoi throws on other text; "89" would answer 89.
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *) override
    {
        const std::string step = script->next(QFileInfo(param->inputPath).fileName());
        if (step == "block") {
            script->unblock.acquire();
            return 0;
        }
        if (step == "ask") {
            auto *message = new ShowMessageBoxEvent;
            message->text = "pause";
            // The task thread stops here until the message has been answered, by a user or by the
            // closing of the window.
            guiCtx().postEventAndWait(message);
            return 0;
        }
        return std::stoi(step);
    }
};

// Yields no task, to test a run that cannot start its work.
class NoTaskFactory : public OrvalisAbstractActionQThreadFactory {
public:
    OrvalisAbstractActionQThread *create(QObject *) override { return nullptr; }
};

// A page that records what happens to it and can run scripted tasks.
class RecordingPage : public BasicTypeWizardPage {
public:
    // The log belongs to the wizard and is shared by its pages, so the order of events across
    // pages can be checked. The signals are merely counted or collected.
    RecordingPage(std::vector<std::string> &log, const std::string &name) : log(log), name(name)
    {
        connect(this, &BasicTypeWizardPage::tasksFinished, [this] { ++finished; });
        connect(this, &BasicTypeWizardPage::resultClear, [this] { ++clears; });
        connect(this, &BasicTypeWizardPage::progressSet, [this](ProgressBarEvent p) { progress.push_back(p.value); });
    }
    void enterPage() override
    {
        // Logged before the base class acts, so the entry precedes whatever entering the page sets
        // off.
        log.push_back("enter " + name);
        BasicTypeWizardPage::enterPage();
    }
    bool leavePage() override
    {
        log.push_back("leave " + name);
        return BasicTypeWizardPage::leavePage();
    }
    void showStoredResults() override
    {
        // File names alone are kept, because the folder is a temporary one with a different path
        // each time.
        for (const OVResultEvent &result : storedResults())
            shown << QFileInfo(result.taskParam->inputPath).fileName();
        // Clearing after showing is what makes a result appear once: a second entry finds nothing
        // stored.
        clearResult();
    }
    // Writes a real file for each name, queues a task for it and runs the queue; it returns when
    // the run has ended. Tasks left from an earlier run are still queued, so an empty list of
    // names runs just those.
    void run(const QStringList &names, OrvalisAbstractActionQThreadFactory *factory = nullptr)
    {
        for (const QString &fileName : names) {
            const QString path = folder.filePath(fileName);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("signed content");
            auto param = QSharedPointer<OVTaskParam>::create();
            param->action = guiCtx().currentAction;
            param->inputPath = path;
            pendingTasks.push_back(param);
        }
        // Without a factory of its own, a run gets scripted tasks.
        setThreadFactory(factory ? factory : new OrvalisActionQThreadFactoryOf<ScriptedTask>);
        runPendingTasks("Weryfikacja");
    }
    int pending() const { return pendingTasks.size(); }

    std::vector<std::string> &log;
    std::string name;
    // Removed together with the page, so the task files exist as long as the page does.
    QTemporaryDir folder;
    QStringList shown;
    std::vector<int> progress;
    int finished = 0;
    int clears = 0;
};

class TestWizard : public OrvalisAbstractActionWizard {
public:
    explicit TestWizard(int pages)
    {
        for (int i = 0; i < pages; ++i) {
            auto *page = new RecordingPage(log, std::to_string(i));
            pages_.push_back(page);
            addPage(page);
            // Written after addPage returns, so entries before it show what happened inside that
            // call.
            log.push_back("added " + std::to_string(i));
        }
        // Links each page to the next: results and their withdrawal are passed on, and a finished
        // run moves the wizard forward. Writing i + 1 < size() avoids the unsigned wrap of size()
        // - 1 when there are no pages; a single page gets no links.
        for (size_t i = 0; i + 1 < pages_.size(); ++i) {
            connect(pages_[i], &BasicTypeWizardPage::resultSet, pages_[i + 1], &BasicTypeWizardPage::setResult);
            connect(pages_[i], &BasicTypeWizardPage::resultClear, pages_[i + 1], &BasicTypeWizardPage::clearResult);
            connect(pages_[i], &BasicTypeWizardPage::tasksFinished, this, &OrvalisAbstractActionWizard::nextPage);
        }
    }
    // Runs during the constructor too, when the first page is added; log is already constructed by
    // then.
    void initializePage(int idx) override { log.push_back("initialize " + std::to_string(idx)); }
    RecordingPage *at(int i) { return pages_[i]; }

    std::vector<std::string> log;
    std::vector<RecordingPage *> pages_;
};

class Wizard : public ::testing::Test {
protected:
    // Gives each test a new script and new settings, while a profile that already exists is kept
    // for the following tests.
    void SetUp() override
    {
        EnsureTestApplication();
        script = new Script;
        OrvGuiCtx &context = guiCtx();
        context.guiConfig = std::make_unique<GuiConfig>();
        if (!context.profile)
            context.profile = createProfile(ORVPROFILE_PKCS11).release();
        context.profileKind = 5;  // a token profile verifying: no PIN asked
        context.currentAction = 2;
        context.cancelAll = false;
    }
    void TearDown() override
    {
        // No task may still be running here, since the tasks read the script through the global
        // pointer.
        delete script;
        script = nullptr;
        guiCtx().cancelAll = false;
    }
};

// Closes the progress window of the page's run once it is open, then lets
// the blocked task go.
void cancelWhenRunning(QWidget *page)
{
    // To be set up before the run, because run() does not return until the run is over; the timer
    // fires from the events handled meanwhile.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, page] {
        auto *progress = page->findChild<QtGuiProgressDialog *>();
        if (!progress || !progress->isVisible())
            return;
        // Stopped first, so that no further tick comes while the window closes; deleteLater is
        // needed because the timer is still inside its own signal.
        poll->stop();
        poll->deleteLater();
        // The window is closed while the task is still blocked. Released first, the task could
        // finish normally and there would be nothing to cancel.
        progress->close();
        script->unblock.release();
    });
    poll->start(20);
}

TEST_F(Wizard, FirstPageIsEnteredWhenAddedAndNextPageStopsAtTheEnd)
{
    TestWizard wizard(3);
    // The first page is entered and initialized inside addPage, hence before "added 0"; the other
    // pages are merely added.
    EXPECT_EQ(wizard.log, (std::vector<std::string>{"enter 0", "initialize 0", "added 0", "added 1", "added 2"}));
    EXPECT_EQ(guiCtx().actionWindow, wizard.at(0));

    wizard.log.clear();
    wizard.nextPage();
    EXPECT_EQ(wizard.log, (std::vector<std::string>{"leave 0", "enter 1", "initialize 1"}));
    EXPECT_EQ(wizard.currentIndex(), 1);
    EXPECT_EQ(guiCtx().actionWindow, wizard.at(1));

    wizard.nextPage();
    wizard.log.clear();
    wizard.nextPage();
    // On the last page nextPage still asks the page to leave, but enters nothing and keeps the
    // index.
    EXPECT_EQ(wizard.log, std::vector<std::string>{"leave 2"});
    EXPECT_EQ(wizard.currentIndex(), 2);
}

TEST_F(Wizard, ShortDesktopLimitsTheMinimumHeight)
{
    TestWizard wizard(1);
    const int height = QApplication::primaryScreen()->availableGeometry().height();
    // The expected value follows the screen of the run: a height of 600 gives 480, and 900 or more
    // gives 550.
    EXPECT_EQ(wizard.minimumHeight(), height < 900 ? height - 120 : 550);
    EXPECT_EQ(wizard.windowTitle(), "Orvalis Signature");
}

TEST_F(Wizard, RunForwardsResultsThatTheNextPageShowsOnceOnEntry)
{
    TestWizard wizard(3);
    // When this returns, the finished run has already moved the wizard to page 1, so the checks
    // below look at a page that has been entered.
    wizard.at(0)->run({"a", "b", "c"});
    RecordingPage *second = wizard.at(1);
    EXPECT_EQ(wizard.at(0)->finished, 1);
    EXPECT_EQ(wizard.at(0)->progress.back(), 100);
    // tasksFinished moved the wizard on: the results were shown on entry.
    EXPECT_EQ(wizard.currentIndex(), 1);
    EXPECT_EQ(second->shown, (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(second->storedResults().empty());
    // Entering again adds nothing to the three names, because the first entry cleared the stored
    // results.
    second->enterPage();
    EXPECT_EQ(second->shown.size(), 3);
}

TEST_F(Wizard, ResultsWaitUntilThePageIsEntered)
{
    TestWizard wizard(2);
    OVResultEvent result;
    result.taskParam = QSharedPointer<OVTaskParam>::create();
    result.taskParam->inputPath = "/x/late";
    // The page is not the current one yet, so the result is stored and shows up only once nextPage
    // enters the page.
    wizard.at(1)->setResult(result);
    EXPECT_TRUE(wizard.at(1)->shown.isEmpty());
    wizard.nextPage();
    EXPECT_EQ(wizard.at(1)->shown, QStringList{"late"});
}

TEST_F(Wizard, CancelledRunWithdrawsItsResultsAndCanRunAgain)
{
    TestWizard wizard(2);
    RecordingPage *page = wizard.at(0);
    script->steps["a"] = "block";
    // Has to come before run(), which would otherwise wait for the blocked task with nobody to
    // close the progress window.
    cancelWhenRunning(page);
    page->run({"a", "b", "c"});
    // The running task was given up on: its result, once it completed, was
    // dropped unseen.
    EXPECT_TRUE(waitForAbandonedWork());
    // Only the first task had begun when the window closed; the other two stay queued, which is
    // why pending() is 2 below.
    EXPECT_EQ(script->started, std::vector<QString>{"a"});
    EXPECT_EQ(page->clears, 0);
    EXPECT_TRUE(page->storedResults().empty());
    EXPECT_EQ(page->finished, 0);
    EXPECT_EQ(wizard.currentIndex(), 0);
    EXPECT_EQ(page->pending(), 2);
    // One closing 100 %, however many progress events came after it.
    EXPECT_EQ(std::count(page->progress.begin(), page->progress.end(), 100), 1);
    EXPECT_TRUE(wizard.at(1)->storedResults().empty());

    // A new run starts clean.
    script->steps.clear();
    // No new names: this runs the two tasks left over. The list of started files still holds "a"
    // from the first run, so it reads a, b, c, while the next page gets results for b and c alone.
    page->run({});
    EXPECT_EQ(script->started, (std::vector<QString>{"a", "b", "c"}));
    EXPECT_EQ(page->finished, 1);
    EXPECT_EQ(wizard.at(1)->shown, (QStringList{"b", "c"}));
}

TEST_F(Wizard, RunWithoutTasksEndsAtOnceOrWithoutFinishing)
{
    TestWizard wizard(2);
    // An empty queue counts as a finished run, so the wizard moves on to page 1.
    wizard.at(0)->run({});
    EXPECT_EQ(wizard.at(0)->finished, 1);
    EXPECT_EQ(wizard.currentIndex(), 1);

    // A factory that makes no task stops the run: the progress window
    // closes and the wizard stays.
    RecordingPage *page = wizard.at(1);
    // The task for "x" cannot be created: it stays queued, the run does not count as finished, and
    // the progress jumps to 100 once.
    page->run({"x"}, new NoTaskFactory);
    EXPECT_EQ(page->finished, 0);
    EXPECT_EQ(page->pending(), 1);
    EXPECT_EQ(page->progress, std::vector<int>{100});
}

TEST_F(Wizard, PageAnswersTheTasksRequests)
{
    TestWizard wizard(1);
    ModalAnswerer answerer;
    auto *message = new ShowMessageBoxEvent;
    message->text = "Komunikat zadania";
    // Posted as a task would; the page shows it and wakes the waiters.
    QCoreApplication::postEvent(wizard.at(0), message);
    QCoreApplication::processEvents();
    // Gives the message box up to 50 rounds of at most 20 ms each, about a second, to appear.
    for (int i = 0; i < 50 && answerer.boxes.empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Komunikat zadania");
}

// The wizard closed while its first page runs, each way a user closes it:
// the run is given up on and the wizard goes at once, moving on no more.
// A message the task is waiting on is answered by the close.
TEST_F(Wizard, ClosingDuringARunGivesItUpAndClosesAtOnce)
{
    enum class Way { Window, Escape, Cancel, Close };
    struct Case {
        const char *what;
        Way way;
        const char *step;
    };
    const Case cases[] = {
        {"the window's close", Way::Window, "block"},
        {"Escape", Way::Escape, "block"},
        {"Anuluj", Way::Cancel, "block"},
        {"Zamknij", Way::Close, "block"},
        {"the window's close while a message waits", Way::Window, "ask"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The script lives through all the cases, so its steps and the list of started files are
        // set anew for each.
        script->steps = {{"a", c.step}};
        script->started.clear();
        TestWizard wizard(2);
        wizard.show();
        RecordingPage *page = wizard.at(0);
        QtGuiSignDialogButtonBox *box = wizard.findChild<QtGuiSignDialogButtonBox *>("buttonBox");
        const bool blocks = std::string(c.step) == "block";
        bool closed = false, hiddenAtOnce = false, messageAnswered = false, released = false;
        int abandonedAtClose = 0;
        // Becomes null when the box is deleted, so the later checks do not touch a box that is
        // gone.
        QPointer<QMessageBox> message;
        // Once the task is let go, or its message answered, a run the close
        // left going ends too.
        const auto letGo = [&] {
            // Releases once, and only for a blocked task: a spare permit would stay in the
            // semaphore and let the next case's task through before the wizard is closed.
            if (blocks && !released)
                script->unblock.release();
            released = true;
            if (message && message->isVisible())
                message->reject();
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // If closing did not end the run, the next tick lets the task go, so the test fails on
            // its checks and does not hang.
            if (closed) {
                letGo();
                return;
            }
            auto *progress = page->findChild<QtGuiProgressDialog *>();
            if (!progress || !progress->isVisible())
                return;
            if (std::string(c.step) == "ask") {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *shown = qobject_cast<QMessageBox *>(top); shown && shown->isVisible())
                        message = shown;
                // In the "ask" case the close waits until the message is visible, since the case
                // is about a task that is waiting for its answer.
                if (!message)
                    return;
            }
            // Set before the close, so a tick that arrives while the window is closing does not
            // close it a second time.
            closed = true;
            switch (c.way) {
            case Way::Window:
                wizard.close();
                break;
            case Way::Escape:
                QTest::keyClick(&wizard, Qt::Key_Escape);
                break;
            case Way::Cancel:
                box->cancelButton->click();
                break;
            case Way::Close:
                box->closeButton->click();
                break;
            }
            // Read in the same callback, right after the close and before run() returns; this is
            // what "at once" means in the checks.
            hiddenAtOnce = !wizard.isVisible();
            abandonedAtClose = abandonedWorkCount();
            messageAnswered = message && !message->isVisible();
        });
        poll.start(20);
        page->run({"a", "b"});
        poll.stop();
        ASSERT_TRUE(closed);
        EXPECT_TRUE(hiddenAtOnce);
        EXPECT_EQ(abandonedAtClose, 1);
        // With a blocked task there is no message and the flag stays false; with "ask" the close
        // must have answered it.
        EXPECT_EQ(messageAnswered, !blocks);
        // The abandoned task may still be blocked; without this release the wait for abandoned
        // work below could not succeed.
        letGo();
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Rejected);
        EXPECT_FALSE(page->findChild<QtGuiProgressDialog *>());
        EXPECT_EQ(page->finished, 0);
        // A closed wizard must not move on, even when asked directly.
        wizard.nextPage();
        EXPECT_EQ(wizard.currentIndex(), 0);
        EXPECT_TRUE(waitForAbandonedWork());
        // The second file was queued but must not have started after the close.
        EXPECT_EQ(script->started, std::vector<QString>{"a"});
        EXPECT_TRUE(wizard.at(1)->storedResults().empty());
    }
}

// Without a run, Escape and Anuluj close the wizard at once.
TEST_F(Wizard, ClosingWithoutARunClosesAtOnce)
{
    // One pass presses Escape, the other clicks the cancel button; both must hide the wizard and
    // leave it rejected.
    for (const bool escape : {false, true}) {
        TestWizard wizard(1);
        wizard.show();
        if (escape)
            QTest::keyClick(&wizard, Qt::Key_Escape);
        else
            wizard.findChild<QtGuiSignDialogButtonBox *>("buttonBox")->cancelButton->click();
        EXPECT_FALSE(wizard.isVisible()) << escape;
        EXPECT_EQ(wizard.result(), QDialog::Rejected) << escape;
    }
}

// ---- long-term conversion pages

TEST_F(Wizard, StartPageListsTheFilesTickedAndRefusesAnEmptyChoice)
{
    ConvertLongStartWizardPage page;
    QStringList files{"/a/one.xml", "/a/two.p7s"};
    page.setFiles(files);
    // Entering the page builds the list, with the files in the order given and ticked from the
    // start.
    page.enterPage();
    QtGuiSelectedFilesTreeWidget *list = page.fileList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "/a/two.p7s");
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);

    int finished = 0, results = 0;
    QObject::connect(&page, &BasicTypeWizardPage::tasksFinished, [&] { ++finished; });
    QObject::connect(&page, &BasicTypeWizardPage::resultSet, [&] { ++results; });
    for (int i = 0; i < 2; ++i)
        list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    // Has to exist before startConversion, whose message box would otherwise wait for an answer.
    ModalAnswerer answerer;
    page.startConversion();
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(answerer.boxes[0].text, "Nie wybrano żadnego dokumentu.");
    // With nothing ticked the page stops at the message: no result is sent on and the run does not
    // count as finished.
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(results, 0);
}

TEST_F(Wizard, EndPageShowsEachResultAsAnEntryOnce)
{
    ConvertLongEndWizardPage page;
    guiCtx().currentAction = 8;
    for (const char *path : {"/a/one.xml", "/a/two.p7s"}) {
        OVResultEvent result;
        result.taskParam = QSharedPointer<OVTaskParam>::create();
        result.taskParam->inputPath = path;
        result.taskParam->outputPath = path;
        // The path with "two" gets code 89 and the other one 0, so the page has two different
        // outcomes to list.
        result.addResult(std::string(path).find("two") != std::string::npos ? 89 : 0, QString(), 8, true);
        page.setResult(result);
    }
    // Withdrawn results are gone, with the entry a result brought along.
    OVResultEvent withdrawn;
    withdrawn.taskParam = QSharedPointer<OVTaskParam>::create();
    // This result brings a ready-made tree entry that is in no tree yet; clearing the page before
    // it is entered withdraws both.
    withdrawn.resultItem = new QTreeWidgetItem(QStringList("prepared"));
    ConvertLongEndWizardPage other;
    other.setResult(withdrawn);
    other.clearResult();
    EXPECT_TRUE(other.storedResults().empty());

    page.enterPage();
    QtGuiSelectedFilesTreeWidget *list = page.fileList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "/a/one.xml");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "/a/two.p7s");
    // A second entry must not list the same results again, so the count stays at two.
    page.enterPage();
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

}  // namespace
