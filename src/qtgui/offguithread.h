#pragma once

// A blocking call (a remote service's) run on a thread of its own while the
// GUI thread keeps processing events, so that windows repaint, answer and
// can be closed while it is pending.

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

enum class OffGuiThreadResult {
    // The call returned (what it threw is thrown again).
    Finished,
    // `abandoned` said so, the window of `busy` was closed, or the
    // application began to quit: the call's outcome is dropped.
    Abandoned,
};

// `busy` (may be null) is disabled and shows the wait cursor while the call
// runs. A close of its window meanwhile hides the window at once and
// abandons the call; the close itself (for a dialog: its reject) happens
// once the call has ended, so that nothing the call uses goes with the
// window. `abandoned` (may be empty) is asked every few milliseconds; once
// the call is abandoned, the events keep being processed until it ends.
// When the application quits meanwhile, the call is waited for without
// events.
OffGuiThreadResult runOffGuiThread(const std::function<void()> &call, QWidget *busy = nullptr,
                                   const std::function<bool()> &abandoned = {});

// For a call that owns everything it uses (held by value or shared): once
// abandoned it is left to run on as abandoned work and this returns at once.
// `window` (may be null) shows the wait cursor and is disabled, unless
// `abandoned` is given: then the window keeps its own cancel enabled and
// disables the rest itself. A close of it abandons the call and completes at
// once.
OffGuiThreadResult runLeavingOffGuiThread(std::function<void()> call, QWidget *window,
                                          const std::function<bool()> &abandoned = {});

// For a program that ends with the window a call waits in: from now on a
// call abandoned because its window closed (after the window's own close),
// or because the application quits, ends the process with `status` at once
// instead of being waited for (a silent service would hold the process for
// its network time-out). So does a quit of the application while abandoned
// work still runs.
void endProcessOnAbandonedCall(int status);

// How many abandoned works still run.
int abandonedWorkCount();

// The race between a worker's end and its waiter giving up on it, decided
// once. Work given up on while still running counts as abandoned work until
// its worker ends it.
class AbandonableWork {
public:
    // The waiter: true when the work was running and now is abandoned.
    bool abandon();
    // The worker, before it delivers anything: true unless it was abandoned
    // (and from then on abandon() fails).
    bool claim();
    bool abandoned() const { return state_ == Abandoned || state_ == Ended; }
    // The worker, last: its abandoned work ends; false when it was abandoned.
    bool end();

private:
    // Ended: abandoned, then ended by its worker.
    enum State { Running, Claimed, Abandoned, Ended };
    std::atomic_int state_{Running};
};

// Work on a thread of its own that nobody waits for: `ended` comes on this
// object's thread once the work has returned, and the object then deletes
// itself. Deleting it first (with its parent, say), or a quit of the
// application, abandons the work: `stop` is set, its end lands nowhere, and
// it counts as abandoned work until it returns (see
// endProcessOnAbandonedCall). What the work throws is dropped.
class BackgroundWork : public QObject {
    Q_OBJECT
public:
    BackgroundWork(std::function<void(const std::atomic<bool> &stop)> work, QObject *parent);
    ~BackgroundWork() override;

signals:
    void ended();

private:
    void abandon();

    struct State;
    std::shared_ptr<State> state_;
};
