/*
 * Starts a peer program as a child process, waits until it listens on a TCP port and ends it. The
 * constructor gives the child a pipe as stdin and files as stdout and stderr, which out() and
 * err() read back at any time. Readiness is read from /proc: the inodes of sockets listening on
 * the port are matched with the descriptors of the child and its descendants, so no probe
 * connection reaches the peer. running() and stop() share pid_, reaped_ and exitCode_, and
 * whichever collects the exit first records it for both.
 */
#include "testsupport/peer_process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testsupport/child_process.h"

namespace orvalis::test {

namespace {

using detail::Fd;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The close-on-exec flag is set in the same call that makes the socket, so a child started from
// another thread cannot inherit it.
Fd tcpSocket() {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    return fd;
}

Fd openOutput(const std::filesystem::path &path) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    return fd;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lowest port of the kernel's ephemeral range (32768 when unreadable).
int ephemeralLow() {
    std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0, high = 0;
    return in >> low >> high && low > 0 ? low : 32768;
}

// No SO_REUSEADDR is set, so a port with connections still in TIME_WAIT also counts as taken. The
// port is only tried, not reserved: another process may bind it before the peer does, which is
// what onFreePort retries for.
bool bindable(int port) {
    Fd fd = tcpSocket();
    const sockaddr_in address = loopback(port);
    return ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

// Socket inodes of TCP listeners on 127.0.0.1:port or *:port.
std::set<std::string> listenerInodes(int port) {
    std::set<std::string> inodes;
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);  // heading
    char loopbackAddress[32], anyAddress[32];
    std::snprintf(loopbackAddress, sizeof loopbackAddress, "0100007F:%04X", port);
    std::snprintf(anyAddress, sizeof anyAddress, "00000000:%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        // State 0A is TCP_LISTEN; connected sockets on the same local port are passed over.
        if (state == "0A" && (local == loopbackAddress || local == anyAddress)) inodes.insert(inode);
    }
    return inodes;
}

// The process and its descendants.
std::set<pid_t> processTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        // Only the all-digit names under /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // The command name stands in parentheses and may itself hold spaces or ')', so the fields
        // are read after the last one: "42 (a) b) S 1" gives state S and parent 1.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent) children.emplace(parent, static_cast<pid_t>(std::stol(name)));
    }
    // Walks down from the root. A pid is queued only when newly inserted, so the walk ends even if
    // a table read while processes come and go links pids in a loop.
    std::set<pid_t> tree{root};
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        for (auto [it, end] = children.equal_range(pid); it != end; ++it)
            if (tree.insert(it->second).second) todo.push_back(it->second);
    }
    return tree;
}

bool listensOn(pid_t peer, int port) {
    const std::set<std::string> inodes = listenerInodes(port);
    // Without a listener the costlier scan of /proc is skipped; waitForPort comes here on each
    // poll.
    if (inodes.empty()) return false;
    for (pid_t pid : processTree(peer)) {
        // With the error code, a process that has ended meanwhile, or whose descriptors may not be
        // read, gives no entries instead of an exception on opening its directory.
        std::error_code error;
        for (const auto &fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            // The link of a socket reads "socket:[12345]": 14 characters, of which substr(8, 5) is
            // the inode 12345.
            if (target.rfind("socket:[", 0) == 0 && inodes.count(target.substr(8, target.size() - 9))) return true;
        }
    }
    return false;
}

}  // namespace

int freeLoopbackPort() {
    static std::mutex lock;
    // Process id and clock are mixed into the seed so that test programs running side by side try
    // different ports; the lock keeps threads from sharing a draw.
    static std::minstd_rand sequence(static_cast<unsigned>(::getpid()) * 2654435761u ^
                                     static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::lock_guard<std::mutex> guard(lock);
    const int low = 10000, high = ephemeralLow();  // [low, high)
    if (high <= low) throw std::runtime_error("no ports below the ephemeral range");
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // With high at 32768 the remainder is 0..22767 and the port 10000..32767.
        const int port = low + static_cast<int>(sequence() % static_cast<unsigned>(high - low));
        if (bindable(port)) return port;
    }
    throw std::runtime_error("no free port below the ephemeral range");
}

// Only PeerExited leads to another attempt; a timeout or any other error passes straight to the
// caller. `argvForPort` is called anew for each port, and the fifth early exit is rethrown.
std::unique_ptr<PeerProcess> PeerProcess::onFreePort(
    const std::function<std::vector<std::string>(int)> &argvForPort, int &port, std::chrono::milliseconds timeout) {
    for (int attempt = 1;; ++attempt) {
        port = freeLoopbackPort();
        try {
            return std::make_unique<PeerProcess>(argvForPort(port), port, timeout);
        } catch (const PeerExited &) {
            if (attempt == 5) throw;
        }
    }
}

PeerProcess::PeerProcess(std::vector<std::string> argv, int waitPort, std::chrono::milliseconds timeout)
    : command_(detail::commandText(argv)) {
    detail::Pipe in = detail::makePipe();
    Fd out = openOutput(dir_.file("stdout"));
    Fd err = openOutput(dir_.file("stderr"));
    pid_ = detail::spawnChild(argv, in.read.get(), out.get(), err.get());
    // The write end is taken out of the local pipe object so that it stays open after the
    // constructor; closeStdin() closes it.
    stdin_ = in.write.release();
    if (waitPort == 0) return;
    try {
        waitForPort(waitPort, timeout);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the child has to
        // be ended here.
        stop();
        throw;
    }
}

PeerProcess::~PeerProcess() {
    try {
        stop();
    } catch (...) {
        // A failing waitpid leaves nothing more to do here.
    }
}

// Once the exit status is collected the kernel may give the pid to another process, so reaped_ is
// tested before pid_ is used.
bool PeerProcess::running() {
    if (reaped_) return false;
    if (auto status = detail::pollExit(pid_)) {
        reaped_ = true;
        exitCode_ = detail::exitCodeOf(*status);
    }
    return !reaped_;
}

// The deadline is tested last, so even a zero timeout gets one full look at the peer.
void PeerProcess::waitForPort(int port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string where = "127.0.0.1:" + std::to_string(port);
    for (;;) {
        if (!running())
            throw PeerExited(command_ + ": exited with code " + std::to_string(exitCode_) +
                             " before accepting connections on " + where + "; stderr: " + err());
        if (listensOn(pid_, port)) return;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error(command_ + ": no connection accepted on " + where + " within " +
                                     std::to_string(timeout.count()) + " ms; stderr: " + err());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string PeerProcess::out() const { return readFile(dir_.file("stdout")); }

std::string PeerProcess::err() const { return readFile(dir_.file("stderr")); }

// write() may take only part of the data, so the rest is offered again until none is left. Empty
// data returns at once, even with stdin closed.
void PeerProcess::writeStdin(std::string_view data) {
    while (!data.empty()) {
        if (stdin_ < 0) throw std::runtime_error(command_ + ": stdin is closed");
        const ssize_t n = ::write(stdin_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(command_ + ": writing stdin: " + std::strerror(errno));
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PeerProcess::closeStdin() {
    if (stdin_ >= 0) ::close(stdin_);
    // The -1 makes a second call do nothing and a later writeStdin() of data throw.
    stdin_ = -1;
}

// Closing stdin first gives a peer that reads to end of file its end before any signal. reaped_ is
// set only after terminateChild returns, so a call that throws can be repeated.
int PeerProcess::stop(std::chrono::milliseconds grace) {
    closeStdin();
    if (!reaped_) {
        exitCode_ = detail::exitCodeOf(detail::terminateChild(pid_, grace));
        reaped_ = true;
    }
    return exitCode_;
}

}  // namespace orvalis::test
