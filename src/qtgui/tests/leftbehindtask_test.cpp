// A worker task that its window gave up on while it waited for a silent
// service, on the shared softhsm2 set-up: what it does once its call has
// returned reaches only the engine context it was made with, and under
// "ask every time" the token is logged out once no task uses it.

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/config/contextentry.h"
#include "src/qtgui/actionthreads.h"
#include "src/qtgui/enginecontextuse.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/signingtokenuse.h"
#include "src/qtgui/taskticket.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/signpeers.h"
#include "src/qtgui/tests/testfiles.h"
#include "testsupport/silent_listener.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;
using signingsetup::TaskOutcome;
using signingsetup::tokenLoggedIn;
using testfiles::q;

constexpr int kCadesCms = 1;
constexpr int kEnveloping = 1;
constexpr int kBasicForm = 4;
constexpr int kTimestampedForm = 5;

std::string silentUrl(const orvalis::test::SilentListener &silent)
{
    return "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
}

// Overlapping entries into one engine context while it lives.
class OverlapRecorder {
public:
    OverlapRecorder()
        : previous_(setContextOverlapHandler([this](const ContextOverlap &overlap) {
              const std::lock_guard<std::mutex> guard(lock_);
              seen_.push_back(overlap.function + " while " + overlap.heldBy);
          }))
    {
    }
    ~OverlapRecorder() { setContextOverlapHandler(previous_); }
    std::vector<std::string> seen()
    {
        const std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> seen_;
    ContextOverlapHandler previous_;
};

// Serves events, without a limit the test would measure, until the task
// holding `context` has ended.
bool waitForEndOfUse(ORVctx *context)
{
    return waitFor([context] { return !engineContextInUse(context); }, 120000);
}

class LeftBehindTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
    }
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // A task of `setup` started as its window would, the window's hold on
    // it kept in `ticket`.
    void start(SigningSetup &setup, OrvalisAbstractActionQThread *task, const QSharedPointer<OVTaskParam> &record,
               int action)
    {
        ticket = std::make_shared<TaskTicket>();
        setup.start(task, record, action, first, ticket);
    }

    TaskOutcome first;
    std::shared_ptr<TaskTicket> ticket;
};

// Run 1 verifies a file while the OCSP responder stays silent; its window
// gives up on it and closes, and the next window's run 2 waits for the same
// responder on the engine context it built. Run 1's calls once its wait has
// ended (its report, the document's digest, the verification time, the
// error text) and its end reach its own context: no context is entered by
// two threads at once.
TEST_F(LeftBehindTask, ItsLateCallsReachOnlyTheContextItWasMadeWith)
{
    if (!contextEntryChecked())
        GTEST_SKIP() << "the check of engine context entries runs in the test build";
    SigningSetup setup;
    setup.trustPki();
    const auto signing = setup.signTask(setup.write("umowa.txt", "Umowa.\n"), kCadesCms, kEnveloping);
    ASSERT_LE(setup.sign(signing).code, 10);
    const QString signedFile = signing->outputPath;
    OrvGuiCtx &ctx = setup.context();
    const auto verification = [&] {
        OVTaskList tasks;
        FailedFileList failed;
        EXPECT_TRUE(ctx.prepareFileTasks(ActionVerify, {signedFile}, tasks, failed));
        return tasks.value(0);
    };

    orvalis::test::SilentListener silent;
    setup.askOcspAt(silentUrl(silent), 3000);
    OverlapRecorder overlaps;
    ORVctx *const firstContext = ctx.coreCtx;
    start(setup, new ActionThreadVerify(setup.window()), verification(), ActionVerify);
    ASSERT_TRUE(waitFor([&] { return silent.called(); }));
    ASSERT_TRUE(ticket->abandon());
    setup.nextWindow();
    ASSERT_NE(ctx.coreCtx, firstContext);

    // Run 2 starts while run 1 is still inside the engine and ends after it.
    const TaskOutcome second = setup.verify(verification());
    EXPECT_TRUE(second.finished);
    EXPECT_FALSE(engineContextInUse(firstContext));
    EXPECT_FALSE(first.finished);
    EXPECT_TRUE(overlaps.seen().empty()) << overlaps.seen().front();
}

// Under "ask every time" a signature left behind in its timestamp wait has
// already logged the token in: once its call has returned, the token is
// logged out. A signature of the next window made meanwhile is sound, and
// the token is logged out once both have ended.
TEST_F(LeftBehindTask, TheTokenIsLoggedOutOnceNoTaskUsesIt)
{
    for (const bool nextRun : {false, true}) {
        SCOPED_TRACE(nextRun ? "a second run meanwhile" : "alone");
        orvalis::test::SilentListener silent;
        signingsetup::Options options;
        options.timestampServer = true;
        options.timestampUrl = silentUrl(silent);
        options.pinQueryType = AskEveryTime;
        SigningSetup setup(options);
        setup.trustPki();
        setup.waitForServices(3000);
        setup.pinAnswer = QString::fromLatin1(signingsetup::kTokenPin);
        OrvGuiCtx &ctx = setup.context();

        ORVctx *const firstContext = ctx.coreCtx;
        start(setup,
              new ActionThreadSignature(setup.window()),
              setup.signTask(setup.write("umowa.txt", "Umowa.\n"), kCadesCms, kEnveloping, kTimestampedForm),
              ActionSign);
        ASSERT_TRUE(waitFor([&] { return silent.called(); }));
        EXPECT_TRUE(tokenLoggedIn());
        ASSERT_TRUE(ticket->abandon());

        if (nextRun) {
            setup.nextWindow();
            const fs::path document = setup.write("aneks.txt", "Aneks.\n");
            const auto record = setup.signTask(document, kCadesCms, kEnveloping, kBasicForm);
            const TaskOutcome second = setup.sign(record);
            EXPECT_LE(second.code, 10) << second.resultTexts().toStdString();
            EXPECT_EQ(signpeers::cmsVerified(fs::path(record->outputPath.toStdString())), "Aneks.\n");
        }
        ASSERT_TRUE(waitForEndOfUse(firstContext));
        EXPECT_FALSE(first.finished);
        EXPECT_FALSE(tokenLoggedIn());
    }
}

// The logout owed by a task's end waits for the last task using the token.
TEST_F(LeftBehindTask, TheLastTaskOutMakesTheOwedLogout)
{
    SigningSetup setup;
    ORVctx *const context = setup.context().coreCtx;
    ASSERT_TRUE(tokenLoggedIn());
    SigningTokenUse first;
    SigningTokenUse second;
    first.end(context, true);
    EXPECT_TRUE(tokenLoggedIn());
    second.end(context, false);
    EXPECT_FALSE(tokenLoggedIn());
}

}  // namespace
