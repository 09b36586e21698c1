#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/pintimer.h"
#include "src/qtgui/remotesession.h"
#include "src/qtgui/secretwipe.h"
#include "testsupport/qt/qttestapp.h"

namespace {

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
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::Type(1005))
            return QObject::event(event);
        auto *request = static_cast<ShowPinDialogEvent *>(event);
        *request->dialogResult = 1;
        *request->pin = QString::number(request->secretKinds);
        ++answered;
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
    guiCtx().postEventAndWait(request);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pin, "3");
}

}  // namespace
