/*
 * Tests readResponse on its own, without sending a request: Reader connects to a scripted server
 * that answers at once, and the test looks at the result and the public fields. A table covers the
 * results of head and body; the other tests cover size limits, Location, bytes left for a second
 * response, the time budget and the idle check. The plain numbers in the table are the kResponse
 * constants, such as 1 for kResponseMalformed and 8 for kResponsePeerClosed.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>

#include "loopback_server.h"
#include "src/quenzellibs/abs_socket.h"
#include "src/quenzellibs/http_client_connection.h"

using namespace QUENZELLIBS;
using namespace quenzellibs_test;
using namespace std::chrono_literals;

namespace {

// A connection to a responder that answers without reading a request.
struct Reader {
    // hold is how long the server keeps the connection open after its last step.
    explicit Reader(std::vector<Step> steps, std::chrono::milliseconds hold = 0ms)
        : server({Exchange{std::move(steps), hold, false}}) {
        socket.connect("127.0.0.1", server.port(), nullptr);
        connection.attach(&socket);
    }
    // For use after a body has been read; body is null otherwise.
    std::string bodyText() const { return std::string(connection.body, connection.contentLength); }

    // The order matters: the server has to exist before its port is used, and the connection goes
    // before the socket it is attached to.
    ScriptedServer server;
    Abs_Socket socket{SOCK_STREAM};
    Http_Client_Connection connection;
};

// Each line takes width + 10 bytes: 8 for the name and blank, 2 for CR and LF. A width of 90 gives
// 100.
std::string header(std::size_t lines, std::size_t width) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += "X-Fill: " + std::string(width, 'a') + "\r\n";
    return text;
}

}  // namespace

TEST(HttpResponse, ResultsOfHeadAndBody) {
    const std::string alert("\x15\x03\x01\x00\x02\x02\x46", 7);
    // status 500 is what the connection shows when no status line was parsed. A null body means
    // the body is not compared. The head just below the limit has 17 + 163 * 100 + 64 + 2 = 16383
    // bytes, one less than the size that is refused.
    struct Case {
        const char *what;
        std::vector<Step> steps;
        int result;
        int status;
        const char *body;
    } cases[] = {
        {"CR and LF in two reads", {{"HTTP/1.0 200 OK\r"}, {"\nContent-Length: 2\r\n\r\nok", 50ms}}, 0, 200, "ok"},
        {"bare LF", {{"HTTP/1.0 200 OK\nContent-Type: a/b\n\nok"}}, 0, 200, "ok"},
        {"empty lines first", {{"\r\n\r\nHTTP/1.1 200 OK\r\ncontent-LENGTH: 3\r\n\r\nabc"}}, 0, 200, "abc"},
        {"not found", {{"HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nabc"}}, 0, 404, nullptr},
        {"no slash", {{"HTTP 200 OK\r\n\r\n"}}, 1, 500, nullptr},
        {"no version number", {{"HTTP/x 200 OK\r\n\r\n"}}, 1, 500, nullptr},
        {"no status", {{"HTTP/1.0 OK\r\n\r\n"}}, 1, 500, nullptr},
        {"no blank after colon", {{"HTTP/1.0 200 OK\r\nContent-Length:10\r\n\r\n"}}, 1, 200, nullptr},
        {"folded header", {{"HTTP/1.0 200 OK\r\nX-A: b\r\n  c\r\n\r\n"}}, 1, 200, nullptr},
        {"length not a number", {{"HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n"}}, 1, 200, nullptr},
        {"negative length", {{"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n"}}, 1, 200, nullptr},
        {"length beyond 32 bits", {{"HTTP/1.0 200 OK\r\nContent-Length: 4294967296\r\n\r\n"}}, 1, 200, nullptr},
        {"length 0", {{"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}}, 4, 200, nullptr},
        {"longer than declared", {{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nokk"}}, 4, 200, nullptr},
        {"shorter than declared", {{"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nok"}}, 8, 200, nullptr},
        {"until closed", {{"HTTP/1.0 200 OK\r\n\r\nall"}, {" of it", 50ms}}, 0, 200, "all of it"},
        {"closed without body", {{"HTTP/1.0 200 OK\r\n\r\n"}}, 4, 200, nullptr},
        {"closed in the head", {{"HTTP/1.0 200 OK\r\nX-A: b"}}, 8, 200, nullptr},
        // 17 + 163 * 100 + 67 bytes reach 16384 on the last header line.
        {"head of 16384 bytes", {{"HTTP/1.0 200 OK\r\n" + header(163, 90) + "X: " + std::string(62, 'b') + "\r\n"}},
         6, 200, nullptr},
        {"head just below", {{"HTTP/1.0 200 OK\r\n" + header(163, 90) + "X: " + std::string(59, 'b') + "\r\n\r\nk"}},
         0, 200, "k"},
        {"line of 10241 bytes", {{"HTTP/1.0 200 OK\r\nX: " + std::string(10238, 'c') + "\r\n\r\n"}}, 7, 200, nullptr},
        {"line of 10240 bytes", {{"HTTP/1.0 200 OK\r\nX: " + std::string(10237, 'c') + "\r\n\r\nk"}}, 0, 200, "k"},
        {"TLS alert first", {{alert}}, 9, 500, nullptr},
        {"TLS alert after the status", {{"HTTP/1.0 200 OK\r\n"}, {alert, 50ms}}, 3, 200, nullptr},
        {"declared body above the limit", {{"HTTP/1.0 200 OK\r\nContent-Length: 4000000000\r\n\r\nxx"}}, 5, 200,
         nullptr},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new server and connection for each row, so no row sees values left by another.
        Reader r(c.steps);
        EXPECT_EQ(r.connection.readResponse(true, true), c.result);
        EXPECT_EQ(r.connection.status, c.status);
        if (c.body) {
            EXPECT_EQ(r.bodyText(), c.body);
        }
    }
}

TEST(HttpResponse, HeadLengthCountsTerminators) {
    Reader r({{"HTTP/1.0 200 OK\nContent-Length: 2\r\n\nok"}});
    ASSERT_EQ(r.connection.readResponse(true, true), 0);
    // 15 characters and LF, 17 characters with CR and LF, then the bare LF of the blank line.
    EXPECT_EQ(r.connection.headLength, 16u + 19u + 1u);
    EXPECT_TRUE(r.connection.contentLengthFlag);
}

TEST(HttpResponse, BodyLimitIsASetting) {
    {
        // The declared 5000 exceeds 4096, so the header alone decides.
        Reader r({{"HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'z')}});
        r.connection.maxBodySize = 4096;
        EXPECT_EQ(r.connection.readResponse(true, true), kResponseBodyTooLarge);
    }
    {
        // Without a declared length the received bytes are counted instead. The hold keeps the
        // peer open for a while, so the limit has to act without waiting for the close.
        Reader r({{"HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'z')}}, 500ms);
        r.connection.maxBodySize = 4096;
        EXPECT_EQ(r.connection.readResponse(true, true), kResponseBodyTooLarge);
    }
}

TEST(HttpResponse, LocationOnlyForRedirectsAndKeptAfterClose) {
    {
        // No length is given and none is needed: for a status other than 200 the body is not read.
        Reader r({{"HTTP/1.0 301 Moved\r\nLocation: http://b.example/x\r\n\r\n"}});
        EXPECT_EQ(r.connection.readResponse(true, true), 0);
        r.connection.close();
        EXPECT_EQ(r.connection.location, "http://b.example/x");
    }
    // The same header on a 200 must leave location empty.
    Reader r({{"HTTP/1.0 200 OK\r\nLocation: http://b.example/x\r\nContent-Length: 1\r\n\r\nk"}});
    EXPECT_EQ(r.connection.readResponse(true, true), 0);
    EXPECT_EQ(r.connection.location, "");
}

TEST(HttpResponse, SecondResponseFromTheBytesAfterTheFirst) {
    // The length of the 100 answer does not carry over; other values do.
    Reader r({{"HTTP/1.1 100 Continue\r\nContent-Length: 50\r\nContent-Type: text/x\r\nConnection: keep\r\n\r\n"
               "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nbody"}});
    // Returns after the head of the 100 answer; its declared 50 bytes are not waited for.
    ASSERT_EQ(r.connection.readResponse(true, true), 0);
    EXPECT_EQ(r.connection.status, 100);
    EXPECT_EQ(r.connection.getHeader("Connection"), "keep");
    // false keeps the bytes already received, where the second response begins; clearing the
    // buffer would lose them.
    ASSERT_EQ(r.connection.readResponse(true, false), 0);
    EXPECT_EQ(r.connection.status, 200);
    // With the old length gone, the body runs until the peer closes.
    EXPECT_FALSE(r.connection.contentLengthFlag);
    EXPECT_EQ(r.bodyText(), "body");
    // The second response has no Content-Type, so the first one's value remains. Names are looked
    // up regardless of case.
    EXPECT_EQ(r.connection.getHeader("content-type"), "text/x");
    EXPECT_EQ(r.connection.getHeader("CONNECTION"), "close");
    EXPECT_EQ(r.connection.getHeader("x-other"), "");
}

TEST(HttpResponse, BudgetRunsDownWhileWaiting) {
    // A silent server.
    {
        // No steps at all: the server stays silent for 3 seconds, well beyond the budget of 500.
        Reader r({}, 3s);
        r.connection.receiveBudget = 500;
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(r.connection.readResponse(true, true), kResponseTimeout);
        const auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_GE(took, 450ms);
        EXPECT_LT(took, 2s);
        EXPECT_LE(r.connection.receiveBudget, 5u);  // spent, to the millisecond steps of the clock
    }
    // A server that drips one byte every 100 ms: the budget is spent on the
    // waits, not on processor time.
    std::vector<Step> drip;
    // 55 bytes at 100 ms each take about 5.5 seconds. A budget renewed on each read would never
    // run out here; one shared by the whole response ends after about 800 ms.
    for (char c : std::string("HTTP/1.0 200 OK\r\nX-Slow: abcdefghijklmnopqrstuvwxyz\r\n\r\n")) drip.push_back({{c}, 100ms});
    Reader r(drip);
    r.connection.receiveBudget = 800;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(r.connection.readResponse(true, true), kResponseTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
}

TEST(HttpResponse, IdleUsable) {
    // The connection has to stay open long enough for the first idle check, and the later sleep
    // has to outlast the hold.
    Reader r({{"HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nk"}}, 300ms);
    Http_Client_Connection unattached;
    // A connection without a socket is not usable either.
    EXPECT_FALSE(unattached.isIdleUsable());
    ASSERT_EQ(r.connection.readResponse(true, true), 0);
    EXPECT_TRUE(r.connection.isIdleUsable());
    std::this_thread::sleep_for(500ms);  // the server has closed
    EXPECT_FALSE(r.connection.isIdleUsable());
}
