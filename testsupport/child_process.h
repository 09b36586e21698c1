#pragma once

// Internal to testsupport: starting and ending child processes for
// run_command and peer_process.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace orvalis::test::detail {

// An owned file descriptor, closed on destruction.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    Fd &operator=(Fd &&other) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return fd_; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};
Pipe makePipe();  // both ends close-on-exec

// "prog arg1 arg2" for messages.
std::string commandText(const std::vector<std::string> &argv);

// Starts argv[0] (PATH lookup, no shell) with stdin/stdout/stderr taken from
// the given descriptors. Ignores SIGPIPE in this process from then on, so that
// writing to a peer that has gone reports EPIPE instead of ending the test.
pid_t spawnChild(const std::vector<std::string> &argv, int stdinFd, int stdoutFd, int stderrFd);

// The wait status once the child has ended (it is then reaped), else nullopt.
std::optional<int> pollExit(pid_t pid);

// SIGTERM, then SIGKILL when the child has not ended within `grace`; reaps
// it and returns its wait status.
int terminateChild(pid_t pid, std::chrono::milliseconds grace);

// Exit code of a wait status, -1 when a signal ended the process.
int exitCodeOf(int waitStatus);

}  // namespace orvalis::test::detail
