/*
 * Exercises readReply and readUntilClosed of Abs_Connection over a local socket pair. Linked holds
 * both ends: the connection reads one while a thread started by feed writes the other, so replies
 * can arrive split at chosen places. The thread works on the Linked object itself, so each test
 * joins it before that object goes out of scope.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "src/quenzellibs/abs_connection.h"

using namespace QUENZELLIBS;
using namespace std::chrono_literals;

namespace {

// A connection over one end of a socket pair; the test writes the other end.
struct Linked {
    Linked() {
        int fds[2];
        // EXPECT rather than ASSERT, because ASSERT returns from the function and can't be used in
        // a constructor.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ours = std::make_unique<Abs_Socket>(Abs_Socket::WrapHandle{}, fds[0]);
        peer = fds[1];
        connection.attach(ours.get());
        connection.receiveBudget = 2000;
    }
    ~Linked() { closePeer(); }
    // Resetting peer makes a second call harmless: the destructor runs this again after the writer
    // may have closed the descriptor, whose number could by then belong to something else.
    void closePeer() {
        if (peer >= 0) ::close(peer);
        peer = -1;
    }
    // Writes the pieces one after another with a pause, from another thread.
    std::thread feed(std::vector<std::string> pieces, bool closeAfter = false) {
        // The pieces move into the thread's own copy, so they outlive the call to feed. A failed
        // ASSERT inside leaves just this lambda.
        return std::thread([this, pieces = std::move(pieces), closeAfter] {
            for (const std::string &p : pieces) {
                ASSERT_EQ(::write(peer, p.data(), p.size()), static_cast<ssize_t>(p.size()));
                // The pause makes it likely, not certain, that each piece is seen by a separate
                // read.
                std::this_thread::sleep_for(5ms);
            }
            if (closeAfter) closePeer();
        });
    }
    // Declared before connection, so the socket is destroyed after the connection that is attached
    // to it.
    std::unique_ptr<Abs_Socket> ours;
    int peer = -1;
    Abs_Connection connection;
};

// code and text are compared only when result is kReadOk; in failing rows they are fillers.
struct ReplyCase {
    const char *name;
    std::vector<std::string> pieces;
    int result;
    int code;
    std::string text;
};

}  // namespace

TEST(ConnectionReply, RepliesFedInPieces) {
    // In the multi-line row "230-" opens the reply, "231 inny kod" does not end it because the
    // code differs, and "230 Zalogowano" does; only the text of that last line is returned.
    const ReplyCase cases[] = {
        {"single line", {"220 Serwer ftp gotowy\r\n"}, kReadOk, 220, "Serwer ftp gotowy"},
        {"split inside the code", {"2", "20 go", "towy\r", "\n"}, kReadOk, 220, "gotowy"},
        {"bare LF and leading blanks", {"  331 Podaj haslo\n"}, kReadOk, 331, "Podaj haslo"},
        {"code and one space", {"200 \r\n"}, kReadOk, 200, ""},
        {"multi-line",
         {"230-Witaj\r\n", "tekst bez kodu\r\n230-dalej\r\n", "231 inny kod\r\n", "230 Zalogowano\r\n"},
         kReadOk,
         230,
         "Zalogowano"},
        {"multi-line, last line split", {"220-a\r\n220", " koniec", "\r\n"}, kReadOk, 220, "koniec"},
        {"no code", {"abc\r\n"}, kReadError, 0, ""},
        {"code and nothing after it", {"220\r\n"}, kReadError, 0, ""},
        {"an endless number", {"22222222222222222222 x\r\n"}, kReadError, 0, ""},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        Linked link;
        std::thread writer = link.feed(c.pieces);
        // Values no successful row expects, so a reply that fails to set them is noticed.
        std::string text = "old";
        int code = -1;
        EXPECT_EQ(link.connection.readReply(text, code), c.result);
        writer.join();
        if (c.result == kReadOk) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(ConnectionReply, NextReplyAfterTheFirstStaysBuffered) {
    Linked link;
    // One write carries two replies. The first call has to stop after "150 Otwieram" and leave the
    // 226 line for the second.
    std::thread writer = link.feed({"150-a\r\n150 Otwieram\r\n226 Gotowe\r\n"});
    writer.join();
    std::string text;
    int code = 0;
    ASSERT_EQ(link.connection.readReply(text, code), kReadOk);
    EXPECT_EQ(code, 150);
    ASSERT_EQ(link.connection.readReply(text, code), kReadOk);
    EXPECT_EQ(code, 226);
    EXPECT_EQ(text, "Gotowe");
}

TEST(ConnectionReply, TimeOutCloseAndNoSocket) {
    {
        Linked link;
        link.connection.receiveBudget = 100;
        // "220-" opens a reply that never gets its "220 " line, and the peer stays open, so only
        // the budget can end the wait.
        std::thread writer = link.feed({"220-poczatek\r\n"});
        std::string text;
        int code = 0;
        EXPECT_EQ(link.connection.readReply(text, code), kReadTimeout);
        writer.join();
    }
    {
        Linked link;
        // Here the peer closes in mid-reply, which readReply reports as a plain error.
        std::thread writer = link.feed({"220-a\r\n"}, true);
        std::string text;
        int code = 0;
        EXPECT_EQ(link.connection.readReply(text, code), kReadError);
        writer.join();
    }
    // Without an attached socket both reads must fail at once instead of waiting.
    Abs_Connection bare;
    std::string text;
    std::vector<std::uint8_t> data;
    int code = 0;
    EXPECT_EQ(bare.readReply(text, code), kReadError);
    EXPECT_EQ(bare.readUntilClosed(data), kReadError);
}

TEST(ConnectionReply, DataUntilClosed) {
    std::string sent(50000, '\0');
    // Steps of 7 run through all 256 byte values, including NUL, CR and LF, so any text handling
    // of the data would show.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + 3);
    Linked link;
    std::thread writer = link.feed({sent.substr(0, 20000), sent.substr(20000)}, true);
    // The byte already present checks that received data is appended, not written over.
    std::vector<std::uint8_t> data = {'x'};
    EXPECT_EQ(link.connection.readUntilClosed(data), kReadOk);
    writer.join();
    EXPECT_EQ(std::string(data.begin(), data.end()), "x" + sent);
}

TEST(ConnectionReply, DataTimeOutAndLimit) {
    {
        Linked link;
        link.connection.receiveBudget = 100;
        std::thread writer = link.feed({"abc"});
        std::vector<std::uint8_t> data;
        EXPECT_EQ(link.connection.readUntilClosed(data), kReadTimeout);
        writer.join();
        // What arrived before the timeout remains with the caller.
        EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
    }
    {
        Linked link;
        std::thread writer = link.feed({std::string(600, 'a'), std::string(600, 'b')}, true);
        std::vector<std::uint8_t> data;
        EXPECT_EQ(link.connection.readUntilClosed(data, 1000), kReadBodyTooLarge);
        writer.join();
        // 1200 bytes are sent against a limit of 1000; even on failure the vector must not grow
        // past the limit.
        EXPECT_LE(data.size(), 1000u);
    }
    {
        // Exactly the limit is still accepted.
        Linked link;
        std::thread writer = link.feed({std::string(1000, 'a')}, true);
        std::vector<std::uint8_t> data;
        EXPECT_EQ(link.connection.readUntilClosed(data, 1000), kReadOk);
        writer.join();
        EXPECT_EQ(data.size(), 1000u);
    }
}
