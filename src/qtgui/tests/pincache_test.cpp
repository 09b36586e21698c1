/*
 * Drives the PIN cache of the shared GUI context: how it is wiped, how it expires, and how a PIN
 * is asked for on the GUI thread or from a worker. PinCache seeds the context with known secrets
 * and PinPrompt adds a real engine and a timer, so the tests work on one global object and must
 * undo what they set. Two helpers play the user: Answerer replies to posted requests from the
 * event loop, and ModalWatch answers modal windows from a timer while askPin blocks. Results are
 * read from the engine's PIN slots, the context's caches and the helpers' counters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMutexLocker>
#include <QThread>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <functional>

#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/pindialog.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/pintimer.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/secretwipe.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// True for an empty string as well, so a separate size check is needed to tell a wiped secret from
// a removed one.
bool allNul(const QString &text)
{
    for (QChar c : text)
        if (!c.isNull())
            return false;
    return true;
}

class PinCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        OrvGuiCtx &context = guiCtx();
        context.guiConfig = std::make_unique<GuiConfig>();
        context.cachedSignPin = QString::fromUtf8("1234");
        context.cachedDecryptPassword = QString::fromUtf8("tajne");
        context.profileKind = 0;
        context.currentAction = 0;
    }
    void TearDown() override
    {
        OrvGuiCtx &context = guiCtx();
        discardSecret(context.cachedSignPin);
        discardSecret(context.cachedDecryptPassword);
        // An Answerer lives on the stack of a test body and is gone by now, so its pointer must
        // not reach the next test.
        context.actionWindow = nullptr;
        context.guiConfig.reset();
    }
};

TEST(SignerSecretWipe, WipesEveryImplicitCopy)
{
    QString secret = QString::fromUtf8("  4321 ").trimmed();
    const QString copy = secret;
    QByteArray bytes = secret.toUtf8();
    const QByteArray bytesCopy = bytes;
    // Here two strings share one buffer. An ordinary write would detach and leave the characters
    // readable through copy, so the wipe has to write into the shared buffer itself.
    wipeSecret(secret);
    wipeSecret(bytes);
    EXPECT_EQ(secret.size(), 4);
    EXPECT_TRUE(allNul(copy));
    EXPECT_FALSE(isUsableSecret(copy));
    EXPECT_EQ(bytesCopy, QByteArray(4, '\0'));
    QString literal = QStringLiteral("static");
    wipeSecret(literal);  // read-only data is left alone, without a crash
    EXPECT_EQ(literal, "static");
    EXPECT_FALSE(isUsableSecret(QString()));
    EXPECT_TRUE(isUsableSecret(QString::fromUtf8("0")));
}

TEST_F(PinCache, SessionCheckWithoutRemoteTokenWipesKeepingLength)
{
    guiCtx().checkRemoteTokenSession();
    EXPECT_EQ(guiCtx().cachedSignPin.size(), 4);
    EXPECT_TRUE(allNul(guiCtx().cachedSignPin));
    EXPECT_TRUE(allNul(guiCtx().cachedDecryptPassword));
}

TEST_F(PinCache, TimerExpiresOnTheTickAfterItsLimit)
{
    PinTimer timer;
    EXPECT_EQ(timer.interval(), 10000);
    EXPECT_FALSE(timer.isSingleShot());
    timer.limitSeconds = 300;
    timer.elapsedSeconds = 0;
    timer.start();
    // At 10 seconds a tick, 30 ticks bring the count to exactly 300. Reaching the limit is not
    // enough to expire: the cached PIN must survive this tick and go on the 31st, which leaves the
    // counter at 1.
    for (int tick = 1; tick <= 30; ++tick) {
        timer.pinTimerTimeout();
        ASSERT_TRUE(timer.isActive()) << tick;
        ASSERT_FALSE(allNul(guiCtx().cachedSignPin)) << tick;
    }
    EXPECT_EQ(timer.elapsedSeconds, 300);
    timer.pinTimerTimeout();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.elapsedSeconds, 1);
    EXPECT_TRUE(allNul(guiCtx().cachedSignPin));
}

TEST_F(PinCache, StopPinTimerResetsCounters)
{
    PinTimer timer;
    // The context keeps a bare pointer to this local timer, so it is cleared again before the test
    // ends.
    guiCtx().pinTimer = &timer;
    timer.limitSeconds = 600;
    timer.elapsedSeconds = 40;
    timer.start();
    guiCtx().stopPinTimer();
    guiCtx().pinTimer = nullptr;
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.elapsedSeconds, 0);
    EXPECT_EQ(timer.limitSeconds, 1);
}

TEST_F(PinCache, WorkerAsksNothingForTokenVerification)
{
    OrvGuiCtx &context = guiCtx();
    context.profileKind = 5;
    for (int action : {2, 8}) {
        context.currentAction = action;
        EXPECT_EQ(context.askPinFromWorker(), 0) << action;
    }
    context.currentAction = 7;
    // Action 7 returns early only while this flag is set: the same call gives 0 with it and an
    // error above 10 without it. The fixture does not reset the flag, so the test does.
    context.wizardVerifyStep = true;
    EXPECT_EQ(context.askPinFromWorker(), 0);
    context.wizardVerifyStep = false;
    // Without an engine context the engine's own error comes back.
    const int code = context.askPinFromWorker();
    EXPECT_GT(code, 10);
}

// Answers every PIN request with its round number, as the action window
// does: slots first, then the wake-up under the context's mutex.
class Answerer : public QObject {
public:
    // Runs on the thread that owns this object. The result and PIN pointers lead to variables on
    // the requester's stack, so they must be written before wakeAll: the requester may return and
    // drop them right after it.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::Type(1005))
            return QObject::event(event);
        auto *request = static_cast<ShowPinDialogEvent *>(event);
        *request->dialogResult = 1;
        *request->pin = QString::number(request->secretKinds);
        ++answered;
        // Taking the mutex keeps the wake-up from falling between a requester's post and its wait,
        // provided the requester posts while holding it.
        QMutexLocker lock(&guiCtx().mutex);
        guiCtx().waitCondition.wakeAll();
        return true;
    }
    int answered = 0;
};

TEST_F(PinCache, ThousandRequestsNoneLost)
{
    Answerer answerer;
    guiCtx().actionWindow = &answerer;
    constexpr int kRounds = 1000;
    std::atomic<int> matched{0};
    std::atomic<bool> done{false};
    // Each round has its own result and PIN, and the answerer echoes the round number, so a match
    // shows that the answer belongs to this very request.
    QThread *worker = QThread::create([&] {
        for (int round = 0; round < kRounds; ++round) {
            int result = 0;
            QString pin;
            auto *request = new ShowPinDialogEvent;
            request->secretKinds = round;
            request->dialogResult = &result;
            request->pin = &pin;
            guiCtx().postEventAndWait(request);
            if (result == 1 && pin == QString::number(round))
                ++matched;
        }
        done = true;
    });
    worker->start();
    // The answerer belongs to this thread, so events have to be processed here while the worker
    // waits. Calling wait() straight away would block both threads for good.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    worker->wait();
    delete worker;
    EXPECT_EQ(matched.load(), kRounds);
    EXPECT_EQ(answerer.answered, kRounds);
}

TEST_F(PinCache, RequestWithoutWindowOrOnItsThreadDoesNotHang)
{
    int result = 0;
    QString pin;
    auto *request = new ShowPinDialogEvent;
    request->dialogResult = &result;
    request->pin = &pin;
    guiCtx().postEventAndWait(request);
    EXPECT_EQ(result, 0);

    Answerer answerer;
    guiCtx().actionWindow = &answerer;
    request = new ShowPinDialogEvent;
    request->secretKinds = 3;
    request->dialogResult = &result;
    request->pin = &pin;
    // The window now lives on the calling thread. Waiting for the event loop would mean waiting
    // for this very thread, so the answer must already be in place when the call returns.
    guiCtx().postEventAndWait(request);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pin, "3");
}

// Answers every modal window while it lives: a PIN dialog gets `typed`
// and OK, any other window is closed. Counts the windows it saw.
class ModalWatch {
public:
    // askPin blocks in a dialog's own event loop, and this timer keeps firing inside it. The watch
    // therefore has to exist before the call that opens the window.
    explicit ModalWatch(QString typed) : typed(std::move(typed))
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start(10);
    }
    int seen = 0;
    QStringList texts;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Each tick that finds a visible window counts, so seen equals the number of windows only
        // if one answer closes each. Blank typed text would be refused and the same dialog counted
        // again.
        ++seen;
        if (auto *dialog = qobject_cast<PinDialog *>(modal)) {
            dialog->findChild<QLineEdit *>("passwordLineEdit")->setText(typed);
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            texts << box->text();
        static_cast<QDialog *>(modal)->reject();
    }
    QString typed;
    QTimer timer;
};

// A software-key profile on a real engine context: the engine asks for the
// signing PIN and keeps what it is given.
class PinPrompt : public PinCache {
protected:
    // The base set-up runs first because it sets profile kind 0 and a cached PIN, both replaced
    // here. The PIN is discarded so that the first signing request finds nothing cached.
    void SetUp() override
    {
        PinCache::SetUp();
        ASSERT_EQ(engine.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
        engine.keyManager.setContext(&engine);
        OrvGuiCtx &context = guiCtx();
        context.coreCtx = &engine;
        context.profile = engine.cfgManager.currentProfile();
        context.profileKind = 1;
        discardSecret(context.cachedSignPin);
    }
    // engine and timer are members of the fixture and die with it, so the context's pointers to
    // them are cleared here.
    void TearDown() override
    {
        OrvGuiCtx &context = guiCtx();
        context.coreCtx = nullptr;
        context.profile = nullptr;
        context.pinTimer = nullptr;
        discardSecret(context.cachedPinToken);
        discardSecret(context.cachedSealPassword);
        PinCache::TearDown();
    }
    // Slots are numbered differently from kinds: in these tests signing is slot 0, decryption slot
    // 1 and the seal password slot 4. The presence flag decides, so a string left in a slot marked
    // empty is not reported.
    std::string stored(int slot) const { return engine.pinPresent[slot] ? engine.pins[slot] : "<none>"; }
    // The PIN setting "keep for a time", its timer running.
    void startTimedMode()
    {
        timer.start();
        guiCtx().pinTimer = &timer;
        guiCtx().guiConfig->pinQueryType = KeepForTime;
    }

    ORVctx engine;
    PinTimer timer;
};

TEST_F(PinPrompt, TypedSigningPinIsTrimmedStoredAndCachedUnlessAskedEveryTime)
{
    OrvGuiCtx &context = guiCtx();
    struct Case {
        int queryType;
        const char *typed;
        const char *cached;
    };
    // The order matters. The first case caches 9876; the second still opens a dialog and stores
    // 5555 in the engine, but the cache must keep 9876.
    for (const Case &c : {Case{KeepForBatch, "  9876 ", "9876"}, Case{AskEveryTime, "5555", "9876"}}) {
        context.guiConfig->pinQueryType = c.queryType;
        ModalWatch watch(c.typed);
        EXPECT_TRUE(context.askPin(SigningKey));
        EXPECT_EQ(watch.seen, 1);
        EXPECT_EQ(stored(0), QString(c.typed).trimmed().toStdString());
        EXPECT_EQ(context.cachedSignPin, c.cached) << c.queryType;
    }
}

TEST_F(PinPrompt, TimedModeAnswersOtherKindsWithTheCachedPinButAsksForTheSeal)
{
    OrvGuiCtx &context = guiCtx();
    startTimedMode();
    context.cachedSignPin = QString::fromUtf8("2468");
    {
        // The block ends this watch before the next one starts, since two living watches would
        // both answer. If a dialog did open, the word never would turn up in a slot.
        ModalWatch watch("never");
        for (int kind : {DecryptionKey, TrustedListStore, AdditionalSigningPin})
            EXPECT_TRUE(context.askPin(kind)) << kind;
        EXPECT_EQ(watch.seen, 0);
        EXPECT_EQ(stored(1), "2468");
        EXPECT_EQ(stored(2), "2468");
        EXPECT_EQ(stored(3), "2468");
    }
    {
        ModalWatch watch("pieczęć");
        EXPECT_TRUE(context.askPin(SealPassword));
        EXPECT_EQ(watch.seen, 1);
        EXPECT_EQ(stored(4), "pieczęć");
        EXPECT_EQ(context.cachedSealPassword, QString::fromUtf8("pieczęć"));
    }
    // Once the timer has stopped the cached PIN is not used.
    timer.stop();
    {
        ModalWatch watch("1357");
        EXPECT_TRUE(context.askPin(DecryptionKey));
        EXPECT_EQ(watch.seen, 1);
        EXPECT_EQ(stored(1), "1357");
    }
}

TEST_F(PinPrompt, TimedSigningPinIsKeptOnlyForTheTokenItWasTypedFor)
{
    OrvGuiCtx &context = guiCtx();
    startTimedMode();
    // The signing token is named by a token profile.
    const std::unique_ptr<OrvProfile> tokenProfile = createProfile(ORVPROFILE_PKCS11);
    context.profile = tokenProfile.get();
    const char label[] = "TOKEN-A";
    ASSERT_LE(orvSetProfileAttr(context.profile, 5, label, int(sizeof label - 1)), 10);
    {
        ModalWatch watch("1111");
        EXPECT_TRUE(context.askPin(SigningKey));
        EXPECT_EQ(watch.seen, 1);
        EXPECT_EQ(context.cachedPinToken, QString("TOKEN-A").leftJustified(32));  // as the token names it
    }
    {
        ModalWatch watch("never");
        EXPECT_TRUE(context.askPin(SigningKey));
        EXPECT_EQ(watch.seen, 0);
    }
    const char other[] = "TOKEN-B";
    // Only the label changes while the timer still runs, so a new dialog shows that the cached PIN
    // is tied to the token's name.
    ASSERT_LE(orvSetProfileAttr(context.profile, 5, other, int(sizeof other - 1)), 10);
    {
        ModalWatch watch("2222");
        EXPECT_TRUE(context.askPin(SigningKey));
        EXPECT_EQ(watch.seen, 1);
        EXPECT_EQ(stored(0), "2222");
        EXPECT_EQ(context.cachedPinToken, QString("TOKEN-B").leftJustified(32));
    }
    // tokenProfile is destroyed at the end of this test body, before TearDown runs, so the context
    // must let go of it here.
    context.profile = nullptr;
}

TEST_F(PinPrompt, RefusedSecretShowsTheErrorAndCachesNothing)
{
    OrvGuiCtx &context = guiCtx();
    // The engine keeps no secret of the card's PIN#1 kind.
    ModalWatch watch("1111");
    EXPECT_FALSE(context.askPin(CardPin1));
    // Two windows are expected, the PIN dialog and then the error box. Only message boxes add to
    // texts, hence 1 there.
    EXPECT_EQ(watch.seen, 2);
    EXPECT_EQ(watch.texts.size(), 1);
    EXPECT_FALSE(isUsableSecret(context.cachedSignPin));
}

TEST_F(PinPrompt, WorkerAsksOnceThenUsesTheBatchPin)
{
    OrvGuiCtx &context = guiCtx();
    Answerer answerer;
    context.actionWindow = &answerer;
    std::atomic<int> code{-100};
    // code starts at -100 so that 0 cannot come from a worker that never ran. Events must be
    // processed while the worker runs, because its request is answered on this thread.
    auto runWorker = [&] {
        QThread *worker = QThread::create([&] { code = context.askPinFromWorker(); });
        worker->start();
        while (!worker->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker->wait();
        delete worker;
    };
    runWorker();
    EXPECT_EQ(code.load(), 0);
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_EQ(stored(0), "1");  // the answerer types the kinds asked for

    // With the engine's PIN removed, 4242 in slot 0 can only have come from the cache, and the
    // count staying at 1 shows that no second request was made.
    orvCleanPIN(&engine, SigningKey);
    context.cachedSignPin = QString::fromUtf8("4242");
    runWorker();
    EXPECT_EQ(code.load(), 0);
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_EQ(stored(0), "4242");
}

}  // namespace
