#pragma once

// A blocking call (a remote service's) run on a thread of its own while the
// GUI thread keeps processing events, so that windows repaint, answer and
// can be closed while it is pending.

#include <functional>

class QWidget;

enum class OffGuiThreadResult {
    // The call returned (what it threw is thrown again).
    Finished,
    // `abandoned` said so, the window of `busy` was closed, or the
    // application began to quit: the call has still ended before the
    // function returned; its outcome is dropped.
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

// For a program that ends with the window a call waits in: from now on a
// call abandoned because its window closed (after the window's own close),
// or because the application quits, ends the process with `status` at once
// instead of being waited for (a silent service would hold the process for
// its network time-out).
void endProcessOnAbandonedCall(int status);
