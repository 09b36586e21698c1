#include "testsupport/peer_process.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/run_command.h"

namespace orvalis::test {
namespace {

bool reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Polls `done` for up to five seconds.
template <typename Done>
bool eventually(Done done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

TEST(PeerProcess, FreeLoopbackPortCanBeBound) {
    const int port = freeLoopbackPort();
    EXPECT_GT(port, 0);
    EXPECT_LT(port, 65536);
    PeerProcess server({"python3", "-m", "http.server", "--bind", "127.0.0.1", std::to_string(port)}, port);
    EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace orvalis::test
