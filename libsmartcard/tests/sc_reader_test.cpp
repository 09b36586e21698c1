/*
 * Drives SCReader against card models in the same process and checks the command bytes, status
 * handling, connection logic, transactions, tracing and waiting built on its virtual hooks.
 * FakeReader implements those hooks: a public call such as Connect or TransmitApdu ends in an
 * underscore method, which records the call or passes the command to a ScriptedCard or
 * FunctionCard. Tests that watch the reader's card object install a factory making RecordingCard,
 * which writes into a global log. Exchanges need Init and then Connect first.
 */
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"

#include "libutils/src/vidid.h"
#include "testsupport/hex.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using orvalis::test::Bytes;
using orvalis::test::ScriptedCard;
using orvalis::test::spacedHex;

namespace {

const Bytes kAtr{0x3B, 0x02, 0x14, 0x50};

// A card answering through a function (for answers no real card gives).
class FunctionCard : public ScSimCard {
public:
    explicit FunctionCard(std::function<Bytes(const Bytes &)> answer) : m_answer(std::move(answer)) {}
    Bytes Atr() const override { return kAtr; }
    unsigned long Protocols() const override { return SCSIM_PROTOCOL_T0; }
    void Reset() override {}
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        // Counted before the answer is made, so a test can prove that a command was refused
        // without reaching the card.
        ++commands;
        return m_answer(Bytes(apdu, apdu + length));
    }
    int commands = 0;

private:
    std::function<Bytes(const Bytes &)> m_answer;
};

// A reader whose subsystem is a card model in the same process.
class FakeReader : public SCReader {
public:
    explicit FakeReader(ScSimCard *card) : SCReader("Fake Reader 0"), m_card(card) {}
    // Release runs here because the hooks it may need are overridden in this class: once the base
    // destructor runs, virtual calls no longer reach them.
    ~FakeReader() override { Release(); }

    // Protocols the card accepts, as connection protocol bits.
    std::uint32_t cardProtocols() const
    {
        // Translates the card model's protocol bits into the connection bits, so that _Connect can
        // intersect them with what the reader asked for.
        std::uint32_t protocols = 0;
        if (m_card->Protocols() & SCSIM_PROTOCOL_T0)
            protocols |= SC_CONNECT_PROTO_T0;
        if (m_card->Protocols() & SCSIM_PROTOCOL_T1)
            protocols |= SC_CONNECT_PROTO_T1;
        return protocols;
    }

    std::vector<std::uint32_t> connectRequests;  // protocol bits of each _Connect/_Reconnect
    std::vector<std::uint32_t> disconnects;      // flags of each _Disconnect
    int locks = 0;
    int unlocks = 0;
    int stateReads = 0;
    // Looked at only by _WaitForChange; _Connect succeeds whatever its value.
    bool present = true;

protected:
    ScStatus _Init(std::uint32_t *) override { return SC_OK; }
    ScStatus _Release() override { return SC_OK; }
    // Answers at once and ignores both arguments, so a wait in these tests costs no time and is
    // measured by stateReads instead.
    int _WaitForChange(std::uint32_t, bool) override
    {
        ++stateReads;
        return present ? SC_STATE_PRESENT : 0;
    }
    ScStatus _Connect(std::uint32_t *flags) override
    {
        const std::uint32_t asked = *flags & SC_CONNECT_PROTO_MASK;
        // Stored before the protocols are matched, so refused attempts appear in the list as well.
        connectRequests.push_back(asked);
        // A request of 0 means any protocol. A T=0 card asked for T=1 leaves no common bit and is
        // a mismatch; asked with 0 it leaves T=0.
        const std::uint32_t common = (asked == 0 ? SC_CONNECT_PROTO_MASK : asked) & cardProtocols();
        if (common == 0)
            return SC_E_CARD_PROTO_MISMATCH;
        // With both protocols in common T=0 wins, so a test that wants T=1 on a dual card must
        // have the reader exclude T=0.
        const std::uint32_t active = (common & SC_CONNECT_PROTO_T0) ? SC_CONNECT_PROTO_T0 : SC_CONNECT_PROTO_T1;
        // The flags go back with one protocol bit and one share mode, which is what
        // GetConnectFlags is later checked against. SHARED is cleared first and set again only if
        // EXCLUSIVE was not asked for.
        const std::uint32_t share = (*flags & SC_CONNECT_EXCLUSIVE) ? SC_CONNECT_EXCLUSIVE : SC_CONNECT_SHARED;
        *flags = (*flags & ~(SC_CONNECT_PROTO_MASK | SC_CONNECT_SHARED)) | active | share;
        m_connected = true;
        return SC_OK;
    }
    ScStatus _Disconnect(const std::uint32_t *flags) override
    {
        // Only the end of a live connection is logged, so a repeated disconnect, for instance from
        // Release, adds no entry.
        if (m_connected)
            disconnects.push_back(*flags);
        m_connected = false;
        return SC_OK;
    }
    ScStatus _CardState(std::uint8_t *, std::uint32_t *) override { return SC_OK; }
    ScStatus _Lock() override
    {
        ++locks;
        return SC_OK;
    }
    ScStatus _Unlock() override
    {
        ++unlocks;
        return SC_OK;
    }
    ScStatus _TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength, std::uint8_t *response,
                           std::uint32_t *responseLength) override
    {
        // The answer includes the two status octets. *responseLength comes in as the capacity and
        // goes out as the size of the answer; when the answer does not fit, neither the buffer nor
        // the length is touched.
        const Bytes answer = m_card->Transmit(command, commandLength);
        if (answer.size() > *responseLength)
            return SC_E_INSUFFICIENT_BUFFER;
        std::copy(answer.begin(), answer.end(), response);
        *responseLength = static_cast<std::uint32_t>(answer.size());
        return SC_OK;
    }

private:
    // Not owned: the card model must outlive the reader, so the tests declare it first.
    ScSimCard *m_card;
    bool m_connected = false;
};

// A card object that records the reader's hooks.
struct CardLog {
    // Kept outside the card object because the tests read it after the reader has deleted the
    // card.
    int connects = 0, disconnects = 0, reconnects = 0, transactionStarts = 0, transactionEnds = 0;
    bool deleted = false;
    // What OnTransactionStart returns; an error here plays a card that refuses the transaction.
    ScStatus startResult = SC_OK;
    // Decides which exchanges the reader traces through the card; 0 asks for none.
    std::uint32_t traceFlags = 0;
};

// Holds only a reference to its log, so the log can be reset by assignment while a card exists,
// and the destructor can still report into it.
class RecordingCard : public SCReaderCard {
public:
    explicit RecordingCard(CardLog &log) : m_log(log) {}
    ~RecordingCard() override { m_log.deleted = true; }
    ScStatus DetachReader() override { return SC_OK; }
    ScStatus OnConnect(std::uint32_t) override
    {
        ++m_log.connects;
        return SC_OK;
    }
    void OnDisconnect(std::uint32_t) override { ++m_log.disconnects; }
    ScStatus OnReconnect(std::uint32_t) override
    {
        ++m_log.reconnects;
        return SC_OK;
    }
    ScStatus OnTransactionStart(int) override
    {
        ++m_log.transactionStarts;
        return m_log.startResult;
    }
    void OnTransactionEnd(int) override { ++m_log.transactionEnds; }
    std::uint32_t GetTraceFlags() const override { return m_log.traceFlags; }
    void TraceCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                      int lc, int expectedLength, const char *prefix) override
    {
        // The fixed name reappears in the trace text as "Card[Recording]", which the trace test
        // searches for.
        scTraceCommand("Recording", cla, ins, p1, p2, data, lc, expectedLength, prefix);
    }
    void TraceResponse(std::uint16_t sw, const std::uint8_t *data, int length, const char *prefix) override
    {
        scTraceResponse("Recording", sw, data, length, prefix);
    }
    void TraceError(ScStatus code, const char *prefix) override { scTraceError("Recording", code, prefix); }

private:
    CardLog &m_log;
};

// The factory has no parameter for test data, so its log and its result sit at namespace scope and
// have to be reset for each test.
CardLog g_cardLog;
ScStatus g_factoryResult = SC_OK;

// On failure *card is left alone and nothing is attached, which lets a test see the reader
// connected but without a card.
ScStatus recordingFactory(SCReader &reader, SCReaderCard **card, bool)
{
    if (g_factoryResult != SC_OK)
        return g_factoryResult;
    *card = new RecordingCard(g_cardLog);
    reader.AttachCard(*card, true);
    return SC_OK;
}

// Swaps the reader's card factories for recordingFactory during one test. The empty table set
// afterwards matters because other tests in this process expect the reader to bring in its own
// factory.
class ReaderCardHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_cardLog = CardLog{};
        g_factoryResult = SC_OK;
        setReaderCardCreators({recordingFactory, nullptr});
    }
    void TearDown() override { setReaderCardCreators({}); }
};

std::uint32_t capacity(std::size_t n)
{
    // Narrows to the 32-bit lengths of the reader's interface; the values passed here are 300 at
    // most.
    return static_cast<std::uint32_t>(n);
}

}  // namespace

// Command bytes the reader builds, per protocol: T=0 never sends Le after
// data and writes P3 00 for 256 or more; T=1 writes extended lengths.
TEST(ReaderApdu, CommandEncodingPerProtocol)
{
    struct Case {
        const char *name;
        unsigned long protocol;
        std::size_t dataLength;
        std::uint32_t le;  // 0: no response buffer
        const char *expectedHeaderAndLengths;  // data bytes (0x11 each) sit where "D" is
    };
    // Lc 300 is 0x012C, written as 00 01 2C, and Le 512 then takes two bytes, 02 00. Le 256 in the
    // short form is the single byte 00. On T=0 the Le of 32 vanishes because data is present.
    const Case cases[] = {
        {"T=0 Le 300 without data", SCSIM_PROTOCOL_T0, 0, 300, "00 B0 00 00 00"},
        {"T=0 Le 16", SCSIM_PROTOCOL_T0, 0, 16, "00 B0 00 00 10"},
        {"T=0 data and Le", SCSIM_PROTOCOL_T0, 4, 32, "00 B0 00 00 04 D"},
        {"T=0 neither", SCSIM_PROTOCOL_T0, 0, 0, "00 B0 00 00 00"},
        {"T=1 neither", SCSIM_PROTOCOL_T1, 0, 0, "00 B0 00 00 00"},
        {"T=1 Le 256", SCSIM_PROTOCOL_T1, 0, 256, "00 B0 00 00 00"},
        {"T=1 data only", SCSIM_PROTOCOL_T1, 3, 0, "00 B0 00 00 03 D"},
        {"T=1 data and Le 10", SCSIM_PROTOCOL_T1, 3, 10, "00 B0 00 00 03 D 0A"},
        {"T=1 Lc 300 Le 512", SCSIM_PROTOCOL_T1, 300, 512, "00 B0 00 00 00 01 2C D 02 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected = c.expectedHeaderAndLengths;
        // The first 'D' is taken for the placeholder, so a header byte in the table must not
        // contain that hex digit. For four data bytes it becomes "11111111".
        const std::size_t at = expected.find('D');
        if (at != std::string::npos) {
            std::string data;
            for (std::size_t i = 0; i < c.dataLength; ++i)
                data += "11";
            expected.replace(at, 1, data);
        }
        ScriptedCard card(kAtr, c.protocol);
        card.expect(expected, "90 00");
        FakeReader reader(&card);
        ASSERT_EQ(reader.Init(0), SC_OK);
        ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        // The same 0x11 filler as in the expected text; the two must be changed together.
        const Bytes data(c.dataLength, 0x11);
        Bytes response(c.le);
        std::uint32_t length = c.le;
        // Data and response are passed as null when their size is 0, since an empty vector's
        // data() need not be null and the reader should see that there is no buffer.
        EXPECT_EQ(reader.TransmitApdu(0x00, 0xB0, 0x00, 0x00, c.dataLength ? data.data() : nullptr,
                                      capacity(c.dataLength), c.le ? response.data() : nullptr,
                                      c.le ? &length : nullptr),
                  SC_OK);
        // The text after << is evaluated only if the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(card.failures().empty()) << card.failures().front();
        EXPECT_TRUE(card.finished());
        EXPECT_EQ(reader.GetLastSw(), 0x9000);
    }
}

TEST(ReaderApdu, ShortLimitsRefusedBeforeSending)
{
    FunctionCard card([](const Bytes &) { return Bytes{0x90, 0x00}; });
    FakeReader reader(&card);
    ASSERT_EQ(reader.Init(0), SC_OK);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    // One byte more than the 255 that a short Lc can express, refused with the limits the reader
    // starts with.
    const Bytes data(256, 0x22);
    EXPECT_EQ(reader.TransmitApdu(0, 0xD6, 0, 0, data.data(), 256, nullptr, nullptr), SC_E_TOO_MUCH_DATA);

    // The first limit is for command data and the second for the response: 17 bytes exceed 16, and
    // a capacity of 100 exceeds 64. Both calls must fail before anything is sent.
    reader.SetLimits(16, 64, 0xFFFF, 0xFFFF);
    EXPECT_EQ(reader.TransmitApdu(0, 0xD6, 0, 0, data.data(), 17, nullptr, nullptr), SC_E_TOO_MUCH_DATA);
    Bytes response(100);
    std::uint32_t length = 100;
    EXPECT_EQ(reader.TransmitApdu(0, 0xB0, 0, 0, nullptr, 0, response.data(), &length), SC_E_TOO_MUCH_DATA);
    EXPECT_EQ(card.commands, 0);
    EXPECT_EQ(reader.GetMaxResponseLength(), 64u);
    EXPECT_EQ(reader.GetMaxCommandLength(), 16u);
}

// T=0 completion of 61xx answers: the exchanges the reader must send and
// what the caller ends up with.
TEST(ReaderApdu, GetResponseLoop)
{
    // The script lists each command with its answer in order, so a missing, extra or differing
    // exchange fails the case. readerMax becomes the reader's response limit.
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> script;
        std::uint32_t capacity;
        std::uint16_t readerMax;
        ScStatus result;
        const char *data;
        std::uint16_t lastSw;
    };
    // With a maximum of 4, the offer 61 06 is fetched as 4 bytes, then 61 02 asks for the other 2,
    // giving 6 in all. With a capacity of 8, the 16 offered bytes are still fetched, so the last
    // status is 9000 although the call fails. A card error such as 6A82 is not a failed call: the
    // result is SC_OK and the caller has to look at GetLastSw.
    const Case cases[] = {
        {"one round", {{"00 88 00 00 02 AA BB", "61 04"}, {"00 C0 00 00 04", "01 02 03 04 90 00"}},
         16, 256, SC_OK, "01020304", 0x9000},
        {"chained 61xx",
         {{"00 88 00 00 02 AA BB", "61 03"}, {"00 C0 00 00 03", "01 02 03 61 02"}, {"00 C0 00 00 02", "04 05 90 00"}},
         16, 256, SC_OK, "0102030405", 0x9000},
        {"6Cxx asks again with the exact length",
         {{"00 88 00 00 02 AA BB", "61 10"}, {"00 C0 00 00 10", "6C 03"}, {"00 C0 00 00 03", "07 08 09 90 00"}},
         16, 256, SC_OK, "070809", 0x9000},
        {"reader maximum caps the request",
         {{"00 88 00 00 02 AA BB", "61 06"}, {"00 C0 00 00 04", "01 02 03 04 61 02"}, {"00 C0 00 00 02", "05 06 90 00"}},
         16, 4, SC_OK, "010203040506", 0x9000},
        {"capacity too small", {{"00 88 00 00 02 AA BB", "61 10"}, {"00 C0 00 00 10", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 90 00"}},
         8, 256, SC_E_INSUFFICIENT_BUFFER, "", 0x9000},
        {"error status ends the loop", {{"00 88 00 00 02 AA BB", "61 04"}, {"00 C0 00 00 04", "6A 82"}},
         16, 256, SC_OK, "", 0x6A82},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0);
        for (const auto &[command, response] : c.script)
            card.expect(command, response);
        FakeReader reader(&card);
        reader.SetLimits(255, c.readerMax, 0xFFFF, 0xFFFF);
        ASSERT_EQ(reader.Init(0), SC_OK);
        ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        const Bytes data{0xAA, 0xBB};
        Bytes response(c.capacity);
        std::uint32_t length = c.capacity;
        EXPECT_EQ(reader.TransmitApdu(0x00, 0x88, 0, 0, data.data(), 2, response.data(), &length), c.result);
        EXPECT_TRUE(card.failures().empty()) << card.failures().front();
        EXPECT_TRUE(card.finished());
        // After a failure the response content is not checked, only the result code and the last
        // status.
        if (c.result == SC_OK) {
            // TransmitApdu has set length to the number of data bytes without status, so the
            // comparison sees just what was delivered.
            response.resize(length);
            EXPECT_EQ(orvalis::test::toHex(response), c.data);
        }
        EXPECT_EQ(reader.GetLastSw(), c.lastSw);
    }
}

// A reader that remembers the buffers its exchanges went through.
class BufferWatchingReader : public FakeReader {
public:
    using FakeReader::FakeReader;
    // Runs the exchange first and then notes where the command and the answer lay. The pointers
    // are read again after TransmitApdu has returned, so they may only refer to storage that the
    // reader still holds by then.
    ScStatus _TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength, std::uint8_t *response,
                           std::uint32_t *responseLength) override
    {
        const ScStatus rv = FakeReader::_TransmitAPDU(command, commandLength, response, responseLength);
        // GET RESPONSE carries no data and is built on the stack.
        if (command[1] != 0xC0)
            buffers.push_back({command, commandLength});
        // A failed exchange is noted with length 0, because its buffer was not filled and has no
        // bytes to check.
        buffers.push_back({response, rv == SC_OK ? *responseLength : 0});
        return rv;
    }
    // Address and byte count of each noted buffer, in the order of the exchanges.
    std::vector<std::pair<const std::uint8_t *, std::uint32_t>> buffers;
};

TEST(ReaderApdu, CommandsAndAnswersAreWipedAfterTheExchange)
{
    // A PIN goes out, a deciphered value comes back through GET RESPONSE.
    ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0);
    card.expect("00 20 00 01 04 31 32 33 34", "61 04");
    card.expect("00 C0 00 00 04", "5A 5B 5C 5D 90 00");
    BufferWatchingReader reader(&card);
    ASSERT_EQ(reader.Init(0), SC_OK);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    const Bytes pin{0x31, 0x32, 0x33, 0x34};
    Bytes response(16);
    std::uint32_t length = 16;
    // The PIN command is answered with 61 04, so the reader fetches 4 bytes by GET RESPONSE before
    // it returns.
    ASSERT_EQ(reader.TransmitApdu(0x00, 0x20, 0x00, 0x01, pin.data(), 4, response.data(), &length), SC_OK);
    response.resize(length);
    EXPECT_EQ(orvalis::test::toHex(response), "5a5b5c5d");
    // The PIN command of 9 bytes, its 2-byte answer and the 6-byte GET RESPONSE answer; the GET
    // RESPONSE command itself is left out.
    ASSERT_EQ(reader.buffers.size(), 3u);
    // Every noted byte must be 0 by now. The caller's own buffer is not among them, since it still
    // holds the four delivered bytes.
    for (const auto &[bytes, count] : reader.buffers)
        EXPECT_EQ(std::count(bytes, bytes + count, 0), static_cast<std::ptrdiff_t>(count));
}

TEST(ReaderApdu, ResponseLongerThanBufferReportsNeededLength)
{
    ScriptedCard card(kAtr, SCSIM_PROTOCOL_T1);
    card.expect("00 B0 00 00 04", "01 02 03 04 05 06 90 00");
    FakeReader reader(&card);
    ASSERT_EQ(reader.Init(0), SC_OK);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    Bytes response(4);
    std::uint32_t length = 4;
    EXPECT_EQ(reader.TransmitApdu(0, 0xB0, 0, 0, nullptr, 0, response.data(), &length), SC_E_INSUFFICIENT_BUFFER);
    // The needed length counts data only: the card sent 8 bytes, of which 2 are the status. A
    // caller can use it to size a second attempt.
    EXPECT_EQ(length, 6u);
}

// A reader answer without the two status octets is a transport failure,
// never a status word read from outside the answer.
TEST(ReaderApdu, AnswerShorterThanStatusWordIsRefused)
{
    // The short answer is tried in both places where a status is read: directly after the command,
    // and after a GET RESPONSE started by 61 04.
    for (const bool inGetResponse : {false, true}) {
        SCOPED_TRACE(inGetResponse ? "in GET RESPONSE" : "first answer");
        FunctionCard card([&](const Bytes &command) {
            if (inGetResponse && command[1] != 0xC0)
                return Bytes{0x61, 0x04};
            return Bytes{0x90};
        });
        FakeReader reader(&card);
        ASSERT_EQ(reader.Init(0), SC_OK);
        ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        Bytes response(16);
        std::uint32_t length = 16;
        EXPECT_EQ(reader.TransmitApdu(0, 0xB0, 0, 0, nullptr, 0, response.data(), &length),
                  SC_E_TRANSMISSION_FAILED);
        // The lone 0x90 must not turn up as half of a status word.
        EXPECT_EQ(reader.GetLastSw(), 0);
    }
}

// A card that keeps offering data it never delivers cannot hold the reader.
TEST(ReaderApdu, EndlessMoreDataIsBounded)
{
    // Two ways to go round forever: 61 01 offers one more byte without delivering any, and 6C 05
    // asks for the same length again and again.
    for (const char *answer : {"61 01", "6C 05"}) {
        SCOPED_TRACE(answer);
        const Bytes reply = spacedHex(answer);
        // The first command always gets 61 05, which sends the reader into its GET RESPONSE loop;
        // from then on it sees only the repeated reply.
        FunctionCard card([&](const Bytes &command) { return command[1] == 0xC0 ? reply : Bytes{0x61, 0x05}; });
        FakeReader reader(&card);
        ASSERT_EQ(reader.Init(0), SC_OK);
        ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        Bytes response(64);
        std::uint32_t length = 64;
        EXPECT_EQ(reader.TransmitApdu(0, 0xB0, 0, 0, nullptr, 0, response.data(), &length), SC_E_COMM_FAILED);
        // Just a generous ceiling for the test; the reader's own limit may change below it without
        // breaking this.
        EXPECT_LT(card.commands, 1000);
    }
}

TEST(ReaderApdu, PreconditionsThrowWithTheirTexts)
{
    FunctionCard card([](const Bytes &) { return Bytes{0x90, 0x00}; });
    FakeReader reader(&card);
    try {
        // Connect needs an earlier Init. Breaking the order throws an exception and does not
        // return a status code.
        reader.Connect(0);
        FAIL() << "no exception";
    } catch (const VididException &e) {
        EXPECT_STREQ(e.what(), "Czytnik musi być wcześniej zainicjowany !!!");
    }
    ASSERT_EQ(reader.Init(0), SC_OK);
    // A second Init without a release in between is refused as well.
    EXPECT_THROW(reader.Init(0), VididException);
    try {
        reader.CardState();
        FAIL() << "no exception";
    } catch (const VididException &e) {
        // The comparison is exact, down to the space at the end of the text.
        EXPECT_STREQ(e.what(), "Karta musi być wcześniej podłączona!!! ");
    }
    // After Init but before Connect, exchanges throw just as CardState does.
    EXPECT_THROW(reader.TransmitApdu(0, 0xB0, 0, 0, nullptr, 0, nullptr, nullptr), VididException);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    try {
        reader.Connect(SC_CONNECT_ONLY);
        FAIL() << "no exception";
    } catch (const VididException &e) {
        EXPECT_STREQ(e.what(), "Karty nie można podłączać dwa razy bez jej zwalniania w międzyczasie !!!");
    }
}

TEST(ReaderConnect, ProtocolChoiceFromOptions)
{
    ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0 | SCSIM_PROTOCOL_T1);
    FakeReader reader(&card);
    ASSERT_EQ(reader.Init(0), SC_OK);

    // With all four of these bits set no protocol is left to ask for, so the reader reports the
    // mismatch without calling _Connect, and the request list stays empty.
    reader.SetOptions(0xF00);
    EXPECT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_E_CARD_PROTO_MISMATCH);
    EXPECT_TRUE(reader.connectRequests.empty());

    // T=0 forbidden: every other protocol may be used.
    reader.SetOptions(0x100);
    // The caller names T=0, yet the options win: the request holds all protocol bits but T=0, and
    // the dual card then settles on T=1.
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY | SC_CONNECT_PROTO_T0), SC_OK);
    EXPECT_EQ(reader.connectRequests.back(), SC_CONNECT_PROTO_MASK & ~SC_CONNECT_PROTO_T0);
    EXPECT_EQ(reader.GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T1);
    ASSERT_EQ(reader.Disconnect(SC_CONNECT_LEAVE_CARD), SC_OK);

    // Named protocols are replaced by the preferred ones of the options.
    reader.SetOptions(0x20);
    // Again the caller's T=0 is overridden, this time by a request for T=1 alone.
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY | SC_CONNECT_PROTO_T0), SC_OK);
    EXPECT_EQ(reader.connectRequests.back(), SC_CONNECT_PROTO_T1);
    ASSERT_EQ(reader.Disconnect(SC_CONNECT_LEAVE_CARD), SC_OK);

    // With no options and no protocol named, the request is 0, which leaves the choice to the
    // subsystem. The exclusive mode must survive in the connect flags.
    reader.SetOptions(0);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY | SC_CONNECT_EXCLUSIVE), SC_OK);
    EXPECT_EQ(reader.connectRequests.back(), 0u);
    EXPECT_EQ(reader.GetConnectFlags() & (SC_CONNECT_EXCLUSIVE | SC_CONNECT_SHARED), SC_CONNECT_EXCLUSIVE);
}

TEST(ReaderConnect, MismatchFallbacks)
{
    // A T=0-only card asked for T=1 (option 0x8 with preferred T=1).
    struct Case {
        // requests is the full sequence of protocol bits expected at _Connect, so it checks the
        // order of the fallback steps and not just their outcome.
        const char *name;
        std::uint32_t options;
        ScStatus result;
        std::vector<std::uint32_t> requests;
        bool connected;
    };
    // Makes T=1 the protocol asked for first, which the T=0 card refuses; the other option bits
    // choose what happens next.
    const std::uint32_t preferT1 = SC_READER_OPT_USE_PREFERRED | 0x20;
    // For "any protocol" the T=1 request fails, the request of 0 is met with T=0, and that
    // connection is kept.
    const Case cases[] = {
        {"no fallback", preferT1, SC_E_CARD_PROTO_MISMATCH, {SC_CONNECT_PROTO_T1}, false},
        {"any protocol", preferT1 | SC_READER_OPT_MISMATCH_ANY, SC_OK, {SC_CONNECT_PROTO_T1, 0}, true},
        // Connected with T=0 by the any-protocol step, the T=1 reconnect fails:
        // the unwanted connection is dropped and the mismatch reported.
        {"leave card, still unwanted", preferT1 | SC_READER_OPT_MISMATCH_LEAVE, SC_E_CARD_PROTO_MISMATCH,
         {SC_CONNECT_PROTO_T1, 0, SC_CONNECT_PROTO_T1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0);
        FakeReader reader(&card);
        reader.SetOptions(c.options);
        ASSERT_EQ(reader.Init(0), SC_OK);
        EXPECT_EQ(reader.Connect(SC_CONNECT_ONLY), c.result);
        EXPECT_EQ(reader.connectRequests, c.requests);
        EXPECT_EQ(reader.IsConnected(), c.connected);
        // A single request means it was refused and there was nothing to drop. More than one
        // without a final connection means that an intermediate one was made, and it must have
        // been disconnected.
        if (!c.connected && reader.connectRequests.size() > 1) {
            EXPECT_FALSE(reader.disconnects.empty());
        }
    }
}

// Connecting runs the card factory with nothing set up beforehand: this
// program names no factory function, the reader brings it in. Without a
// driver for the card only the generic card serves it, and only when the
// caller allows it; the reader stays connected without a card otherwise.
TEST(ReaderConnect, CardFactoryAttachesTheCard)
{
    ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0);
    {
        // The inner scope releases this reader before others are set up on the same card model.
        FakeReader reader(&card);
        ASSERT_EQ(reader.Init(0), SC_OK);
        EXPECT_EQ(reader.Connect(0), SC_E_CARD_UNSUPPORTED);
        EXPECT_EQ(reader.GetCard(), nullptr);
        EXPECT_TRUE(reader.IsConnected());
    }
    // Either flag alone is enough for the generic card to be accepted.
    for (std::uint32_t flags : {SC_CONNECT_ALLOW_GENERIC, SC_CONNECT_GENERIC_CARD}) {
        SCOPED_TRACE(flags);
        FakeReader reader(&card);
        ASSERT_EQ(reader.Init(0), SC_OK);
        ASSERT_EQ(reader.Connect(flags), SC_OK);
        // GetCard returns the reader's narrower card interface; the cast also proves that the
        // factory made a full SCCard.
        auto *attached = dynamic_cast<SCCard *>(reader.GetCard());
        ASSERT_NE(attached, nullptr);
        EXPECT_STREQ(attached->GetCardName(), "Generic Card");
        EXPECT_EQ(attached->GetConnectedReader(), &reader);
        // A clear bit means that the reader owns the card and will delete it.
        EXPECT_EQ(reader.GetConnectFlags() & SC_CONNECT_CARD_NOT_OWNED, 0u);
    }
}

TEST_F(ReaderCardHooks, CardLifecycle)
{
    ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0);
    FakeReader reader(&card);
    ASSERT_EQ(reader.Init(0), SC_OK);
    ASSERT_EQ(reader.Connect(0), SC_OK);
    ASSERT_NE(reader.GetCard(), nullptr);
    EXPECT_EQ(g_cardLog.connects, 1);
    // Reconnecting keeps the card object and tells it through OnReconnect.
    ASSERT_EQ(reader.Reconnect(SC_CONNECT_RESET_CARD), SC_OK);
    EXPECT_EQ(g_cardLog.reconnects, 1);
    // The card hears of the disconnect before it is deleted; both marks are readable afterwards
    // because the log is not part of the card.
    ASSERT_EQ(reader.Disconnect(SC_CONNECT_LEAVE_CARD), SC_OK);
    EXPECT_EQ(g_cardLog.disconnects, 1);
    EXPECT_TRUE(g_cardLog.deleted);
    EXPECT_EQ(reader.GetCard(), nullptr);

    // A card the reader does not own outlives the connection.
    g_cardLog = CardLog{};
    ASSERT_EQ(reader.Connect(SC_CONNECT_CARD_NOT_OWNED), SC_OK);
    // Fetched while connected, because the test has to delete this card itself.
    SCReaderCard *kept = reader.GetCard();
    ASSERT_EQ(reader.Disconnect(SC_CONNECT_LEAVE_CARD), SC_OK);
    EXPECT_FALSE(g_cardLog.deleted);
    // The bit is dropped with the connection, so it has to be given again at the next Connect.
    EXPECT_EQ(reader.GetConnectFlags() & SC_CONNECT_CARD_NOT_OWNED, 0u);
    delete kept;

    // A failing factory leaves the reader connected without a card.
    g_factoryResult = SC_E_NO_MEMORY;
    // The factory's error is passed on to the caller, but the connection made before it ran stays
    // open.
    EXPECT_EQ(reader.Connect(0), SC_E_NO_MEMORY);
    EXPECT_TRUE(reader.IsConnected());
    EXPECT_EQ(reader.GetCard(), nullptr);
}

TEST_F(ReaderCardHooks, TransactionDepth)
{
    ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0);
    FakeReader reader(&card);
    ASSERT_EQ(reader.Init(0), SC_OK);
    ASSERT_EQ(reader.Connect(0), SC_OK);
    // The card was recognised inside one transaction of the reader's own,
    // which the new card object did not start but saw end.
    EXPECT_EQ(reader.locks, 1);
    EXPECT_EQ(reader.unlocks, 1);
    EXPECT_EQ(reader.GetTransactionDepth(), 0);
    EXPECT_EQ(g_cardLog.transactionStarts, 0);
    EXPECT_EQ(g_cardLog.transactionEnds, 1);

    // Two starts raise the depth to 2 but lock once. The first end only lowers it to 1, and the
    // second brings it to 0 and unlocks.
    ASSERT_EQ(reader.BeginTransaction(), SC_OK);
    ASSERT_EQ(reader.BeginTransaction(), SC_OK);
    ASSERT_EQ(reader.EndTransaction(false), SC_OK);
    EXPECT_EQ(reader.unlocks, 1);
    ASSERT_EQ(reader.EndTransaction(false), SC_OK);
    // One lock from recognising the card in Connect and one from the nested pair; the end count of
    // 2 adds up the same way.
    EXPECT_EQ(reader.locks, 2);
    EXPECT_EQ(reader.unlocks, 2);
    EXPECT_EQ(g_cardLog.transactionStarts, 1);
    EXPECT_EQ(g_cardLog.transactionEnds, 2);

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(reader.BeginTransaction(), SC_OK);
    // With true, one call ends all three levels at once and unlocks a single time, which makes the
    // third unlock.
    ASSERT_EQ(reader.EndTransaction(true), SC_OK);
    EXPECT_EQ(reader.GetTransactionDepth(), 0);
    EXPECT_EQ(reader.unlocks, 3);

    // The card refusing the start undoes the lock.
    g_cardLog.startResult = SC_E_CARD_REMOVED;
    // The lock is taken before the card is asked, so a refusal has to release it again, or the
    // counts would differ and the depth would stay raised.
    EXPECT_EQ(reader.BeginTransaction(), SC_E_CARD_REMOVED);
    EXPECT_EQ(reader.GetTransactionDepth(), 0);
    EXPECT_EQ(reader.locks, reader.unlocks);

    // Exclusive connections take no transactions.
    g_cardLog.startResult = SC_OK;
    ASSERT_EQ(reader.Disconnect(SC_CONNECT_LEAVE_CARD), SC_OK);
    ASSERT_EQ(reader.Connect(SC_CONNECT_EXCLUSIVE), SC_OK);
    // Saved after Connect, so that only the effect of BeginTransaction is compared. That call
    // succeeds without locking, and the depth stays at 0.
    const int locks = reader.locks;
    ASSERT_EQ(reader.BeginTransaction(), SC_OK);
    EXPECT_EQ(reader.locks, locks);
    EXPECT_EQ(reader.GetTransactionDepth(), 0);
}

// GET RESPONSE exchanges are traced through the card with its APDU or its
// secure-messaging trace flag.
TEST_F(ReaderCardHooks, GetResponseTrace)
{
    // The connection flag is the counter-example: with it alone, the GET RESPONSE exchanges must
    // leave no line in the trace.
    for (const std::uint32_t flags : {SC_TRACE_APDU, SC_TRACE_SM, SC_TRACE_CONNECTION}) {
        SCOPED_TRACE(flags);
        orvalis::test::TempDir dir;
        ASSERT_EQ(setCardTraceFile(dir.file("trace.txt").c_str()), 0);
        ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0);
        // The capacity of 300 is sent as Le 00. The card offers 6 bytes against a reader maximum
        // of 4, so two GET RESPONSE rounds follow.
        card.expect("00 B2 01 04 00", "61 06")
            .expect("00 C0 00 00 04", "01 02 03 04 61 02")
            .expect("00 C0 00 00 02", "05 06 90 00");
        FakeReader reader(&card);
        reader.SetLimits(255, 4, 0xFFFF, 0xFFFF);
        ASSERT_EQ(reader.Init(0), SC_OK);
        ASSERT_EQ(reader.Connect(0), SC_OK);
        // Set after Connect because the card object reads the log on demand; until then the flags
        // are 0 from SetUp.
        g_cardLog.traceFlags = flags;
        Bytes response(300);
        std::uint32_t length = 300;
        ASSERT_EQ(reader.TransmitApdu(0, 0xB2, 1, 4, nullptr, 0, response.data(), &length), SC_OK);
        EXPECT_EQ(length, 6u);
        // Tracing is stopped before the file is read, so that the test sees the finished output.
        stopCardTrace();
        std::ifstream in(dir.file("trace.txt"));
        const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (flags == SC_TRACE_CONNECTION) {
            EXPECT_EQ(trace.find("auto get response"), std::string::npos) << trace;
            continue;
        }
        // The warning belongs to the first round only, where 6 bytes exceed the maximum of 4. The
        // second round, for 2 bytes, is expected without it.
        EXPECT_NE(trace.find("Card[Recording]--> COMMAND SENT (auto get response, GOT RESPONSE: 6106; WARN - reader "
                             "does not support receiving 6 bytes, max is 4): "),
                  std::string::npos)
            << trace;
        EXPECT_NE(trace.find("COMMAND SENT (auto get response, GOT RESPONSE: 6102): "), std::string::npos);
        // The length in the trace includes the status: 2 data bytes and 2 status octets make 4.
        EXPECT_NE(trace.find("Card[Recording]<-- COMMAND RESPONSE (auto get response): [SW=9000,len=  4]: 05 06 90 00"),
                  std::string::npos)
            << trace;
    }
}

TEST(ReaderWait, NoCardTimesOutAfterTwoReads)
{
    ScriptedCard card(kAtr, SCSIM_PROTOCOL_T0);
    FakeReader reader(&card);
    reader.present = false;
    ASSERT_EQ(reader.Init(0), SC_OK);
    EXPECT_EQ(reader.WaitForCardPresent(0), SC_E_TIMEOUT);
    // Even with a timeout of 0 the state is read a second time before the reader gives up.
    EXPECT_EQ(reader.stateReads, 2);
    // The same empty reader satisfies a wait for absence at once, which shows that a missing card
    // is no error in itself.
    EXPECT_EQ(reader.WaitForCardAbsent(0), SC_OK);
    reader.present = true;
    EXPECT_EQ(reader.WaitForCardPresent(0), SC_OK);
}

TEST(ReaderSubsystems, SettingTheTable)
{
    // The table is shared by the whole process, so the test first puts it into a known state: null
    // selects the default, with PC/SC alone.
    ASSERT_TRUE(setReaderSubsystems(nullptr));
    EXPECT_TRUE(isReaderSubsystemEnabled("PC/SC"));
    EXPECT_FALSE(isReaderSubsystemEnabled("TIRVA-SECK"));

    // Spaces around a name do not count.
    EXPECT_TRUE(setReaderSubsystems("PC/SC,  TIRVA-SECK "));
    EXPECT_TRUE(isReaderSubsystemEnabled("PC/SC"));
    EXPECT_TRUE(isReaderSubsystemEnabled("TIRVA-SECK"));

    // One unknown name rejects the entire list, and so does an overlong one. The checks below show
    // that the earlier table is still in force.
    EXPECT_FALSE(setReaderSubsystems("TIRVA-SECK, PC/SC, OTHER"));
    EXPECT_FALSE(setReaderSubsystems(std::string(40, 'P').c_str()));
    EXPECT_TRUE(isReaderSubsystemEnabled("PC/SC"));
    EXPECT_TRUE(isReaderSubsystemEnabled("TIRVA-SECK"));

    // A list of nothing but separators is accepted and changes nothing: the second subsystem stays
    // enabled, which the default would not give.
    EXPECT_TRUE(setReaderSubsystems(" , ,"));
    EXPECT_TRUE(isReaderSubsystemEnabled("TIRVA-SECK"));

    // A valid list replaces the table and does not add to it, so PC/SC is now off.
    EXPECT_TRUE(setReaderSubsystems("TIRVA-SECK"));
    EXPECT_FALSE(isReaderSubsystemEnabled("PC/SC"));
    EXPECT_TRUE(setReaderSubsystems(""));
    EXPECT_TRUE(isReaderSubsystemEnabled("PC/SC"));
    EXPECT_FALSE(isReaderSubsystemEnabled("TIRVA-SECK"));
}
