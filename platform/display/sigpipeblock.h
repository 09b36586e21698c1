#pragma once

// SIGPIPE held off the calling thread while the object lives: a write to an
// X server that has closed its end (a server at its client limit, a failing
// forwarding) then fails with EPIPE instead of ending the process. A
// SIGPIPE raised meanwhile on the thread is consumed before the thread's
// mask comes back; where the thread already blocked SIGPIPE nothing is
// changed. Threads started meanwhile inherit the blocked mask.

#include <signal.h>

namespace orvalis::platform {

class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock &) = delete;
    SigpipeBlock &operator=(const SigpipeBlock &) = delete;

private:
    sigset_t saved_;
    bool blocked_ = false;  // blocked here, to be released
    bool pendingBefore_ = false;
};

}  // namespace orvalis::platform
