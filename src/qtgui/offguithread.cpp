#include "src/qtgui/offguithread.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr int kPollMs = 20;

struct Shared {
    std::atomic_bool done{false};
    std::exception_ptr error;
};

std::optional<int> abandonedCallExitStatus;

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
    // The close held back, now that the call has ended.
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

}  // namespace

void endProcessOnAbandonedCall(int status) { abandonedCallExitStatus = status; }

OffGuiThreadResult runOffGuiThread(const std::function<void()> &call, QWidget *busy,
                                   const std::function<bool()> &abandoned) {
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, &call] {
        try {
            call();
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done = true;
    });

    QPointer<QWidget> busyWidget(busy);
    const bool wasEnabled = busy && busy->isEnabled();
    if (busy) {
        busy->setEnabled(false);
        busy->setCursor(Qt::WaitCursor);
    }
    CloseDeferral deferral(busy ? busy->window() : nullptr);
    bool gaveUp = false;
    bool ended = false;
    {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!gaveUp && ((abandoned && abandoned()) || deferral.closed())) gaveUp = true;
            if (deferral.closed() && abandonedCallExitStatus) {
                // The window's own close runs first, so that what it keeps is
                // kept; the call is left behind.
                deferral.completeClose();
                endProcess(*abandonedCallExitStatus);
            }
            if (shared->done) {
                ended = true;
                loop.exit(0);
            }
        });
        poll.start();
        // An exit of the application ends every running loop, this one too.
        loop.exec();
    }
    const bool quitting = !ended;
    if (quitting && abandonedCallExitStatus) endProcess(*abandonedCallExitStatus);
    worker.join();
    if (busyWidget) {
        busyWidget->unsetCursor();
        busyWidget->setEnabled(wasEnabled);
    }
    deferral.completeClose();
    if (gaveUp || quitting) return OffGuiThreadResult::Abandoned;
    if (shared->error) std::rethrow_exception(shared->error);
    return OffGuiThreadResult::Finished;
}
