/*
 * Wraps one IPv4 socket handle over the POSIX calls and reports failures with Winsock numbers. A
 * failed call goes through failure, which translates errno and keeps the code for the thread; the
 * object's methods copy it to lastError. send and recv first ask ioWait whether and how long to
 * wait, which weighs ioTimeout against the deadline set by Abs_Socket_Deadline, and wait then
 * polls the handle. The object owns its handle and closes it when destroyed.
 */
#include "src/quenzellibs/abs_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace QUENZELLIBS {

namespace {

// The calling thread's code of the last failed name lookup or socket call.
thread_local int threadLastError = 0;

// Has to run straight after the failed call, before another library call can change errno.
int failure() {
    threadLastError = winsockCode(errno);
    return threadLastError;
}

// Resolver errors have a numbering of their own, apart from errno, so winsockCode cannot translate
// them. An unknown value counts as host not found.
int lookupFailure(int herr) {
    switch (herr) {
    case HOST_NOT_FOUND: return 11001;
    case TRY_AGAIN: return 11002;
    case NO_RECOVERY: return 11003;
    case NO_DATA: return 11004;
    default: return 11001;
    }
}

std::string hexText(long value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

std::string codeAndText(int code) { return std::to_string(code) + ", " + Abs_Socket::errorText(code); }

}  // namespace

Abs_Socket::Abs_Socket(int type) {
    // SOCK_CLOEXEC keeps the handle from leaking into programs started with exec.
    handle = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (handle == INVALID_SOCKET) {
        lastError = failure();
        throw abs_socket_exception("Błąd funkcji socket");
    }
}

Abs_Socket::Abs_Socket(WrapHandle, SOCKET existing) : handle(existing) {}

Abs_Socket::~Abs_Socket() { closeSocketHandle(handle); }

// The reference lets a second call see INVALID_SOCKET and do nothing; closing the same number
// twice could hit a descriptor opened in between.
void closeSocketHandle(SOCKET &h) {
    if (h == INVALID_SOCKET) return;
    ::close(h);
    h = INVALID_SOCKET;
}

void Abs_Socket::GetSockName(const char *host, int port, sockaddr_in *address) {
    if (!host || !address || !*host) throw abs_socket_exception("Abs_Socket::GetSockName: błędny argument");
    std::memset(address, 0, sizeof *address);
    const in_addr_t dotted = ::inet_addr(host);
    if (dotted != INADDR_NONE && dotted != 0) {
        address->sin_family = AF_INET;
        address->sin_port = htons(static_cast<std::uint16_t>(port));
        address->sin_addr.s_addr = dotted;
        return;
    }
    hostent entry, *found = nullptr;
    std::vector<char> work(8192);
    int herr = 0;
    int r;
    // The resolver stores its results in work and answers ERANGE when they do not fit. The buffer
    // doubles from 8192 bytes up to 1 MiB; after that ERANGE counts as a failed lookup.
    while ((r = ::gethostbyname_r(host, &entry, work.data(), work.size(), &found, &herr)) == ERANGE &&
           work.size() < (1u << 20))
        work.resize(work.size() * 2);
    if (r != 0 || !found) {
        threadLastError = lookupFailure(herr);
        throw abs_socket_exception(std::string("Nie można ustalić adresu hosta: ") + host);
    }
    if (found->h_length != 4 || !found->h_addr_list[0])
        throw abs_socket_exception("Błąd: różna długość adresów sieciowych");
    address->sin_family = static_cast<sa_family_t>(found->h_addrtype);
    address->sin_port = htons(static_cast<std::uint16_t>(port));
    // The address lies in work, which ends with this call, so it is copied out here.
    std::memcpy(&address->sin_addr, found->h_addr_list[0], 4);
}

void Abs_Socket::connect(const char *host, int port, const char *) {
    if (!host) throw abs_socket_exception("Abs_Socket::connect: błędny argument");
    sockaddr_in address;
    try {
        GetSockName(host, port, &address);
    } catch (const abs_socket_exception &) {
        // GetSockName is static and has no object to store a code in; a failed lookup leaves it in
        // the thread's variable.
        lastError = threadLastError;
        throw;
    }
    if (::connect(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) return;
    const int code = failure();
    lastError = code;
    // A non-blocking connect normally fails with EINPROGRESS, which becomes 10036. This is a
    // normal return although lastError is set.
    if (code == 10035 || code == 10036) return;  // non-blocking: wait for writing
    throw abs_socket_exception(std::string("Nie można nawiązać połączenia z: ") + host +
                               ". Błąd gniazda: " + codeAndText(code));
}

void Abs_Socket::connectProxy(const char *, int) {
    throw abs_socket_exception("Abs_Socket::connectProxy: niedozwolone wywolanie");
}

int Abs_Socket::wait(int mode, int ms) {
    pollfd entry{handle, static_cast<short>(mode == 1 ? POLLIN : POLLOUT), 0};
    // The end is fixed before the loop, so that a poll broken off by a signal goes on with the
    // time left: after 300 of 1000 ms it waits about 700 more, not another 1000.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    int r;
    for (;;) {
        int limit = -1;
        if (ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            limit = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        r = ::poll(&entry, 1, limit);
        if (r >= 0 || errno != EINTR) break;
    }
    if (r == 0) return kWaitTimeout;
    if (r < 0 || (entry.revents & POLLNVAL)) {
        // poll reports a handle that is not open in revents and not through errno, so the code for
        // "not a socket" is set by hand.
        lastError = r < 0 ? failure() : 10038;
        throw abs_socket_exception("Błąd funkcji select: " + codeAndText(lastError));
    }
    if (mode == 1) {
        // Data, an end of stream or an error: a receive will not block.
        if (entry.revents & (POLLIN | POLLHUP | POLLERR)) return kWaitReadable;
        throw abs_socket_exception("Abs_Socket::wait: select error!: ");
    }
    if (entry.revents & (POLLERR | POLLHUP)) {
        int pending = 0;
        socklen_t length = sizeof pending;
        // SO_ERROR holds the outcome of a non-blocking connect, and reading it clears it, so the
        // code is kept in lastError. A refused connection gives 10061 and kWaitConnectFailed.
        if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
            lastError = failure();
            throw abs_socket_exception("Błąd funkcji getsockopt (SOL_SOCKET, SO_ERROR): " + codeAndText(lastError));
        }
        if (pending != 0) {
            lastError = winsockCode(pending);
            return kWaitConnectFailed;
        }
        return kWaitWritable;
    }
    if (entry.revents & POLLOUT) return kWaitWritable;
    throw abs_socket_exception("Abs_Socket::wait: select error!: ");
}

bool Abs_Socket::ioWait(int &ms) const {
    if (!deadline) {
        ms = ioTimeout;
        // A negative ioTimeout also counts as set and makes wait poll without a limit.
        return ioTimeout != 0;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
    const int remaining = left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
    // The shorter limit wins: with 1200 ms left, an ioTimeout of 5000 gives 1200 and one of 300
    // gives 300. An ioTimeout of 0 or less leaves the deadline alone in force.
    ms = ioTimeout > 0 && ioTimeout < remaining ? ioTimeout : remaining;
    return true;
}

Abs_Socket_Deadline::Abs_Socket_Deadline(Abs_Socket &socket, std::int64_t ms)
    : socket_(socket), previous_(socket.deadline) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    // A nested guard can only shorten the time: inside one with 200 ms left, a guard of 1000 ms
    // changes nothing. Each destructor restores what its constructor found, so guards on one
    // socket must end in reverse order, and the socket must outlive them.
    if (!previous_ || end < *previous_) socket_.deadline = end;
}

void Abs_Socket::send(const void *buffer, int length) {
    const char *bytes = static_cast<const char *>(buffer);
    int sent = 0;
    // The kernel may take only part of the data: if 4000 of 10000 bytes go, the next round sends
    // the other 6000. ioTimeout starts anew in each round, while the deadline bounds them all.
    while (sent < length) {
        int ms = 0;
        if (ioWait(ms)) {
            // With the deadline passed there is no poll, so the send times out even if the socket
            // could take data.
            const int w = ms == 0 ? kWaitTimeout : wait(2, ms);
            if (w != kWaitWritable) {
                std::string text = "Gniazdo: " + hexText(handle) + ". Błąd czekania na zapis: ";
                text += w == kWaitTimeout ? std::string("Błąd gniazda: timeout")
                                          : "Błąd gniazda: " + hexText(lastError) + ", " + errorText(lastError);
                throw abs_socket_exception(text, w == kWaitTimeout);
            }
        }
        ssize_t n;
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which ends the process by default. With it the call fails with EPIPE, reported as 10058.
        do n = ::send(handle, bytes + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            lastError = failure();
            throw abs_socket_exception("Gniazdo: " + hexText(handle) + ". Błąd zapisu " + std::to_string(length) +
                                       " bajtow. Błąd gniazda: " + codeAndText(lastError));
        }
        sent += static_cast<int>(n);
    }
}

int Abs_Socket::recv(void *buffer, int capacity) {
    int ms = 0;
    if (ioWait(ms)) {
        if (ms == 0) return -2;
        int w;
        try {
            // wait throws on failure, but callers of recv, such as receiveOnce, test the returned
            // number, so the exception becomes -1.
            w = wait(1, ms);
        } catch (const abs_socket_exception &) {
            return -1;
        }
        if (w != kWaitReadable) return w == kWaitTimeout ? -2 : -1;
    }
    ssize_t n;
    do n = ::recv(handle, buffer, static_cast<std::size_t>(capacity < 0 ? 0 : capacity), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        lastError = failure();
        return -1;
    }
    return static_cast<int>(n);
}

void Abs_Socket::Wait(int ms) {
    if (ms == 0) return;
    if (ms == -1) throw abs_socket_exception("Abs_Socket::Wait: can't wait INFINITE.");
    // Other negative times count as already over.
    if (ms < 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_until(end);
}

SOCKET Abs_Socket::accept(sockaddr_in *address) {
    sockaddr_in local;
    sockaddr_in *target = address ? address : &local;
    std::memset(target, 0, sizeof *target);
    socklen_t length = sizeof *target;
    SOCKET accepted;
    // The accepted handle belongs to the caller, who can pass it to fromHandle. accept4 sets
    // close-on-exec on it, as it is not inherited from the listening socket.
    do accepted = ::accept4(handle, reinterpret_cast<sockaddr *>(target), &length, SOCK_CLOEXEC);
    while (accepted < 0 && errno == EINTR);
    if (accepted < 0) {
        lastError = failure();
        throw abs_socket_exception("Błąd funkcji accept: " + codeAndText(lastError));
    }
    return accepted;
}

void Abs_Socket::bind(const in_addr *address, int port) {
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    // A null address listens on all interfaces. With port 0 the system picks a free port, which
    // localAddress then tells.
    local.sin_addr.s_addr = address ? address->s_addr : htonl(INADDR_ANY);
    if (::bind(handle, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        lastError = failure();
        throw abs_socket_exception("Błąd funkcji bind: " + codeAndText(lastError));
    }
}

void Abs_Socket::listen(int backlog) {
    if (::listen(handle, backlog) != 0) {
        lastError = failure();
        throw abs_socket_exception("Błąd funkcji listen: " + codeAndText(lastError));
    }
}

void Abs_Socket::localAddress(sockaddr_in *address) {
    sockaddr_in local;
    sockaddr_in *target = address ? address : &local;
    std::memset(target, 0, sizeof *target);
    socklen_t length = sizeof *target;
    if (::getsockname(handle, reinterpret_cast<sockaddr *>(target), &length) != 0) {
        lastError = failure();
        throw abs_socket_exception("Błąd funkcji getsockname: " + codeAndText(lastError));
    }
}

void Abs_Socket::setNonBlocking(bool on) {
    // The present flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
        lastError = failure();
        throw abs_socket_exception("Błąd funkcji ioctlsocket(FIONBIO): " + codeAndText(lastError));
    }
}

// The new object closes the handle in its destructor, so the caller must not close it as well.
Abs_Socket *Abs_Socket_Factory::fromHandle(SOCKET existing) { return new Abs_Socket(Abs_Socket::WrapHandle{}, existing); }

Abs_Socket *Abs_Socket_Factory::create() { return new Abs_Socket(socketType); }

}  // namespace QUENZELLIBS
