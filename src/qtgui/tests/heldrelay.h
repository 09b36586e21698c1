#pragma once

// A loopback TCP relay in front of a service: while it holds, each
// connection it accepts waits, unanswered, until the test releases it; from
// then on its bytes go to the service and back. A remote service that
// answers when the test says so, one request at a time or all at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class HeldRelay {
public:
    enum class Start { Holding, Passing };

    explicit HeldRelay(int servicePort, Start start = Start::Holding)
        : servicePort_(servicePort), holding_(start == Start::Holding)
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
    // The port of `url` ("http://host:port/path").
    static int portOf(const std::string &url)
    {
        const std::size_t host = url.find("://");
        const std::size_t colon = url.find(':', host == std::string::npos ? 0 : host + 3);
        return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
    }
    // `serviceUrl`, of the service behind the relay, through the relay.
    std::string urlFor(const std::string &serviceUrl) const
    {
        const std::size_t host = serviceUrl.find("://");
        const std::size_t path = serviceUrl.find('/', host == std::string::npos ? 0 : host + 3);
        return "http://127.0.0.1:" + std::to_string(port_) + (path == std::string::npos ? "/" : serviceUrl.substr(path));
    }
    // Connections accepted so far.
    int connections()
    {
        const std::lock_guard lock(mutex_);
        return accepted_;
    }
    // Connections the service has begun to answer.
    int answered()
    {
        const std::lock_guard lock(mutex_);
        return answered_;
    }
    // Connections accepted from now on wait for their release.
    void hold()
    {
        const std::lock_guard lock(mutex_);
        holding_ = true;
    }
    // Every connection waiting, and each one accepted from now on until the
    // next hold(), goes through to the service.
    void releaseAll()
    {
        {
            const std::lock_guard lock(mutex_);
            holding_ = false;
            releasedBelow_ = accepted_;
        }
        released_.notify_all();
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
        if (stopping_ || index < releasedBelow_)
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
                    if (!holding_)
                        releasedIndexes_.push_back(index);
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
        bool answering = false;
        for (;;) {
            pollfd ends[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
            if (::poll(ends, 2, 20) < 0)
                return;
            for (int side = 0; side < 2; ++side) {
                if (!(ends[side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::read(ends[side].fd, buffer, sizeof buffer);
                if (got > 0 && side == 1 && !answering) {
                    answering = true;
                    const std::lock_guard lock(mutex_);
                    ++answered_;
                }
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
    bool holding_;
    int accepted_ = 0;
    int answered_ = 0;
    // Every connection below this index is released.
    int releasedBelow_ = 0;
    std::vector<int> releasedIndexes_;
    std::list<std::thread> pumps_;
    std::thread acceptor_;
};
