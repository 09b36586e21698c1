#include "src/qtgui/offguithread.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr int kPollMs = 20;

struct Shared {
    AbandonableWork work;
    std::atomic_bool done{false};
    std::exception_ptr error;
};

std::optional<int> abandonedCallExitStatus;
std::atomic_int abandonedWorkRunning{0};

// Turns a close of the watched window into a hide while the call runs.
class CloseDeferral : public QObject {
public:
    explicit CloseDeferral(QWidget *window) : window_(window) {
        if (window_) window_->installEventFilter(this);
    }
    ~CloseDeferral() override {
        if (window_) window_->removeEventFilter(this);
    }
    bool closed() const { return closed_; }
    // The close held back, now that the call has ended or was left behind.
    void completeClose() {
        if (!closed_ || !window_) return;
        window_->removeEventFilter(this);
        if (auto *dialog = qobject_cast<QDialog *>(window_.data()))
            dialog->reject();
        else
            window_->close();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != window_ || event->type() != QEvent::Close) return false;
        closed_ = true;
        event->ignore();
        window_->hide();
        return true;
    }

private:
    QPointer<QWidget> window_;
    bool closed_ = false;
};

[[noreturn]] void endProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void endProcessIfWorkIsLeft() {
    if (abandonedCallExitStatus && abandonedWorkRunning > 0) endProcess(*abandonedCallExitStatus);
}

// The application's quit does not wait for abandoned work either.
void watchApplicationQuit() {
    static QPointer<QCoreApplication> watched;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || watched == application) return;
    watched = application;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &endProcessIfWorkIsLeft);
}

std::thread startCall(std::function<void()> call, const std::shared_ptr<Shared> &shared) {
    return std::thread([call = std::move(call), shared] {
        try {
            call();
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done = true;
        shared->work.end();
    });
}

struct WaitOutcome {
    bool gaveUp = false;
    bool quitting = false;
};

// Processes events until the call ends or, with `leave`, until it is given
// up on. A window closed meanwhile under endProcessOnAbandonedCall ends the
// process when the call is waited for.
WaitOutcome waitForCall(const Shared &shared, CloseDeferral &deferral, const std::function<bool()> &abandoned,
                        bool leave) {
    WaitOutcome outcome;
    bool ended = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!outcome.gaveUp && ((abandoned && abandoned()) || deferral.closed())) outcome.gaveUp = true;
        if (!leave && deferral.closed() && abandonedCallExitStatus) {
            // The window's own close runs first, so that what it keeps is
            // kept; the call is left behind.
            deferral.completeClose();
            endProcess(*abandonedCallExitStatus);
        }
        if (shared.done || (leave && outcome.gaveUp)) {
            ended = true;
            loop.exit(0);
        }
    });
    poll.start();
    // An exit of the application ends every running loop, this one too.
    loop.exec();
    outcome.quitting = !ended;
    return outcome;
}

// Disables `busy` with the wait cursor, or only sets the cursor; undone
// when it goes.
class BusyState {
public:
    BusyState(QWidget *busy, bool disable) : widget_(busy), disabled_(busy && disable) {
        if (!busy) return;
        wasEnabled_ = busy->isEnabled();
        if (disabled_) busy->setEnabled(false);
        busy->setCursor(Qt::WaitCursor);
    }
    ~BusyState() {
        if (!widget_) return;
        widget_->unsetCursor();
        if (disabled_) widget_->setEnabled(wasEnabled_);
    }
    BusyState(const BusyState &) = delete;
    BusyState &operator=(const BusyState &) = delete;

private:
    QPointer<QWidget> widget_;
    bool disabled_;
    bool wasEnabled_ = false;
};

}  // namespace

bool AbandonableWork::abandon() {
    // Counted first, so that the worker's end never comes before the count.
    ++abandonedWorkRunning;
    int expected = Running;
    if (state_.compare_exchange_strong(expected, Abandoned)) return true;
    --abandonedWorkRunning;
    return false;
}

bool AbandonableWork::claim() {
    int expected = Running;
    return state_.compare_exchange_strong(expected, Claimed) || expected == Claimed;
}

bool AbandonableWork::end() {
    if (claim()) return true;
    int expected = Abandoned;
    if (state_.compare_exchange_strong(expected, Ended)) --abandonedWorkRunning;
    return false;
}

void endProcessOnAbandonedCall(int status) {
    abandonedCallExitStatus = status;
    watchApplicationQuit();
}

int abandonedWorkCount() { return abandonedWorkRunning; }

OffGuiThreadResult runOffGuiThread(const std::function<void()> &call, QWidget *busy,
                                   const std::function<bool()> &abandoned) {
    auto shared = std::make_shared<Shared>();
    std::thread worker = startCall([&call] { call(); }, shared);
    WaitOutcome outcome;
    CloseDeferral deferral(busy ? busy->window() : nullptr);
    {
        const BusyState state(busy, true);
        outcome = waitForCall(*shared, deferral, abandoned, false);
        if (outcome.quitting && abandonedCallExitStatus) endProcess(*abandonedCallExitStatus);
        worker.join();
    }
    deferral.completeClose();
    if (outcome.gaveUp || outcome.quitting) return OffGuiThreadResult::Abandoned;
    if (shared->error) std::rethrow_exception(shared->error);
    return OffGuiThreadResult::Finished;
}

OffGuiThreadResult runLeavingOffGuiThread(std::function<void()> call, QWidget *window,
                                          const std::function<bool()> &abandoned) {
    auto shared = std::make_shared<Shared>();
    std::thread worker = startCall(std::move(call), shared);
    WaitOutcome outcome;
    CloseDeferral deferral(window);
    {
        const BusyState state(window, !abandoned);
        outcome = waitForCall(*shared, deferral, abandoned, true);
    }
    const bool left = (outcome.gaveUp || outcome.quitting) && shared->work.abandon();
    if (left)
        worker.detach();
    else
        worker.join();
    if (outcome.quitting) endProcessIfWorkIsLeft();
    deferral.completeClose();
    if (outcome.gaveUp || outcome.quitting) return OffGuiThreadResult::Abandoned;
    if (shared->error) std::rethrow_exception(shared->error);
    return OffGuiThreadResult::Finished;
}

struct BackgroundWork::State {
    AbandonableWork work;
    std::atomic<bool> stop{false};
};

BackgroundWork::BackgroundWork(std::function<void(const std::atomic<bool> &)> work, QObject *parent)
    : QObject(parent), state_(std::make_shared<State>()) {
    const std::shared_ptr<State> state = state_;
    // The thread owns itself: it is deleted once it has ended, whether or not
    // this object still waits for it.
    QThread *thread = QThread::create([state, work = std::move(work)] {
        try {
            work(state->stop);
        } catch (...) {
        }
        state->work.end();
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this] {
        if (!state_->work.abandoned()) emit ended();
        deleteLater();
    });
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            abandon();
            endProcessIfWorkIsLeft();
        });
    thread->start();
}

BackgroundWork::~BackgroundWork() { abandon(); }

void BackgroundWork::abandon() {
    // Abandoned before it is told to stop: a work that stops at once then
    // cannot claim its end first.
    state_->work.abandon();
    state_->stop = true;
}
