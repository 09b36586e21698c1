/*
 * Blocks SIGPIPE for the calling thread on construction and restores the saved mask on
 * destruction, so both must run on the same thread.
 */
#include "display/sigpipeblock.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace orvalis::platform {

namespace {

bool sigpipePending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

SigpipeBlock::SigpipeBlock()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    if (pthread_sigmask(SIG_BLOCK, &pipe, &saved_) != 0)
        return;
    blocked_ = sigismember(&saved_, SIGPIPE) != 1;
    pendingBefore_ = blocked_ && sigpipePending();
}

SigpipeBlock::~SigpipeBlock()
{
    if (!blocked_)
        return;
    const int savedErrno = errno;
    // A signal already pending before the block is not ours to consume. The zero timeout keeps the
    // wait from blocking, and it must come before the unmasking, which would deliver the signal.
    if (!pendingBefore_ && sigpipePending()) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    errno = savedErrno;
}

}  // namespace orvalis::platform
