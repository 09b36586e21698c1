#include "libsmartcard/tests/vpcd/vpcd_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace orvalis::test {

namespace {

bool readAll(int fd, std::uint8_t *out, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, out, n, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeMessage(int fd, const std::vector<std::uint8_t> &payload)
{
    std::vector<std::uint8_t> message{static_cast<std::uint8_t>(payload.size() >> 8),
                                      static_cast<std::uint8_t>(payload.size())};
    message.insert(message.end(), payload.begin(), payload.end());
    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

VpcdClient::VpcdClient(ScSimCard &card, int port) : m_card(card), m_port(port) {}

VpcdClient::~VpcdClient()
{
    stop();
}

bool VpcdClient::start(std::chrono::milliseconds timeout)
{
    stop();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_socket = fd;
            m_atr = m_card.Atr();
            m_thread = std::thread([this] { serve(); });
            return true;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void VpcdClient::stop()
{
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

void VpcdClient::serve()
{
    for (;;) {
        std::uint8_t header[2];
        if (!readAll(m_socket, header, sizeof header))
            return;
        const std::size_t length = static_cast<std::size_t>(header[0] << 8 | header[1]);
        std::vector<std::uint8_t> payload(length);
        if (length > 0 && !readAll(m_socket, payload.data(), length))
            return;
        if (length == 1) {
            switch (payload[0]) {
            case 0:
                break;
            case 1:
                ++m_powerOns;
                m_card.Reset();
                m_atr = m_card.Atr();
                break;
            case 2:
                ++m_resets;
                m_card.Reset();
                m_atr = m_card.Atr();
                break;
            case 4:
                if (!writeMessage(m_socket, m_atr))
                    return;
                break;
            default:
                break;
            }
            continue;
        }
        if (!writeMessage(m_socket, m_card.Transmit(payload.data(), payload.size())))
            return;
    }
}

}  // namespace orvalis::test
