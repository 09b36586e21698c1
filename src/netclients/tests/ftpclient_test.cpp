/*
 * Tests FtpClient over loopback against two kinds of server: a pyftpdlib process for ordinary
 * downloads and refusals, and ScriptedFtp, a thread that plays chosen replies for cases a real
 * server rarely produces. The usual path is connect, login, binary type, retrieve and quit, with
 * the result code, the status text and the data checked along the way. ScriptedFtp also records
 * the command lines it receives, so tests can check what was sent and what was held back. A client
 * is declared after its server and so is destroyed first, which lets the server thread finish.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/netclients/ftpclient.h"
#include "src/quenzellibs/tests/loopback_server.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/random_data.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

const std::string kDataDir = TEST_DATA_DIR;

// pyftpdlib serving a folder of files.
struct PyFtpd {
    explicit PyFtpd(const std::map<std::string, std::vector<std::uint8_t>> &files) {
        // The files are in place before the server process starts, so a client can ask for them as
        // soon as the constructor returns.
        for (const auto &[name, bytes] : files) writeFile(dir.file(name), bytes);
        peer = PeerProcess::onFreePort(
            [this](int p) {
                return std::vector<std::string>{"/usr/bin/python3", kDataDir + "/ftp_server.py", std::to_string(p),
                                                dir.path().string()};
            },
            port);
    }
    // Declared before the peer: members are destroyed in reverse order, so the peer object goes
    // before the folder it serves.
    TempDir dir;
    int port = 0;
    std::unique_ptr<PeerProcess> peer;
};

// A control connection of our own on 127.0.0.1 answering from a script: the
// greeting, then for each command line the reply `answer` gives (empty: no
// reply). RETR connects to the address of the last PORT and sends `payload`.
class ScriptedFtp {
public:
    using Answer = std::function<std::string(const std::string &line)>;

    ScriptedFtp(std::string greeting, Answer answer, std::string payload = {},
                std::string afterTransfer = "226 Zakonczono\r\n")
        : greeting_(std::move(greeting)),
          answer_(std::move(answer)),
          payload_(std::move(payload)),
          afterTransfer_(std::move(afterTransfer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system picks a free one at bind; getsockname then reads it
        // back for port().
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        socklen_t n = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &n);
        port_ = ntohs(a.sin_port);
        // Started after listen, so a client may connect as soon as the constructor returns, even
        // if the thread has not reached accept yet.
        thread_ = std::thread([this] { run(); });
    }
    // The shutdown wakes a thread still waiting in accept, as when no client came. A thread
    // already serving a client ends only when that connection closes, so the join would wait for
    // as long as the client stays connected.
    ~ScriptedFtp() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    // Returns a copy made under the lock, because the server thread may still be appending.
    std::vector<std::string> commands() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

private:
    static void sendAll(int fd, const std::string &s) {
        // An empty reply sends nothing, which is how a script keeps the client waiting.
        // MSG_NOSIGNAL turns a connection closed by the client into a failed expectation instead
        // of a SIGPIPE that would end the test program.
        if (!s.empty()) {
            EXPECT_EQ(::send(fd, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
        }
    }
    // Serves a single control connection until the client closes it; QUIT is answered like other
    // commands and does not end the loop.
    void run() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        sendAll(fd, greeting_);
        std::string pending;
        sockaddr_in dataAddress{};
        char chunk[512];
        for (;;) {
            // One recv may bring part of a line or several lines, so octets are collected in
            // pending and taken out one line at a time.
            const std::size_t lf = pending.find('\n');
            if (lf == std::string::npos) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                pending.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            std::string line = pending.substr(0, lf + 1);
            pending.erase(0, lf + 1);
            {
                // The line is recorded, with its line end, before the reply goes out; a test that
                // has seen the reply therefore finds the command in commands().
                std::lock_guard<std::mutex> lock(mutex_);
                commands_.push_back(line);
            }
            unsigned h1, h2, h3, h4, p1, p2;
            // The last two numbers are the high and low octet of the port: "PORT 127,0,0,1,19,137"
            // gives 19 * 256 + 137 = 5001.
            if (std::sscanf(line.c_str(), "PORT %u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2) == 6) {
                dataAddress.sin_family = AF_INET;
                dataAddress.sin_addr.s_addr = htonl(h1 << 24 | h2 << 16 | h3 << 8 | h4);
                dataAddress.sin_port = htons(static_cast<std::uint16_t>(p1 << 8 | p2));
            }
            const std::string reply = answer_(line);
            sendAll(fd, reply);
            // The data connection is opened only when the script agreed with 150. Closing it marks
            // the end of the file, and the final reply follows on the control connection.
            if (line.rfind("RETR", 0) == 0 && reply.rfind("150", 0) == 0) {
                const int data = ::socket(AF_INET, SOCK_STREAM, 0);
                EXPECT_EQ(::connect(data, reinterpret_cast<sockaddr *>(&dataAddress), sizeof dataAddress), 0);
                sendAll(data, payload_);
                ::close(data);
                sendAll(fd, afterTransfer_);
            }
        }
        ::close(fd);
    }

    std::string greeting_;
    Answer answer_;
    std::string payload_, afterTransfer_;
    int listener_ = -1;
    int port_ = 0;
    // Guards commands_, which the server thread fills and the test thread reads.
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

// Replies of an ordinary server.
std::string usual(const std::string &line) {
    if (line.rfind("USER", 0) == 0) return "331 Haslo\r\n";
    if (line.rfind("PASS", 0) == 0) return "230 Zalogowano\r\n";
    if (line.rfind("TYPE", 0) == 0) return "200 Typ I\r\n";
    // One more than the four octets of "dane" that the tests send; the downloads are still
    // expected to succeed, so the announced size is a hint and not a check.
    if (line.rfind("SIZE", 0) == 0) return "213 5\r\n";
    if (line.rfind("PORT", 0) == 0) return "200 PORT w porzadku\r\n";
    if (line.rfind("RETR", 0) == 0) return "150 Otwieram\r\n";
    if (line.rfind("QUIT", 0) == 0) return "221 Do widzenia\r\n";
    return "500 ?\r\n";
}

Bytes randomBytes(std::size_t n) { return TestRandom().bytes(n); }

std::string text(const std::vector<std::uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(FtpClient, DownloadsFromPyftpdlib) {
    const std::vector<std::uint8_t> crl = randomBytes(70000);
    PyFtpd server({{"ca.crl", crl}});
    // Both logins use the same server process, one after the other, so the second round also shows
    // that the server is usable after a quit.
    for (const auto &[user, password] : {std::pair<std::string, std::string>{"jan", "tajne"},
                                        {"anonymous", "crl@example.org"}}) {
        SCOPED_TRACE(user);
        FtpClient client(5, 5);
        ASSERT_EQ(client.connect("127.0.0.1", server.port), FTP_OK);
        // The status text is a fixed prefix and the server's text without the reply code.
        EXPECT_EQ(client.statusText(), "Odpowiedz serwera ftp: Serwer testowy gotowy");
        EXPECT_EQ(client.connect("127.0.0.1", server.port), FTP_ALREADY_CONNECTED);
        ASSERT_EQ(client.login(user, password), FTP_OK);
        ASSERT_EQ(client.setBinaryType(), FTP_OK);
        std::int64_t size = -1;
        ASSERT_EQ(client.size("/ca.crl", size), FTP_OK);
        EXPECT_EQ(size, 70000);
        // Two octets are already there, so the checks below show that retrieve appends to the
        // vector and does not replace its contents.
        std::vector<std::uint8_t> data = {1, 2};
        ASSERT_EQ(client.retrieve("/ca.crl", data), FTP_OK) << client.statusText();
        ASSERT_EQ(data.size(), crl.size() + 2);
        EXPECT_TRUE(std::equal(crl.begin(), crl.end(), data.begin() + 2));
        EXPECT_EQ(client.quit(), FTP_OK);
        // After quit the same object reports that it is not connected.
        EXPECT_EQ(client.setBinaryType(), FTP_NOT_CONNECTED);
    }
}

TEST(FtpClient, PyftpdlibRefusals) {
    PyFtpd server({{"ca.crl", randomBytes(3000)}});
    {
        FtpClient client(5, 5);
        ASSERT_EQ(client.connect("127.0.0.1", server.port), FTP_OK);
        EXPECT_EQ(client.login("jan", "zle"), FTP_LOGIN_REFUSED);
        EXPECT_EQ(client.lastReplyCode(), 530);
        EXPECT_EQ(client.statusText().rfind("Odpowiedz serwera ftp: ", 0), 0u);
        // A refused login leaves the control connection open, so QUIT still gets its answer.
        EXPECT_EQ(client.quit(), FTP_OK);
    }
    {
        FtpClient client(5, 5);
        ASSERT_EQ(client.connect("127.0.0.1", server.port), FTP_OK);
        ASSERT_EQ(client.login("jan", "tajne"), FTP_OK);
        ASSERT_EQ(client.setBinaryType(), FTP_OK);
        std::int64_t size = 0;
        // A missing file gives the same result from size() as from retrieve(); the 550 behind it
        // is available from lastReplyCode().
        EXPECT_EQ(client.size("/brak.crl", size), FTP_RETRIEVE);
        std::vector<std::uint8_t> data;
        EXPECT_EQ(client.retrieve("/brak.crl", data), FTP_RETRIEVE);
        EXPECT_EQ(client.lastReplyCode(), 550);
        EXPECT_TRUE(data.empty());
        // The connection still serves the next file.
        EXPECT_EQ(client.retrieve("/ca.crl", data), FTP_OK);
        EXPECT_EQ(data.size(), 3000u);
        client.quit();
    }
}

TEST(FtpClient, FileLargerThanTheLimitStops) {
    PyFtpd server({{"big.crl", randomBytes(400000)}});
    FtpClient client(5, 5);
    client.maxDataSize = 100000;
    ASSERT_EQ(client.connect("127.0.0.1", server.port), FTP_OK);
    ASSERT_EQ(client.login("jan", "tajne"), FTP_OK);
    ASSERT_EQ(client.setBinaryType(), FTP_OK);
    std::vector<std::uint8_t> data;
    EXPECT_EQ(client.retrieve("/big.crl", data), FTP_SIZE_LIMIT);
    EXPECT_EQ(client.statusText(), "Przekroczony limit rozmiaru obiektów");
    // What arrived before the stop may stay in the vector, so the test sets an upper bound and
    // does not ask for an empty result.
    EXPECT_LE(data.size(), 100000u);
    // The SIZE hint reserved no more than the limit.
    EXPECT_LE(data.capacity(), 100000u);
    client.quit();
}

TEST(FtpClient, ScriptedServerReplies) {
    struct Case {
        const char *name;
        std::string greeting;
        ScriptedFtp::Answer answer;
        std::string afterTransfer;
        // The results expected from login() and retrieve(). A download is tried even after a
        // failed login: the script keeps the connection open after its 421 to PASS, and RETR is
        // still answered.
        int login, retrieve;
    };
    // In the first case "220-" opens a reply that runs until a line starting with "220 ", so the
    // line in between needs no code. The other cases change one reply each and leave the rest to
    // usual().
    const Case cases[] = {
        {"multi-line greeting", "220-Witaj\r\nna serwerze\r\n220 Gotowy\r\n", usual, "226 OK\r\n", FTP_OK, FTP_OK},
        {"USER answered with 230",
         "220 Gotowy\r\n",
         [](const std::string &l) { return l.rfind("USER", 0) == 0 ? "230 Bez hasla\r\n" : usual(l); },
         "226 OK\r\n", FTP_OK, FTP_OK},
        {"SIZE answered with 550",
         "220 Gotowy\r\n",
         [](const std::string &l) { return l.rfind("SIZE", 0) == 0 ? "550 Nie\r\n" : usual(l); },
         "226 OK\r\n", FTP_OK, FTP_OK},
        {"transfer ending with 426", "220 Gotowy\r\n", usual, "426 Przerwano\r\n", FTP_OK, FTP_TRANSFER},
        {"login answered with 421",
         "220 Gotowy\r\n",
         [](const std::string &l) { return l.rfind("PASS", 0) == 0 ? "421 Zamykam\r\n" : usual(l); },
         "226 OK\r\n", FTP_GREETING_OR_LOGIN, FTP_OK},
        {"PORT refused",
         "220 Gotowy\r\n",
         [](const std::string &l) { return l.rfind("PORT", 0) == 0 ? "501 Nie\r\n" : usual(l); },
         "226 OK\r\n", FTP_OK, FTP_TYPE_OR_PORT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtp server(c.greeting, c.answer, "dane", c.afterTransfer);
        FtpClient client(5, 5);
        ASSERT_EQ(client.connect("127.0.0.1", server.port()), FTP_OK);
        EXPECT_EQ(client.lastReplyCode(), 220);
        EXPECT_EQ(client.login("jan", "tajne"), c.login);
        std::vector<std::uint8_t> data;
        EXPECT_EQ(client.retrieve("/a.crl", data), c.retrieve);
        // With 426 the file has already arrived when the transfer is declared failed, so the four
        // octets are expected in the vector in that case too.
        if (c.retrieve == FTP_OK || c.retrieve == FTP_TRANSFER) {
            EXPECT_EQ(text(data), "dane");
        }
        client.quit();
        const std::vector<std::string> sent = server.commands();
        bool port = false;
        for (const std::string &line : sent) {
            // Checks the address the client announced: the loopback address of its control
            // connection and two port numbers that each fit an octet.
            if (line.rfind("PORT ", 0) != 0) continue;
            unsigned h1, h2, h3, h4, p1, p2;
            ASSERT_EQ(std::sscanf(line.c_str(), "PORT %u,%u,%u,%u,%u,%u\r\n", &h1, &h2, &h3, &h4, &p1, &p2), 6);
            EXPECT_EQ(std::to_string(h1) + "." + std::to_string(h2) + "." + std::to_string(h3) + "." +
                          std::to_string(h4),
                      "127.0.0.1");
            EXPECT_LT(p1, 256u);
            EXPECT_LT(p2, 256u);
            port = true;
        }
        // Holds for the refused PORT as well, because the command is recorded before it is
        // answered.
        EXPECT_TRUE(port);
        if (c.name == std::string("USER answered with 230")) {
            // A 230 reply to USER completes the login, so the password must not be sent. rfind
            // with position 0 returns 0 exactly when the line starts with PASS.
            for (const std::string &line : sent) EXPECT_NE(line.rfind("PASS", 0), 0u);
        }
    }
}

TEST(FtpClient, CommandBreakingCharactersAreRefused) {
    // The length is given for the last value because a plain literal would end at the NUL and
    // leave just "a".
    const std::string bad[] = {"a\r\nDELE x", "a\nb", "a\rb", std::string("a\0b", 3)};
    for (const std::string &value : bad) {
        ScriptedFtp server("220 Gotowy\r\n", usual, "dane");
        FtpClient client(5, 5);
        ASSERT_EQ(client.connect("127.0.0.1", server.port()), FTP_OK);
        EXPECT_EQ(client.login(value, "tajne"), FTP_BAD_ARGUMENT);
        EXPECT_EQ(client.statusText(), "Błędny parametr");
        // The user name is valid here, yet USER must not go out either: both arguments have to be
        // checked before the first command is sent.
        EXPECT_EQ(client.login("jan", value), FTP_BAD_ARGUMENT);
        std::int64_t size = 0;
        EXPECT_EQ(client.size(value, size), FTP_BAD_ARGUMENT);
        std::vector<std::uint8_t> data;
        EXPECT_EQ(client.retrieve(value, data), FTP_BAD_ARGUMENT);
        client.quit();
        // Nothing reached the server but the closing QUIT.
        EXPECT_EQ(server.commands(), std::vector<std::string>{"QUIT\r\n"});
    }
}

TEST(FtpClient, ConnectFailures) {
    {
        // No connect is made, so each call has to report the missing connection itself.
        FtpClient client(0, 5);
        std::vector<std::uint8_t> data;
        EXPECT_EQ(client.retrieve("/a", data), FTP_NOT_CONNECTED);
        EXPECT_EQ(client.login("a", "b"), FTP_NOT_CONNECTED);
        EXPECT_EQ(client.quit(), FTP_NOT_CONNECTED);
    }
    // Receives a port number that was just in use and is free again once the probe is destroyed,
    // so connecting to it is refused.
    int closed = 0;
    {
        ScriptedFtp probe("220 x\r\n", usual);
        closed = probe.port();
        // The probe accepts once; connect and leave so the port closes.
        FtpClient c(2, 2);
        c.connect("127.0.0.1", closed);
    }
    {
        // The same refused port is reported differently: FTP_CONNECT_EXCEPTION when the first
        // constructor argument is 0, FTP_OTHER when it is 2.
        FtpClient blocking(0, 2);
        EXPECT_EQ(blocking.connect("127.0.0.1", closed), FTP_CONNECT_EXCEPTION);
        EXPECT_NE(blocking.statusText().find("Nie można nawiązać połączenia z: 127.0.0.1"), std::string::npos);
        FtpClient timed(2, 2);
        EXPECT_EQ(timed.connect("127.0.0.1", closed), FTP_OTHER);
    }
    {
        quenzellibs_test::FullBacklogListener unanswered;
        FtpClient client(1, 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.connect("127.0.0.1", unanswered.port()), FTP_TIMEOUT);
        // The limit is well above the one-second setting, to allow for a slow machine while still
        // catching a wait that is not bounded.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    {
        // The TCP connection succeeds but the empty greeting is never sent, so the time-out here
        // comes from waiting for the reply.
        ScriptedFtp silent("", usual);
        FtpClient client(2, 1);
        EXPECT_EQ(client.connect("127.0.0.1", silent.port()), FTP_TIMEOUT);
        EXPECT_EQ(client.statusText(), "timeout");
    }
    {
        ScriptedFtp busy("421 Zajety\r\n", usual);
        FtpClient client(2, 2);
        EXPECT_EQ(client.connect("127.0.0.1", busy.port()), FTP_GREETING_OR_LOGIN);
        EXPECT_EQ(client.statusText(), "Odpowiedz serwera ftp: Zajety");
        // A 421 greeting leaves the client unconnected, unlike the 421 to PASS in the scripted
        // cases, after which a download still works.
        EXPECT_EQ(client.login("a", "b"), FTP_NOT_CONNECTED);
    }
}
