#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "src/engine/tests/pelagor_server.h"
#include "src/netclients/msgclientsocket.h"

namespace {

using namespace std::chrono_literals;
using pelagor_test::Bytes;
using pelagor_test::Peer;
using pelagor_test::Server;

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes receive(MessageClientSocket &socket, int &status, std::int32_t timeoutMs = 3000,
              SocketAbortEvent *abort = nullptr) {
    std::unique_ptr<std::uint8_t[]> body;
    std::uint32_t length = 99;
    status = socket.receiveMessage(body, length, timeoutMs, abort);
    if (length > 0 && !body) ADD_FAILURE() << "length without body";
    return length > 0 ? Bytes(body.get(), body.get() + length) : Bytes();
}

void connectTo(MessageClientSocket &socket, const Server &server) {
    ASSERT_EQ(socket.connect("127.0.0.1", server.port(), 2000, nullptr), kMsgOk);
    ASSERT_TRUE(socket.connected());
}

TEST(MessageClientSocket, ReceiveParserOverTheStream) {
    const Bytes xy = {'x', 'y'};
    const Bytes long170(170, 0x42);
    const struct {
        const char *what;
        std::vector<Bytes> sends;  // one send each, 50 ms apart
        std::vector<Bytes> expected;
    } cases[] = {
        {"other octets before the sync are skipped",
         {join({{0x01, 0xAA, 0xAA, 0xAA, 0x02}, Peer::frame(xy)})},
         {xy}},
        {"a fifth AA is the length low byte",
         {join({{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x00}, long170})},
         {long170}},
        {"an empty body followed by more octets", {join({Peer::frame({}), Peer::frame(xy)})}, {{}, xy}},
        {"two messages in one read", {join({Peer::frame(xy), Peer::frame({'z'})})}, {xy, {'z'}}},
        {"a message split across reads",
         {{0xAA, 0xAA}, {0xAA, 0xAA, 0x03}, {0x00, 'a'}, {'b', 'c'}},
         {{'a', 'b', 'c'}}},
    };
    for (const auto &c : cases) {
        Server server([&](Peer &peer) {
            for (const auto &s : c.sends) {
                peer.sendRaw(s);
                std::this_thread::sleep_for(50ms);
            }
            peer.waitClosed();
        });
        MessageClientSocket socket;
        connectTo(socket, server);
        for (const auto &want : c.expected) {
            int status = -1;
            EXPECT_EQ(receive(socket, status), want) << c.what;
            EXPECT_EQ(status, kMsgOk) << c.what;
        }
        EXPECT_EQ(socket.disconnect(), kMsgOk);
    }
}

TEST(MessageClientSocket, EmptyBodyAtTheEndOfTheDataWaitsForTheNextOctet) {
    Server server([](Peer &peer) {
        peer.sendMessage({});
        std::this_thread::sleep_for(400ms);
        peer.sendRaw({0x00});
        peer.waitClosed();
    });
    MessageClientSocket socket;
    connectTo(socket, server);
    const auto start = std::chrono::steady_clock::now();
    int status = -1;
    EXPECT_TRUE(receive(socket, status).empty());
    EXPECT_EQ(status, kMsgOk);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

TEST(MessageClientSocket, PeerClosingEarlyTimeOutAndAbort) {
    {
        // A complete message, then the start of one the peer never finishes.
        Server server([](Peer &peer) {
            peer.sendRaw(join({Peer::frame({'m'}), {0xAA, 0xAA, 0xAA, 0xAA, 0x10, 0x00, 'a'}}));
        });
        MessageClientSocket socket;
        connectTo(socket, server);
        int status = -1;
        EXPECT_EQ(receive(socket, status), Bytes{'m'});
        EXPECT_EQ(status, kMsgOk);
        receive(socket, status);
        EXPECT_EQ(status, kMsgClosed);
    }
    {
        Server server([](Peer &peer) {
            peer.sendRaw({0xAA, 0xAA, 0xAA, 0xAA});
            peer.waitClosed(5s);
        });
        MessageClientSocket socket;
        connectTo(socket, server);
        const auto start = std::chrono::steady_clock::now();
        int status = -1;
        receive(socket, status, 300);
        EXPECT_EQ(status, kMsgTimeout);
        const auto spent = std::chrono::steady_clock::now() - start;
        EXPECT_GE(spent, 290ms);
        EXPECT_LT(spent, 2s);
        EXPECT_FALSE(socket.connected());
        EXPECT_EQ(socket.disconnect(), kMsgError);
    }
    {
        Server server([](Peer &peer) { peer.waitClosed(5s); });
        MessageClientSocket socket;
        connectTo(socket, server);
        SocketAbortEvent abort;
        std::thread setter([&] {
            std::this_thread::sleep_for(100ms);
            abort.set();
        });
        int status = -1;
        receive(socket, status, 5000, &abort);
        setter.join();
        EXPECT_EQ(status, kMsgAborted);
        EXPECT_FALSE(socket.connected());
        // A set event also ends a connect.
        EXPECT_EQ(socket.connect("127.0.0.1", server.port(), 2000, &abort), kMsgAborted);
        abort.reset();
        EXPECT_EQ(socket.connect("127.0.0.1", server.port(), 2000, &abort), kMsgOk);
    }
}

TEST(MessageClientSocket, BodiesOfOneConnectionStopAtTheLimit) {
    Server server([](Peer &peer) {
        // One read holds them all: the first is delivered before the refusal.
        const Bytes one = Peer::frame(Bytes(60, 0x11));
        peer.sendRaw(join({one, one, one}));
        peer.waitClosed();
    });
    MessageClientSocket socket;
    EXPECT_EQ(socket.maxReceived, 256u << 20);
    socket.maxReceived = 100;
    connectTo(socket, server);
    int status = -1;
    EXPECT_EQ(receive(socket, status).size(), 60u);
    EXPECT_EQ(status, kMsgOk);
    receive(socket, status);
    EXPECT_EQ(status, kMsgTooLarge);
}

TEST(MessageClientSocket, ConnectAndQueueRefusals) {
    MessageClientSocket socket;
    const std::uint8_t body[1] = {1};
    EXPECT_EQ(socket.queueMessage(body, 1), kMsgError);  // not connected
    EXPECT_EQ(socket.connect("not-an-address", 7123, 100, nullptr), kMsgError);
    EXPECT_EQ(socket.connect(nullptr, 7123, 100, nullptr), kMsgError);
    int closedPort;
    {
        Server gone([](Peer &) {});
        closedPort = gone.port();
    }
    EXPECT_EQ(socket.connect("127.0.0.1", closedPort, 1000, nullptr), kMsgError);

    Server server([](Peer &peer) { peer.waitClosed(); });
    connectTo(socket, server);
    EXPECT_EQ(socket.connect("127.0.0.1", server.port(), 1000, nullptr), kMsgError);  // already connected
    const Bytes tooLong(65536, 0);
    EXPECT_EQ(socket.queueMessage(tooLong.data(), 65536), kMsgError);
    EXPECT_EQ(socket.queueMessage(tooLong.data(), 65535), kMsgOk);
}

TEST(MessageClientSocket, SendsTheQueueInOrderWhileRepliesArrive) {
    constexpr int kCount = 120;  // more than the socket buffers hold, so sending waits
    std::vector<Bytes> got;
    {
        Server server([&](Peer &peer) {
            peer.sendMessage({'r'});
            std::this_thread::sleep_for(200ms);
            Bytes body;
            while (static_cast<int>(got.size()) < kCount && peer.readMessage(body)) got.push_back(body);
            peer.waitClosed();
        });
        MessageClientSocket socket;
        connectTo(socket, server);
        for (int i = 0; i < kCount; ++i) {
            Bytes body(65535, static_cast<std::uint8_t>(i));
            ASSERT_EQ(socket.queueMessage(body.data(), static_cast<std::uint32_t>(body.size())), kMsgOk);
        }
        ASSERT_EQ(socket.sendQueued(10000, nullptr), kMsgOk);
        int status = -1;
        EXPECT_EQ(receive(socket, status), Bytes{'r'});
        EXPECT_EQ(status, kMsgOk);
        socket.disconnect();
    }
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[i], Bytes(65535, static_cast<std::uint8_t>(i)));
}

TEST(MessageClientSocket, SendingToAPeerThatDoesNotReadTimesOut) {
    Server server([](Peer &) { std::this_thread::sleep_for(1500ms); });
    MessageClientSocket socket;
    connectTo(socket, server);
    Bytes body(65535, 0);
    for (int i = 0; i < 200; ++i) socket.queueMessage(body.data(), 65535);
    EXPECT_EQ(socket.sendQueued(300, nullptr), kMsgTimeout);
}

}  // namespace
