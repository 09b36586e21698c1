#pragma once

// A loopback TCP relay in front of a service: each connection it accepts is
// held, unanswered, until the test releases it; from then on its bytes go
// to the service and back. A remote service that answers when the test
// says so, one request at a time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class HeldRelay {
public:
    explicit HeldRelay(int servicePort) : servicePort_(servicePort)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            if (listener_ >= 0)
                ::close(listener_);
            throw std::runtime_error("no loopback port for the relay");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~HeldRelay()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        acceptor_.join();
        for (std::thread &pump : pumps_)
            pump.join();
        ::close(listener_);
    }
    HeldRelay(const HeldRelay &) = delete;
    HeldRelay &operator=(const HeldRelay &) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int connections()
    {
        const std::lock_guard lock(mutex_);
        return accepted_;
    }
    // Connection `index` (0 the first accepted, also one still to come) goes
    // through to the service.
    void release(int index)
    {
        {
            const std::lock_guard lock(mutex_);
            releasedIndexes_.push_back(index);
        }
        released_.notify_all();
    }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(port));
        return address;
    }
    bool releasedOrStopping(int index) const
    {
        if (stopping_)
            return true;
        for (const int released : releasedIndexes_)
            if (released == index)
                return true;
        return false;
    }
    void acceptLoop()
    {
        for (;;) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) > 0) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    const std::lock_guard lock(mutex_);
                    const int index = accepted_++;
                    pumps_.emplace_back([this, client, index] { relay(client, index); });
                }
            }
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
    }
    void relay(int client, int index)
    {
        {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [&] { return releasedOrStopping(index); });
            if (stopping_) {
                ::close(client);
                return;
            }
        }
        const int service = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(servicePort_);
        if (service >= 0 && ::connect(service, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            pump(client, service);
        if (service >= 0)
            ::close(service);
        ::close(client);
    }
    // Both ways until either side ends or the relay stops.
    void pump(int client, int service)
    {
        char buffer[16384];
        for (;;) {
            pollfd ends[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
            if (::poll(ends, 2, 20) < 0)
                return;
            for (int side = 0; side < 2; ++side) {
                if (!(ends[side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::read(ends[side].fd, buffer, sizeof buffer);
                if (got <= 0 || !writeAll(ends[1 - side].fd, buffer, std::size_t(got)))
                    return;
            }
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
    }
    static bool writeAll(int fd, const char *data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    const int servicePort_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    int accepted_ = 0;
    std::vector<int> releasedIndexes_;
    std::list<std::thread> pumps_;
    std::thread acceptor_;
};
