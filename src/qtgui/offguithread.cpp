#include "src/qtgui/offguithread.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace {

constexpr int kPollMs = 20;

struct Shared {
    std::atomic_bool done{false};
    std::exception_ptr error;
};

}  // namespace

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
    bool gaveUp = false;
    bool ended = false;
    {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!gaveUp && abandoned && abandoned()) gaveUp = true;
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
    worker.join();
    if (busyWidget) {
        busyWidget->unsetCursor();
        busyWidget->setEnabled(wasEnabled);
    }
    if (gaveUp || quitting) return OffGuiThreadResult::Abandoned;
    if (shared->error) std::rethrow_exception(shared->error);
    return OffGuiThreadResult::Finished;
}
