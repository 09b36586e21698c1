#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "display/sigpipeblock.h"

namespace {

using orvalis::platform::SigpipeBlock;

// A write to a pipe whose reading end is closed: EPIPE and a SIGPIPE.
int writeToClosedPipe()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    close(fds[0]);
    const ssize_t n = write(fds[1], "x", 1);
    const int error = n < 0 ? errno : 0;
    close(fds[1]);
    return error;
}

bool sigpipeIn(bool pending)
{
    sigset_t set;
    sigemptyset(&set);
    if (pending)
        sigpending(&set);
    else
        pthread_sigmask(SIG_BLOCK, nullptr, &set);
    return sigismember(&set, SIGPIPE) == 1;
}

TEST(SigpipeBlock, WriteFailsWithEpipeAndTheSignalIsConsumed)
{
    signal(SIGPIPE, SIG_DFL);
    ASSERT_FALSE(sigpipeIn(false));
    {
        const SigpipeBlock quiet;
        EXPECT_TRUE(sigpipeIn(false));
        EXPECT_EQ(writeToClosedPipe(), EPIPE);
        errno = 0;
    }
    // Had the signal come through, the process would have ended here.
    EXPECT_EQ(errno, 0);
    EXPECT_FALSE(sigpipeIn(false));
    EXPECT_FALSE(sigpipeIn(true));
}

// Where the thread blocks SIGPIPE itself, its mask and a pending signal stay.
TEST(SigpipeBlock, LeavesAThreadThatBlocksItAlone)
{
    sigset_t pipeSet, saved;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipeSet, &saved), 0);
    {
        const SigpipeBlock quiet;
        EXPECT_EQ(writeToClosedPipe(), EPIPE);
    }
    EXPECT_TRUE(sigpipeIn(false));
    EXPECT_TRUE(sigpipeIn(true));
    const timespec now{0, 0};
    EXPECT_EQ(sigtimedwait(&pipeSet, nullptr, &now), SIGPIPE);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace
