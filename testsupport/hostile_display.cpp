/*
 * Starts Xvfb, optionally puts a connection-limiting proxy in front of it, and judges how forked
 * callers end when they use the resulting display. The proxy claims a display number with a lock
 * file and two listening sockets, then forks a process that relays bytes and descriptors between
 * clients and the real server. Its owner keeps the process id and the identity of both files, and
 * uses them to stop the relay and remove the files. Failures to start are kept as state to be
 * asked for, not thrown.
 */
#include "testsupport/hostile_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace orvalis::test {

namespace {

constexpr const char kSocketFolder[] = "/tmp/.X11-unix/X";

std::string lockPath(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }
std::string socketPath(int number) { return kSocketFolder + std::to_string(number); }

// A socket address for `path`, abstract (a leading zero byte) or not.
socklen_t addressOf(const std::string &path, bool abstract, sockaddr_un &address)
{
    // The zero fill supplies both the leading zero of an abstract name and the terminator of a
    // file path.
    address = {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // In an abstract name every byte counts, so no terminator is included; a file path includes
    // its own. For the 19 characters of "/tmp/.X11-unix/X500" both forms take 20 bytes of
    // sun_path.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
}

// Returns a listening descriptor owned by the caller, or -1 with nothing left open, for instance
// when the name is already bound.
int listenOn(const std::string &path, bool abstract)
{
    sockaddr_un address;
    const socklen_t length = addressOf(path, abstract, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 || ::listen(fd, 32) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectTo(const std::string &path)
{
    sockaddr_un address;
    const socklen_t length = addressOf(path, false, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Up to this many descriptors ride along with one read (the X protocol
// passes memory segments and fences as descriptors).
constexpr std::size_t kMaxPassedFds = 16;

// One read from `from` written whole to `to`, with the descriptors that came
// with it; false when `from` has ended or either side fails.
bool forward(int from, int to)
{
    char data[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
    iovec part{data, sizeof data};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    // Zero means the peer closed its end; the caller then drops the whole pair.
    if (n <= 0)
        return false;
    // Received descriptors belong to this process from here on. Their count comes from the payload
    // size: with a 16-byte header, a cmsg_len of 24 holds two 4-byte descriptors.
    std::vector<int> fds;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
            for (std::size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i)
                fds.push_back(reinterpret_cast<const int *>(CMSG_DATA(c))[i]);
    bool sent = true;
    std::size_t done = 0;
    // A stream socket may take only part of the data, so the rest is sent in further rounds.
    while (sent && done < static_cast<std::size_t>(n)) {
        iovec rest{data + done, static_cast<std::size_t>(n) - done};
        msghdr out{};
        out.msg_iov = &rest;
        out.msg_iovlen = 1;
        alignas(cmsghdr) char outControl[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
        // Descriptors travel with the first piece only; attached again, they would reach the
        // receiver twice. After EINTR done is still 0, so the retry carries them.
        if (done == 0 && !fds.empty()) {
            out.msg_control = outControl;
            out.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr *c = CMSG_FIRSTHDR(&out);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        // MSG_NOSIGNAL turns a vanished reader into an error return; SIGPIPE would end the proxy
        // and every other connection with it.
        const ssize_t written = ::sendmsg(to, &out, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        sent = written > 0;
        done += sent ? static_cast<std::size_t>(written) : 0;
    }
    // Sending duplicates the descriptors for the receiver, so these copies are closed whether or
    // not the send worked; otherwise the long-lived proxy would pile them up.
    for (int fd : fds)
        ::close(fd);
    return sent;
}

// The proxy's loop, in its own process until it is killed: each connection
// on `listeners` up to the `accepted`-th is joined to a connection of its
// own to the server's socket, each later one closed at once.
[[noreturn]] void serve(const std::vector<int> &listeners, const std::string &server, int accepted)
{
    struct Pair {
        int client, server;
    };
    std::vector<Pair> pairs;
    int count = 0;
    for (;;) {
        // Rebuilt each round in a fixed layout that the lookups below rely on: the listeners, then
        // client and server of each pair. With two listeners, the server side of pair 1 is at 2 +
        // 2 * 1 + 1 = 5.
        std::vector<pollfd> fds;
        for (int fd : listeners)
            fds.push_back({fd, POLLIN, 0});
        for (const Pair &pair : pairs) {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            ::_exit(1);
        }
        // Pairs added by the accept loop have no entry in fds, so only the first `polled` ones may
        // be looked up there.
        const std::size_t polled = pairs.size();
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            const int client = ::accept4(listeners[i], nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // The count covers all listeners together and includes connections whose upstream
            // connect fails. With accepted = 2, the third client gets -1 and is closed.
            const int upstream = ++count <= accepted ? connectTo(server) : -1;
            if (upstream < 0)
                ::close(client);
            else
                pairs.push_back({client, upstream});
        }
        // New pairs are carried over unread and polled in the next round.
        std::vector<Pair> kept(pairs.begin() + static_cast<std::ptrdiff_t>(polled), pairs.end());
        for (std::size_t p = 0; p < polled; ++p) {
            bool open = true;
            for (const auto &[from, to] : {std::pair{0, 1}, std::pair{1, 0}}) {
                const pollfd &ready = fds[listeners.size() + 2 * p + from];
                // Hangups and errors count as ready too, so that forward() meets the end of the
                // stream. Once one direction has failed, the other is skipped.
                if (!open || !(ready.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                open = forward(ready.fd, to == 0 ? pairs[p].client : pairs[p].server);
            }
            // Both sides close together, so the end of one connection is passed on to the other.
            if (open) {
                kept.push_back(pairs[p]);
            } else {
                ::close(pairs[p].client);
                ::close(pairs[p].server);
            }
        }
        pairs.swap(kept);
    }
}

// True only while the path still names the very file recorded earlier; a missing or replaced file
// gives false. lstat does not follow a symbolic link put in its place.
bool sameFile(const std::string &path, dev_t device, ino_t inode)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

}  // namespace

VirtualXServer::VirtualXServer(bool resets)
{
    // The display number arrives on the child's standard output, which the loop below reads
    // through out().
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    if (!resets)
        argv.push_back("-noreset");
    try {
        server_ = std::make_unique<PeerProcess>(argv);
    } catch (const std::exception &e) {
        why_ = std::string("Xvfb does not start: ") + e.what();
        return;
    }
    // Xvfb writes its display number once it takes connections.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        const std::string out = server_->out();
        // Waiting for the newline keeps a half-written number, such as the "1" of "12", from being
        // parsed.
        if (out.find('\n') != std::string::npos) {
            number_ = std::stoi(out);
            return;
        }
        if (!server_->running())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The error text must be fetched before the process object is destroyed. number_ stays -1, so
    // started() is false.
    why_ = "Xvfb gave no display: " + server_->err();
    server_.reset();
}

RefusingDisplay::RefusingDisplay(int serverNumber, int accepted)
{
    // The process id spreads concurrent tests over different starting numbers: id 12345 starts at
    // 500 + 345 = 845. The search stops at 999 or once a number is taken.
    for (int number = 500 + ::getpid() % 400; number < 1000 && number_ < 0; ++number) {
        // The lock file keeps X servers off the number while the display lives.
        const std::string lock = lockPath(number);
        // O_EXCL makes creation fail if the lock exists, so a number held by another display is
        // passed over.
        const int lockFd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0)
            continue;
        char pid[16];
        // Ten columns and a newline, the X lock file format, hence the 11 bytes written below.
        std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        const bool written = ::write(lockFd, pid, 11) == 11;
        struct stat lockStatus {};
        ::fstat(lockFd, &lockStatus);
        ::close(lockFd);
        const int abstractFd = written ? listenOn(socketPath(number), true) : -1;
        const int fileFd = abstractFd >= 0 ? listenOn(socketPath(number), false) : -1;
        struct stat socketStatus {};
        if (fileFd < 0 || ::lstat(socketPath(number).c_str(), &socketStatus) != 0) {
            if (abstractFd >= 0)
                ::close(abstractFd);
            if (fileFd >= 0)
                ::close(fileFd);
            // Gives the number back before trying the next one, but only if the lock is still the
            // file created here.
            if (sameFile(lock, lockStatus.st_dev, lockStatus.st_ino))
                ::unlink(lock.c_str());
            continue;
        }
        device_[0] = lockStatus.st_dev;
        inode_[0] = lockStatus.st_ino;
        device_[1] = socketStatus.st_dev;
        inode_[1] = socketStatus.st_ino;
        number_ = number;
        // The child stays in serve() and so never runs this object's destructor. The parent closes
        // its copies of the listeners, leaving the child as their holder. If fork fails, serving()
        // is false and the destructor still removes the files.
        pid_ = ::fork();
        if (pid_ == 0)
            serve({abstractFd, fileFd}, socketPath(serverNumber), accepted);
        ::close(abstractFd);
        ::close(fileFd);
    }
}

RefusingDisplay::~RefusingDisplay()
{
    // The test matters: kill() with -1 would signal every process the user may signal. Waiting
    // afterwards reaps the child before its files go.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (number_ < 0)
        return;
    // The socket goes before the lock, so the number stays reserved until its socket path is free.
    if (sameFile(socketPath(number_), device_[1], inode_[1]))
        ::unlink(socketPath(number_).c_str());
    if (sameFile(lockPath(number_), device_[0], inode_[0]))
        ::unlink(lockPath(number_).c_str());
}

CaseDisplay::CaseDisplay(const DisplayCase &displayCase) : server_(displayCase.resets)
{
    // A negative `accepted` leaves refusing_ empty, and display() then names the server itself.
    if (server_.started() && displayCase.accepted >= 0)
        refusing_ = std::make_unique<RefusingDisplay>(server_.number(), displayCase.accepted);
}

::testing::AssertionResult callersEndedAsAllowed(const DisplayCase &displayCase, const std::function<int()> &caller)
{
    int shown = 0;
    for (int round = 0; round < displayCase.rounds; ++round) {
        const int status = statusInChild(caller);
        // The exit code has meaning only for a normal exit, so this is tested before WEXITSTATUS
        // is used.
        const bool exited = WIFEXITED(status);
        if (exited && WEXITSTATUS(status) == kDialogShown) {
            ++shown;
        } else if (!exited || WEXITSTATUS(status) != kNoWindowAnswer) {
            return ::testing::AssertionFailure() << "caller " << round + 1 << " " << describeStatus(status) << " ("
                                                 << kDialogShown << ": shown, " << kNoWindowAnswer << ": no window)";
        }
    }
    // One shown dialog is enough: with six rounds, five no-window answers and one dialog pass.
    if (displayCase.mustShow && shown == 0)
        return ::testing::AssertionFailure() << "no caller of " << displayCase.rounds << " saw the dialog";
    return ::testing::AssertionSuccess();
}

int statusInChild(const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(120);
        ::_exit(body());
    }
    int status = 0;
    // A failed fork has no child to wait for; describeStatus turns the -1 into "ended with status
    // -1".
    if (pid < 0)
        return -1;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "ended with status " + std::to_string(status);
}

}  // namespace orvalis::test
