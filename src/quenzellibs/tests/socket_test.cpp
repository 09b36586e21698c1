/*
 * Checks Abs_Socket against real loopback connections: error texts and codes, name lookup,
 * blocking and non-blocking connects, transfers, time-outs and the socket factory. Expected codes
 * are mostly Winsock numbers although the system reports errno values, so the mapping is tested
 * along with lastError and the exception texts. Tests that need both ends of a connection use
 * Pair; those that need a refusing or silent host take closedPort or FullBacklogListener.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "loopback_server.h"
#include "src/quenzellibs/abs_socket.h"

using namespace QUENZELLIBS;
using namespace quenzellibs_test;
using namespace std::chrono_literals;

namespace {

// Only abs_socket_exception is turned into text; another exception type escapes and fails the
// test.
template <class F>
std::string thrownText(F &&f) {
    try {
        f();
    } catch (const abs_socket_exception &e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// A listener of our own on 127.0.0.1 and one accepted peer.
struct Pair {
    // Runs on one thread: the kernel completes the client's connect through the listen backlog, so
    // accept can come afterwards. Port 0 lets the system choose, and localAddress must follow bind
    // to learn the number.
    Pair() : listener(SOCK_STREAM) {
        in_addr loopback{htonl(INADDR_LOOPBACK)};
        listener.bind(&loopback, 0);
        listener.listen(4);
        sockaddr_in address;
        listener.localAddress(&address);
        port = ntohs(address.sin_port);
        client.connect("127.0.0.1", port, nullptr);
        sockaddr_in from;
        server.reset(Abs_Socket_Factory(SOCK_STREAM).fromHandle(listener.accept(&from)));
        EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    }
    Abs_Socket listener;
    Abs_Socket client{SOCK_STREAM};
    std::unique_ptr<Abs_Socket> server;
    int port = 0;
};

}  // namespace

TEST(AbsSocket, ErrorTexts) {
    // Some codes have a name and a description, some only a name; a code with neither falls back
    // to the system's text or to Unknown error.
    EXPECT_STREQ(Abs_Socket::errorText(10060), "WSAETIMEDOUT: Connection timed out.");
    EXPECT_STREQ(Abs_Socket::errorText(10066), "WSAENOTEMPTY");
    EXPECT_STREQ(Abs_Socket::errorText(87), "WSA_INVALID_PARAMETER");
    EXPECT_STREQ(Abs_Socket::errorText(99999), "Unknown error");
    EXPECT_STREQ(Abs_Socket::errorText(8), "Exec format error");  // the system's own text
    // ECONNREFUSED becomes 10061, while ENOMEM comes back unchanged.
    EXPECT_EQ(winsockCode(ECONNREFUSED), 10061);
    EXPECT_EQ(winsockCode(EINPROGRESS), 10036);
    EXPECT_EQ(winsockCode(ENOMEM), ENOMEM);
}

TEST(AbsSocket, NameResolution) {
    sockaddr_in address;
    EXPECT_EQ(thrownText([&] { Abs_Socket::GetSockName("", 80, &address); }),
              "Abs_Socket::GetSockName: błędny argument");
    EXPECT_EQ(thrownText([&] { Abs_Socket::GetSockName(nullptr, 80, &address); }),
              "Abs_Socket::GetSockName: błędny argument");
    Abs_Socket::GetSockName("127.0.0.1", 8080, &address);
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(address.sin_port, htons(8080));
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    Abs_Socket::GetSockName("localhost", 1, &address);
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    // Looked up by name, not taken as the address 0.
    Abs_Socket::GetSockName("0.0.0.0", 1, &address);
    EXPECT_EQ(address.sin_family, AF_INET);

    Abs_Socket s(SOCK_STREAM);
    EXPECT_EQ(thrownText([&] { s.connect("no such host", 80, nullptr); }),
              "Nie można ustalić adresu hosta: no such host");
    // The Winsock lookup errors run from 11001 to 11004; which one appears depends on the
    // resolver's answer.
    EXPECT_GE(s.lastError, 11001);
    EXPECT_LE(s.lastError, 11004);
    EXPECT_EQ(thrownText([&] { s.connect(nullptr, 80, nullptr); }), "Abs_Socket::connect: błędny argument");
}

TEST(AbsSocket, BlockingConnectRefused) {
    Abs_Socket s(SOCK_STREAM);
    EXPECT_EQ(thrownText([&] { s.connect("127.0.0.1", closedPort(), nullptr); }),
              "Nie można nawiązać połączenia z: 127.0.0.1. Błąd gniazda: 10061, WSAECONNREFUSED: Connection refused.");
    EXPECT_EQ(s.lastError, 10061);
    EXPECT_EQ(thrownText([&] { s.connectProxy("127.0.0.1", 1); }),
              "Abs_Socket::connectProxy: niedozwolone wywolanie");
}

TEST(AbsSocket, NonBlockingConnectOutcomes) {
    {
        Pair reference;  // a listener that accepts
        Abs_Socket s(SOCK_STREAM);
        s.setNonBlocking(true);
        // Must not throw: the outcome is taken from the wait that follows.
        s.connect("127.0.0.1", reference.port, nullptr);
        EXPECT_EQ(s.wait(2, 2000), kWaitWritable);
    }
    {
        Abs_Socket s(SOCK_STREAM);
        s.setNonBlocking(true);
        s.connect("127.0.0.1", closedPort(), nullptr);
        EXPECT_EQ(s.wait(2, 2000), kWaitConnectFailed);
        EXPECT_EQ(s.lastError, 10061);
    }
    {
        FullBacklogListener silent;
        Abs_Socket s(SOCK_STREAM);
        s.setNonBlocking(true);
        s.connect("127.0.0.1", silent.port(), nullptr);
        // 10036 is the mapped EINPROGRESS: the connect is under way, which is no failure here.
        EXPECT_EQ(s.lastError, 10036);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(s.wait(2, 300), kWaitTimeout);
        EXPECT_GE(std::chrono::steady_clock::now() - begin, 290ms);
    }
}

TEST(AbsSocket, SendReceiveTimeoutsAndClose) {
    Pair pair;
    // An empty send must put nothing on the wire, which the zero-time wait on the other end
    // confirms.
    pair.client.send("", 0);
    EXPECT_EQ(pair.server->wait(1, 0), kWaitTimeout);  // polls: nothing pending
    const std::string big(300000, 'x');
    // Sent from a second thread because 300000 bytes may not fit the socket buffers; send would
    // then block with nobody reading.
    std::thread writer([&] { pair.client.send(big.data(), static_cast<int>(big.size())); });
    std::string got;
    char buffer[65536];
    while (got.size() < big.size()) {
        const int n = pair.server->recv(buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got.append(buffer, static_cast<std::size_t>(n));
    }
    writer.join();
    EXPECT_EQ(got, big);

    pair.server->ioTimeout = 200;
    const auto begin = std::chrono::steady_clock::now();
    // -2 marks a receive that ran into ioTimeout; 0 is kept for a closed peer, as tested below.
    EXPECT_EQ(pair.server->recv(buffer, sizeof buffer), -2);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 190ms);

    closeSocketHandle(pair.client.handle);
    EXPECT_EQ(pair.client.handle, INVALID_SOCKET);
    closeSocketHandle(pair.client.handle);  // twice is harmless
    // End of stream counts as readable, and the recv after it returns 0.
    EXPECT_EQ(pair.server->wait(1, -1), kWaitReadable);
    EXPECT_EQ(pair.server->recv(buffer, sizeof buffer), 0);
    // Writing to a closed peer fails with an exception, not a signal.
    pair.server->ioTimeout = 0;
    const std::string text = thrownText([&] {
        // The first send can still succeed into the local buffer; a later one fails once the
        // peer's reset has come in.
        for (int i = 0; i < 100; ++i) pair.server->send(big.data(), static_cast<int>(big.size()));
    });
    EXPECT_NE(text.find(". Błąd zapisu 300000 bajtow. Błąd gniazda: "), std::string::npos) << text;
    // rfind from position 0 matches only a prefix.
    EXPECT_EQ(text.rfind("Gniazdo: ", 0), 0u);
}

TEST(AbsSocket, SleepAndFactory) {
    EXPECT_EQ(thrownText([] { Abs_Socket::Wait(-1); }), "Abs_Socket::Wait: can't wait INFINITE.");
    const auto begin = std::chrono::steady_clock::now();
    Abs_Socket::Wait(0);
    Abs_Socket::Wait(60);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 60ms);

    Abs_Socket_Factory factory(SOCK_STREAM);
    std::unique_ptr<Abs_Socket> made(factory.create());
    EXPECT_NE(made->handle, INVALID_SOCKET);
    Abs_Socket_Factory bad(12345);
    // 12345 is no socket type, so create throws and delete is never reached.
    EXPECT_EQ(thrownText([&] { delete bad.create(); }), "Błąd funkcji socket");
}
