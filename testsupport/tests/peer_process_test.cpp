/*
 * Runs real child processes such as openssl, sh and python3 to check how a PeerProcess starts,
 * waits for its port, passes on its standard streams and ends. Given a port, the constructor
 * returns once the peer listens there, or throws. Both stop and the destructor must leave no child
 * behind, which the tests confirm from outside by pid.
 */
#include "testsupport/peer_process.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/run_command.h"

namespace orvalis::test {
namespace {

// Signal 0 sends nothing and only checks that the pid exists. A child that ended but was not
// waited for still exists as a zombie, so ESRCH shows that it was collected.
bool reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Polls `done` for up to five seconds.
template <typename Done>
bool eventually(Done done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asked once more after the 500 waits of 10 ms. This also repeats a test that was already
    // true, so `done` has to stay true.
    return done();
}

TEST(PeerProcess, TlsServerPeerAnswersThenStops) {
    TempDir keys;
    const std::string cert = keys.file("cert.pem").string(), key = keys.file("key.pem").string();
    runChecked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-subj", "/CN=test", "-days", "1", "-keyout", key, "-out", cert});

    const int port = freeLoopbackPort();
    pid_t pid;
    {
        PeerProcess server({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert,
                            "-key", key, "-www"},
                           port);
        pid = server.pid();
        EXPECT_TRUE(server.running());
        // -quiet also keeps s_client reading after its input ends, so the answer is not cut off.
        const CommandResult client =
            runCommand({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-quiet"},
                       "GET / HTTP/1.0\r\n\r\n", std::chrono::seconds(20));
        EXPECT_NE(client.out.find("HTTP/1.0 200 ok"), std::string::npos) << client.out << client.err;
    }
    EXPECT_TRUE(reaped(pid));
}

TEST(PeerProcess, StdinAndOutputFiles) {
    PeerProcess peer({"sh", "-c", "cat; echo problem >&2"});
    peer.writeStdin("hello ");
    peer.writeStdin("peer");
    peer.closeStdin();
    EXPECT_THROW(peer.writeStdin("late"), std::runtime_error);
    // The peer has to end by itself before stop, or a signal could replace its exit code 0.
    EXPECT_TRUE(eventually([&] { return !peer.running(); }));
    EXPECT_EQ(peer.stop(), 0);
    EXPECT_EQ(peer.stop(), 0);  // the first result again
    EXPECT_EQ(peer.out(), "hello peer");
    EXPECT_EQ(peer.err(), "problem\n");
}

TEST(PeerProcess, PeerThatIgnoresSigtermIsKilled) {
    PeerProcess peer({"python3", "-c",
                      "import signal, sys, time\n"
                      "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                      "print('ready', flush=True)\n"
                      "time.sleep(60)\n"});
    // Python prints this after it has begun to ignore SIGTERM; an earlier stop could end it with
    // SIGTERM and never reach the forced kill.
    ASSERT_TRUE(eventually([&] { return peer.out() == "ready\n"; })) << peer.err();
    EXPECT_EQ(peer.stop(std::chrono::milliseconds(100)), -1);
    EXPECT_FALSE(peer.running());
    EXPECT_TRUE(reaped(peer.pid()));
}

TEST(PeerProcess, WaitForPortFailsClearly) {
    const int port = freeLoopbackPort();
    try {
        PeerProcess early({"sh", "-c", "echo cannot listen >&2; exit 3"}, port);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("exited with code 3"), std::string::npos) << what;
        EXPECT_NE(what.find("cannot listen"), std::string::npos) << what;
    }
    PeerProcess silent({"sleep", "30"});
    try {
        silent.waitForPort(port, std::chrono::milliseconds(200));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(port)), std::string::npos) << e.what();
    }
    EXPECT_TRUE(silent.running());
    EXPECT_THROW(PeerProcess({"orvalis-no-such-program"}), std::runtime_error);
}

// A listener of this test process on 127.0.0.1:port.
int listenOn(int port) {
    // SOCK_CLOEXEC keeps the listener out of peers started later, which would otherwise inherit it
    // and hold the port too.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0)
        throw std::runtime_error("cannot listen");
    return fd;
}

TEST(PeerProcess, AnotherProcessListenerIsNotThePeers) {
    const int port = freeLoopbackPort();
    // Bound before the peer starts, so a plain connection attempt would succeed although the peer
    // never listens.
    const int foreign = listenOn(port);
    // The port answers, but not at the peer, which cannot bind it and exits.
    EXPECT_THROW(PeerProcess({"python3", "-m", "http.server", "--bind", "127.0.0.1", std::to_string(port)}, port),
                 PeerExited);
    ::close(foreign);
}

TEST(PeerProcess, PeerThatLosesItsPortStartsOnAnother) {
    int taken = -1, attempts = 0;
    int port = 0;
    auto server = PeerProcess::onFreePort(
        [&](int p) {
            // The port is taken after it was chosen and before the peer starts, so the first peer
            // fails and the callback must run again with a new port.
            if (++attempts == 1) taken = listenOn(p);  // someone else binds it first
            return std::vector<std::string>{"python3", "-m", "http.server", "--bind", "127.0.0.1", std::to_string(p)};
        },
        port);
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(server->running());
    ::close(taken);
}

TEST(PeerProcess, FreeLoopbackPortCanBeBound) {
    const int port = freeLoopbackPort();
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    // The first number in the file is the lower bound; 32768 stays when the file cannot be opened.
    int low = 32768;
    range >> low;
    EXPECT_GE(port, 1024);
    // Outgoing connections are given local ports from that range, so one of them does not normally
    // take this port before the peer binds it.
    EXPECT_LT(port, low);  // outside the ephemeral range
    PeerProcess server({"python3", "-m", "http.server", "--bind", "127.0.0.1", std::to_string(port)}, port);
    EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace orvalis::test
