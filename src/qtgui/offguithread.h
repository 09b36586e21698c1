#pragma once

// A blocking call (a remote service's) run on a thread of its own while the
// GUI thread keeps processing events, so that windows repaint, answer and
// can be closed while it is pending.

#include <functional>

class QWidget;

enum class OffGuiThreadResult {
    // The call returned (what it threw is thrown again).
    Finished,
    // `abandoned` said so, or the application began to quit: the call has
    // still ended before the function returned; its outcome is dropped.
    Abandoned,
};

// `busy` (may be null) is disabled and shows the wait cursor while the call
// runs. `abandoned` (may be empty) is asked every few milliseconds; once it
// says true, the events keep being processed until the call ends. When the
// application quits meanwhile, the call is waited for without events.
OffGuiThreadResult runOffGuiThread(const std::function<void()> &call, QWidget *busy = nullptr,
                                   const std::function<bool()> &abandoned = {});
