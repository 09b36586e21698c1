#include "testsupport/peer_process.h"

#include <cerrno>
#include <cstring>
#include <fstream>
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

Fd tcpSocket() {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    return fd;
}

bool accepts(int port) {
    Fd fd = tcpSocket();
    const sockaddr_in address = loopback(port);
    return ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

Fd openOutput(const std::filesystem::path &path) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    return fd;
}

std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int freeLoopbackPort() {
    Fd fd = tcpSocket();
    sockaddr_in address = loopback(0);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error(std::string("bind 127.0.0.1:0: ") + std::strerror(errno));
    socklen_t length = sizeof address;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error(std::string("getsockname: ") + std::strerror(errno));
    return ntohs(address.sin_port);
}

PeerProcess::PeerProcess(std::vector<std::string> argv, int waitPort, std::chrono::milliseconds timeout)
    : command_(detail::commandText(argv)) {
    detail::Pipe in = detail::makePipe();
    Fd out = openOutput(dir_.file("stdout"));
    Fd err = openOutput(dir_.file("stderr"));
    pid_ = detail::spawnChild(argv, in.read.get(), out.get(), err.get());
    stdin_ = in.write.release();
    if (waitPort == 0) return;
    try {
        waitForPort(waitPort, timeout);
    } catch (...) {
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

bool PeerProcess::running() {
    if (reaped_) return false;
    if (auto status = detail::pollExit(pid_)) {
        reaped_ = true;
        exitCode_ = detail::exitCodeOf(*status);
    }
    return !reaped_;
}

void PeerProcess::waitForPort(int port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string where = "127.0.0.1:" + std::to_string(port);
    for (;;) {
        if (!running())
            throw std::runtime_error(command_ + ": exited with code " + std::to_string(exitCode_) +
                                     " before accepting connections on " + where + "; stderr: " + err());
        if (accepts(port)) return;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error(command_ + ": no connection accepted on " + where + " within " +
                                     std::to_string(timeout.count()) + " ms; stderr: " + err());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string PeerProcess::out() const { return readFile(dir_.file("stdout")); }

std::string PeerProcess::err() const { return readFile(dir_.file("stderr")); }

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
    stdin_ = -1;
}

int PeerProcess::stop(std::chrono::milliseconds grace) {
    closeStdin();
    if (!reaped_) {
        exitCode_ = detail::exitCodeOf(detail::terminateChild(pid_, grace));
        reaped_ = true;
    }
    return exitCode_;
}

}  // namespace orvalis::test
