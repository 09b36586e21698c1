/*
 * Starts child processes with posix_spawnp on descriptors the caller supplies, then collects their
 * wait status by polling or by force. The ends from makePipe close at exec, while the copies that
 * spawnChild places on descriptors 0, 1 and 2 stay open in the child. The pid it returns goes to
 * pollExit or terminateChild. Once either has returned a status the child is reaped, and the pid
 * must not be used again because the system may give it to another process.
 */
#include "testsupport/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace orvalis::test::detail {

// Without the self-check, moving an object onto itself would close the descriptor and leave -1.
Fd &Fd::operator=(Fd &&other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Pipe makePipe() {
    int fds[2];
    // A child that inherited a stray copy of a write end would keep the reader from ever seeing
    // end of file, hence O_CLOEXEC.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

std::string commandText(const std::vector<std::string> &argv) {
    std::string text;
    for (const auto &arg : argv) text += (text.empty() ? "" : " ") + arg;
    return text;
}

namespace {

// Peers follow the priorities each test gives them, not the machine's policy
// file (which may, say, disable finite-field Diffie-Hellman for gnutls).
constexpr const char *kGnutlsPolicy = "GNUTLS_SYSTEM_PRIORITY_FILE";
constexpr const char *kNoGnutlsPolicy = "GNUTLS_SYSTEM_PRIORITY_FILE=/dev/null";

// The entries borrow from environ and a literal, so the array has to be used before the
// environment changes.
std::vector<char *> childEnvironment() {
    std::vector<char *> env;
    for (char **entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
    if (std::getenv(kGnutlsPolicy) == nullptr) env.push_back(const_cast<char *>(kNoGnutlsPolicy));
    env.push_back(nullptr);
    return env;
}

}  // namespace

pid_t spawnChild(const std::vector<std::string> &argv, int stdinFd, int stdoutFd, int stderrFd) {
    if (argv.empty()) throw std::invalid_argument("spawnChild: empty argument vector");
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<char *> args;
    for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);

    // The child starts with default signal handling (SIGPIPE included).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the SIG_IGN set above would otherwise reach
    // the child.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno. The temporary environment
    // vector lives until the call has returned.
    const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), childEnvironment().data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + commandText(argv) + ": " + std::strerror(error));
    return pid;
}

std::optional<int> pollExit(pid_t pid) {
    int status = 0;
    pid_t result;
    do result = ::waitpid(pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == pid) return status;
    if (result < 0) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    return std::nullopt;
}

int terminateChild(pid_t pid, std::chrono::milliseconds grace) {
    // A child that has already ended is reaped here and gets no signal.
    if (auto status = pollExit(pid)) return *status;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // With a grace of 25 ms the polls fall at about 0, 10 and 20 ms; a grace of zero goes straight
    // to SIGKILL.
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto status = pollExit(pid)) return *status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int exitCodeOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

}  // namespace orvalis::test::detail
