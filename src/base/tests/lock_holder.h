#pragma once

// A child process holding a FileSemaphore, for tests of locks between processes.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "src/base/filesemaphore.h"

// A child process that takes the lock, reports "in" on a pipe, holds it
// until told to go (one byte) and reports "out" after releasing.
class LockHolder {
public:
    LockHolder(const std::string &name, bool exclusive) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            {
                FileSemaphore lock(name, false);
                if (!lock.p(exclusive)) ::_exit(2);
                if (::write(up[1], "i", 1) != 1) ::_exit(3);
                char go;
                if (::read(down[0], &go, 1) != 1) ::_exit(4);
                if (!lock.v()) ::_exit(5);
            }
            if (::write(up[1], "o", 1) != 1) ::_exit(6);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        from_ = up[0];
        to_ = down[1];
    }
    ~LockHolder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(from_);
        ::close(to_);
    }
    // True when the child reported `what` within the time.
    bool reported(char what, std::chrono::milliseconds within) {
        pollfd p{from_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(within.count())) != 1) return false;
        char c = 0;
        return ::read(from_, &c, 1) == 1 && c == what;
    }
    void release() { ASSERT_EQ(::write(to_, "g", 1), 1); }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int exitCode() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int from_ = -1, to_ = -1;
};

