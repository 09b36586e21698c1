/*
 * Runs a child process with its three standard streams on pipes and collects what it prints.
 * runCommand spawns the child, then a single poll loop writes the input and reads both outputs
 * until both reach end of file; only after that does it wait for the exit status. One deadline
 * covers both phases, and passing it leads to timedOut, which terminates the child and throws.
 * runChecked turns a non-zero exit code into an exception.
 */
#include "testsupport/run_command.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/child_process.h"

namespace orvalis::test {

namespace {

using detail::Fd;

// Moves the child's output into `out`; closes the pipe at end of file.
void drain(Fd &fd, std::string &out) {
    char buffer[65536];
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) fd.reset();
}

// Feeds the rest of `input`; closes the pipe when all is written or the child
// stopped reading.
void feed(Fd &fd, std::string_view &input) {
    const ssize_t n = ::write(fd.get(), input.data(), input.size());
    if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno != EINTR && errno != EAGAIN) input = {};
    if (input.empty()) fd.reset();
}

[[noreturn]] void timedOut(const std::vector<std::string> &argv, pid_t pid, std::chrono::milliseconds timeout) {
    detail::terminateChild(pid, std::chrono::milliseconds(500));
    throw std::runtime_error(detail::commandText(argv) + ": no end within " + std::to_string(timeout.count()) +
                             " ms, killed");
}

}  // namespace

CommandResult runCommand(const std::vector<std::string> &argv, std::string_view input,
                         std::chrono::milliseconds timeout) {
    detail::Pipe in = detail::makePipe();
    detail::Pipe out = detail::makePipe();
    detail::Pipe err = detail::makePipe();
    const pid_t pid = detail::spawnChild(argv, in.read.get(), out.write.get(), err.write.get());
    // The parent must drop its copies of the child's ends: as long as a write end stayed open
    // here, read could not report end of file and the loop below would run into the timeout.
    in.read.reset();
    out.write.reset();
    err.write.reset();
    ::fcntl(in.write.get(), F_SETFL, O_NONBLOCK);
    if (input.empty()) in.write.reset();

    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto remainingMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Clamped at 0 because poll takes a negative timeout as "wait forever".
        return static_cast<int>(std::max<long long>(left.count(), 0));
    };

    while (out.read.get() >= 0 || err.read.get() >= 0) {
        // poll skips entries with a negative descriptor and sets their revents to 0, so a closed
        // pipe can keep its place in the array.
        pollfd fds[3] = {{in.write.get(), POLLOUT, 0}, {out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 3, remainingMs());
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        if (ready == 0) timedOut(argv, pid, timeout);
        if (fds[0].revents) feed(in.write, input);
        if (fds[1].revents) drain(out.read, result.out);
        if (fds[2].revents) drain(err.read, result.err);
    }
    in.write.reset();

    std::optional<int> status;
    // A child may close its outputs and still run on, so the exit is polled every 5 ms against the
    // same deadline.
    while (!(status = detail::pollExit(pid))) {
        if (remainingMs() == 0) timedOut(argv, pid, timeout);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exitCode = detail::exitCodeOf(*status);
    result.termSignal = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
    return result;
}

std::string runChecked(const std::vector<std::string> &argv, std::string_view input,
                       std::chrono::milliseconds timeout) {
    CommandResult result = runCommand(argv, input, timeout);
    if (!result.ok())
        throw std::runtime_error(detail::commandText(argv) + " failed with exit code " +
                                 std::to_string(result.exitCode) + ": " + result.err);
    return std::move(result.out);
}

}  // namespace orvalis::test
