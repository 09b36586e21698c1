/*
 * Runs the card trace functions against a real file and compares the lines they write, character
 * by character in most cases. A fixture opens a new trace file before each test, strips the
 * checked time, process and thread stamp from every line, and closes the trace afterwards. The
 * cases cover masking of secret data, the length arithmetic of commands and responses, cutting of
 * long lines, byte dumps, changes of the trace file and the events that are written or left out.
 * Two small tests at the end need no file and check the protocol names and the default flags.
 */
#include "libsmartcard/sc_trace.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CardTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.file("card.trace").string();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its trace file.
        ASSERT_EQ(setCardTraceFile(path_.c_str()), 0);
    }
    // The trace target is set through free functions and outlives the fixture object, so it is
    // stopped here, before dir_ is destroyed and the next test sets its own file.
    void TearDown() override { stopCardTrace(); }

    std::string content() const
    {
        // The file is read while the trace is still open, so the tests count on each line having
        // reached the file when the trace call returns.
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The text of each line with its time, process and thread prefix checked and removed.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::istringstream in(content());
        std::string line;
        while (std::getline(in, line)) {
            // A line without a stamp records a failure and gives 0, so the whole line is kept and
            // shows up in later comparisons.
            const std::size_t text = stampLength(line);
            EXPECT_NE(text, 0u) << line;
            out.push_back(line.substr(text));
        }
        return out;
    }

    // Length of "YYYY-MM-DD, HH:MM:SS.mmm [%6lu, %6lu]: ", 0 when the line lacks it.
    static std::size_t stampLength(const std::string &line)
    {
        // A 'd' stands for any digit, and each other character has to match itself.
        const std::string shape = "dddd-dd-dd, dd:dd:dd.ddd [";
        if (line.size() < shape.size())
            return 0;
        for (std::size_t i = 0; i < shape.size(); ++i)
            if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
                return 0;
        std::size_t pos = shape.size();
        // The first field ends at the comma and the second at the bracket. Each is at least six
        // characters wide and padded on the left, so "    42" passes and "42" doesn't. Longer
        // numbers simply widen the field.
        for (const char *end : {", ", "]: "}) {
            const std::size_t stop = line.find(end, pos);
            if (stop == std::string::npos || stop - pos < 6)
                return 0;
            const std::string field = line.substr(pos, stop - pos);
            if (field.find_first_not_of(" 0123456789") != std::string::npos || !std::isdigit(
                    static_cast<unsigned char>(field.back())))
                return 0;
            pos = stop + std::strlen(end);
        }
        return pos;
    }

    // The count uses EXPECT because a fatal assertion can't be used in a function that returns a
    // value. Execution goes on after a failure, so the empty case is handled before front() is
    // called.
    std::string only() const
    {
        const auto all = lines();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? std::string() : all.front();
    }

    orvalis::test::TempDir dir_;
    std::string path_;
};

TEST_F(CardTrace, VerifyIsMaskedByItsHeader)
{
    const std::uint8_t pin[] = {'3', '1', '4', '1'};
    scTraceCommand("Reader 1", 0x00, 0x20, 0x00, 0x81, pin, 4, SC_TRACE_NO_EXPECTED_LENGTH,
                   "COMMAND SENT: ");
    // Masking hides the data bytes but keeps their number visible: 4 header bytes + 1 length byte
    // + 4 data bytes = 9.
    EXPECT_EQ(only(),
              "Card[Reader 1]--> COMMAND SENT: [len=  9], max expected=<null>]: 00 20 00 81 04 XX XX XX XX");
}

TEST_F(CardTrace, SecretsMarkedByTheCallerNeverAppear)
{
    // A VERIFY under a secure channel (CLA 84) escapes the header rule.
    const std::uint8_t pin[] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36};
    const std::uint8_t header[] = {0x84, 0x20, 0x00, 0x81};
    EXPECT_FALSE(scIsSensitiveCommand(header, sizeof header));
    scTraceCommand("R", 0x84, 0x20, 0x00, 0x81, pin, 6, SC_TRACE_NO_EXPECTED_LENGTH,
                   "SM active!! COMMAND SENT: ", SCTraceData::Secret);
    // A deciphered key in a response.
    const std::uint8_t key[] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36};
    scTraceResponse("R", 0x9000, key, 6, "COMMAND RESPONSE: ", SCTraceData::Secret);
    const auto all = lines();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "Card[R]--> SM active!! COMMAND SENT: [len= 11], max expected=<null>]: "
                      "84 20 00 81 06 XX XX XX XX XX XX");
    // The length of a response includes the status word, so 6 data bytes + 2 = 8, and the status
    // word itself stays readable.
    EXPECT_EQ(all[1], "Card[R]<-- COMMAND RESPONSE: [SW=9000,len=  8]: XX XX XX XX XX XX 90 00");
    const std::string text = content();
    EXPECT_EQ(text.find("31 32 33"), std::string::npos);
    EXPECT_EQ(text.find("123"), std::string::npos);
}

TEST_F(CardTrace, SensitiveCommandRule)
{
    const std::uint8_t verify[] = {0x00, 0x20, 0x00, 0x81}, proprietary[] = {0x80, 0x20, 0x00, 0x81},
                       other[] = {0x00, 0x28, 0x00, 0x00}, change[] = {0x0C, 0x24},
                       reset[] = {0x00, 0x2C};
    // The rule looks at the first two bytes. Instructions 20, 24 and 2C count as sensitive under
    // the classes 00 and 0C tried here, but 20 under class 80 doesn't, and a single byte is too
    // short to decide.
    EXPECT_TRUE(scIsSensitiveCommand(verify, 4));
    EXPECT_TRUE(scIsSensitiveCommand(change, 2));
    EXPECT_TRUE(scIsSensitiveCommand(reset, 2));
    EXPECT_FALSE(scIsSensitiveCommand(proprietary, 4));
    EXPECT_FALSE(scIsSensitiveCommand(other, 4));
    EXPECT_FALSE(scIsSensitiveCommand(verify, 1));
    // Either the header rule or the caller's mark is enough to hide all data bytes. Only when both
    // are absent is everything shown.
    EXPECT_EQ(scCommandBytesToShow(true, SCTraceData::Plain), 0);
    EXPECT_EQ(scCommandBytesToShow(false, SCTraceData::Secret), 0);
    EXPECT_EQ(scCommandBytesToShow(false, SCTraceData::Plain), SC_TRACE_SHOW_ALL);
}

TEST_F(CardTrace, ExtendedLengthsAndPlainData)
{
    std::vector<std::uint8_t> data(300, 0xAB);
    scTraceCommand(nullptr, 0x00, 0xD6, 0x00, 0x00, data.data(), 300, 256, "COMMAND SENT: ");
    // 300 data bytes don't fit a one-byte length, so the length is written as 00 01 2c and the
    // expected length 256 as 01 00. The total is 4 + 3 + 300 + 2 = 309.
    std::string expected =
        "Card[<unknown reader>]--> COMMAND SENT: [len= 309], max expected=256]: 00 d6 00 00 00 01 2c";
    for (int i = 0; i < 300; ++i)
        expected += " ab";
    expected += " 01 00";
    EXPECT_EQ(only(), expected);
}

TEST_F(CardTrace, ShortCommandWithExpectedLength)
{
    const std::uint8_t aid[] = {0xA0, 0x00};
    // The last argument sets directly how many data bytes are shown: with 1, a0 is readable and
    // the second byte becomes XX. An expected length of 0 still adds its own byte, so the total is
    // 4 + 1 + 2 + 1 = 8.
    scWriteCommandTrace("", 0x00, 0xA4, 0x04, 0x00, aid, 2, 0, "COMMAND SENT: ", 1);
    scWriteCommandTrace("R", 0x00, 0xB0, 0x00, 0x00, nullptr, 0, 16, "COMMAND SENT (LE corrected): ",
                        SC_TRACE_SHOW_ALL);
    const auto all = lines();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "Card[<unknown reader>]--> COMMAND SENT: [len=  8], max expected=  0]: "
                      "00 a4 04 00 02 a0 XX 00");
    // Without data there is no data length byte, so the command is 4 header bytes and the expected
    // length 16, written as 10.
    EXPECT_EQ(all[1], "Card[R]--> COMMAND SENT (LE corrected): [len=  5], max expected= 16]: "
                      "00 b0 00 00 10");
}

TEST_F(CardTrace, Responses)
{
    const std::uint8_t data[] = {0x01, 0x02, 0x03};
    // A length of -1 means that there is no data at all and prints <null>, while a length of 0
    // prints nothing before the status word. In both cases len is 2, for the status word alone.
    scTraceResponse("R", 0x9000, nullptr, -1, "COMMAND RESPONSE: ");
    scTraceResponse("R", 0x6283, data, 3, "COMMAND RESPONSE: ");
    scTraceResponse("R", 0x6A82, data, 0, "COMMAND RESPONSE: ");
    const auto all = lines();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], "Card[R]<-- COMMAND RESPONSE: [SW=9000,len=  2]:<null> 90 00");
    EXPECT_EQ(all[1], "Card[R]<-- COMMAND RESPONSE: [SW=6283,len=  5]: 01 02 03 62 83");
    EXPECT_EQ(all[2], "Card[R]<-- COMMAND RESPONSE: [SW=6a82,len=  2]: 6a 82");
}

TEST_F(CardTrace, OverlongLinesEndWithEllipsis)
{
    // Each byte prints as a space and two digits, so 2000 bytes need 6000 characters and both
    // lines must be cut. The limits below apply to the text after the stamp.
    std::vector<std::uint8_t> data(2000, 0x11);
    scTraceCommand("R", 0x00, 0xD6, 0x00, 0x00, data.data(), 2000, SC_TRACE_NO_EXPECTED_LENGTH,
                   "COMMAND SENT: ");
    scTraceResponse("R", 0x9000, data.data(), 2000, "COMMAND RESPONSE: ");
    for (const std::string &line : lines()) {
        EXPECT_GE(line.size(), 4091u);
        EXPECT_LT(line.size(), 4096u);
        EXPECT_EQ(line.substr(line.size() - 3), "...");
    }
}

TEST_F(CardTrace, MessagesKeepPercentInReaderName)
{
    // The reader name contains %s and must be written as it stands. If it became part of the
    // format string, that %s would take the argument meant for the message.
    scTraceMessage("ACS 100% [%s]", "Transaction START");
    scTraceMessage("ACS 100% [%s]", "value %d, %s", 5, "ok");
    const auto all = lines();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "Card[ACS 100% [%s]]:   Transaction START");
    EXPECT_EQ(all[1], "Card[ACS 100% [%s]]:   value 5, ok");
}

TEST_F(CardTrace, ByteDumps)
{
    const std::uint8_t atr[] = {0x3B, 0x02, 0x14, 0x50};
    scTraceBytes("R", atr, 4, "ATR: ", false);
    std::vector<std::uint8_t> bytes(18);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(0x30 + i);
    // 0x01 has no printable form, so it appears as a dot in the text column of the dump.
    bytes[3] = 0x01;
    scTraceBytes("R", bytes.data(), bytes.size(), "Data:", true);
    // The raw content is used because the rows of a dump carry no stamp, and lines() would report
    // each of them as a failure. The 18 bytes fill one row of 16 and a second that starts at
    // offset 16 with the last two.
    const std::string text = content();
    const std::string dump = "Card[R]:   Data:\n"
                             "       0:  30 31 32 01 34 35 36 37  38 39 3A 3B 3C 3D 3E 3F | 012.4567 89:;<=>?\n"
                             "      16:  40 41 | @A\n";
    EXPECT_NE(text.find("]: Card[R]:   ATR: 3B 02 14 50\n"), std::string::npos) << text;
    ASSERT_GE(text.size(), dump.size());
    EXPECT_EQ(text.substr(text.size() - dump.size()), dump);
}

TEST_F(CardTrace, ErrorLines)
{
    scTraceError("R", SC_E_FILE_NOT_FOUND, "COMMAND SENT: ");
    scTraceError("R", static_cast<ScStatus>(0xE0016A81u), "");
    const auto all = lines();
    ASSERT_EQ(all.size(), 2u);
    // The code is shown twice, in hex and as a signed 32-bit number: 0xE0016A82 is 3758189186, and
    // subtracting 4294967296 gives -536778110.
    EXPECT_EQ(all[0], "Card[R]<-- COMMAND SENT: <Error: SC_E_FILE_NOT_FOUND, e0016a82(-536778110)>");
    EXPECT_EQ(all[1], "Card[R]<-- <Error: CARD STATUS(6a81), e0016a81(-536778111)>");
}

TEST_F(CardTrace, SinkChanges)
{
    const std::string missing = dir_.file("no-such-dir/trace.txt").string();
    // A file that can't be opened is reported by a nonzero result and leaves the earlier trace
    // file in use, so the next two lines still arrive there.
    EXPECT_NE(setCardTraceFile(missing.c_str()), 0);
    writeCardTraceLine("still here");
    writeCardTraceFormat("count %d", 7);
    stopCardTrace();
    // After the stop, writing is allowed but has no effect, which the count of two lines below
    // confirms.
    writeCardTraceLine("not written");
    scTraceMessage("R", "not written either");
    const auto all = lines();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "still here");
    EXPECT_EQ(all[1], "count 7");
    const std::string tooLong(SC_TRACE_FILE_NAME_MAX + 1, 'a');
    EXPECT_NE(setCardTraceFile(tooLong.c_str()), 0);
}

TEST_F(CardTrace, ConnectionEvents)
{
    // The ATR is longer than the 40 bytes that a trace line shows, so the reconnect line must end
    // after the fortieth.
    std::vector<std::uint8_t> atr(45, 0x3B);
    atr[1] = 0x02;
    // The flag argument decides whether an event is written. A plain connect, disconnect or
    // reconnect needs SC_TRACE_CONNECTION here, but the calls with 0x4000 write a shorter reset
    // line under SC_TRACE_APDU or SC_TRACE_SM as well.
    scTraceConnected("R", SC_TRACE_CONNECTION, 0x2, 0x20000, atr.data(), 4);
    scTraceConnected("R", SC_TRACE_APDU, 0x2, 0x20000, atr.data(), 4);
    scTraceDisconnected("R", SC_TRACE_CONNECTION, 0x1);
    scTraceDisconnected("R", SC_TRACE_CONNECTION, 0x2000);
    scTraceDisconnected("R", SC_TRACE_APDU, 0x4000);
    scTraceDisconnected("R", SC_TRACE_APDU, 0x1);
    scTraceReconnected("R", SC_TRACE_CONNECTION, 0x2000, 0x10000, atr.data(), atr.size());
    scTraceReconnected("R", SC_TRACE_CONNECTION, 0x0, 0x30000, atr.data(), 2);
    scTraceReconnected("R", SC_TRACE_SM, 0x4000, 0x80000, atr.data(), 2);
    scTraceReconnected("R", SC_TRACE_SM, 0x0, 0x80000, atr.data(), 2);
    // The number is a nesting count: only 1 writes a line, so an inner transaction with count 2
    // stays silent. Without SC_TRACE_TRANSACTION nothing is written either.
    scTraceTransaction("R", SC_TRACE_TRANSACTION, 1, true);
    scTraceTransaction("R", SC_TRACE_TRANSACTION, 2, true);
    scTraceTransaction("R", SC_TRACE_TRANSACTION, 1, false);
    scTraceTransaction("R", SC_TRACE_APDU, 1, false);
    std::string fortyBytes = "3B 02";
    for (int i = 2; i < 40; ++i)
        fortyBytes += " 3B";
    const std::vector<std::string> expected = {
        "Card[R]:   Card connected: (connect flags: 0x00000002), protocol: T=1, Card ATR: 3B 02 3B 3B",
        "Card[R]:   Card disconnected: (disconnect flags: 0x00000001)",
        "Card[R]:   Card reset and disconnected: (disconnect flags 0x00002000)",
        "Card[R]:   Card disconneced and reset",
        "Card[R]:   Card reset and reconnected: (reconnect flags 0x00002000), new protocol: T=0, Card ATR: " +
            fortyBytes,
        "Card[R]:   Card reconnected: (reconnect flags: 0x00000000), protocol: T=0|T=1, Card ATR: 3B 02",
        "Card[R]:   Card reset, protocol: T=CL",
        "Card[R]:   Transaction START",
        "Card[R]:   Transaction END",
    };
    // Comparing the whole list also proves the silent calls: 14 events are traced and exactly 9
    // lines may result.
    EXPECT_EQ(lines(), expected);
}

TEST(CardProtocolName, Names)
{
    char buffer[SC_PROTOCOL_NAME_SIZE];
    // Only the upper 16 bits choose the name, so 0x20002 is still T=1. A combination without a
    // name is printed as hex with the lower half cleared, which turns 0x50001 into 0x00050000.
    const struct {
        std::uint32_t flags;
        const char *name;
    } cases[] = {{0x10000, "T=0"}, {0x20002, "T=1"},     {0x30000, "T=0|T=1"},
                 {0x40000, "Raw"}, {0x80000, "T=CL"},    {0x50001, "0x00050000"},
                 {0, "0x00000000"}};
    for (const auto &c : cases)
        EXPECT_STREQ(cardProtocolName(c.flags, buffer), c.name) << std::hex << c.flags;
}

TEST(DefaultCardTraceFlags, SetAndRead)
{
    EXPECT_EQ(defaultCardTraceFlags(), 0);
    setDefaultCardTraceFlags(SC_TRACE_APDU | SC_TRACE_CONNECTION);
    EXPECT_EQ(defaultCardTraceFlags(), 0x9);
    // The default flags are shared by the whole process, so they go back to the 0 that the first
    // check of this test expects.
    setDefaultCardTraceFlags(0);
}

} // namespace
