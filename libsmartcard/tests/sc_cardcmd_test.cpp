/*
 * Checks the commands that the base card builds on its exchange layer, from files, records and
 * PINs to selection, random numbers, card pairs and access conditions. The fixture answers
 * commands through a function of their hex text and logs them, so tests compare the result of a
 * call as well as the exact octets sent. Starting a new answer function replaces card and log, so
 * counts run from the last start. Small subclasses of the card stand in for drivers: they override
 * a hook, and the test looks at what the base code makes of it. A few tests use a card without a
 * reader, which shows that the result comes about without an exchange.
 */
#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr_access.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using cardtest::Connection;
using cardtest::FunctionCard;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::IsoCard;
using orvalis::test::toHex;

namespace {

// Puts the status word behind the data, high octet first, as a card does: 0x6B00 becomes 6b 00.
// The data is taken by value, so the caller's bytes stay as they are.
Bytes withSw(Bytes data, std::uint16_t sw)
{
    data.push_back(static_cast<std::uint8_t>(sw >> 8));
    data.push_back(static_cast<std::uint8_t>(sw));
    return data;
}

// Bytes rising by one from the first value and wrapping after FF, so pattern(3, 5) is 05 06 07. A
// chunk stored at the wrong place therefore shows up in a comparison.
Bytes pattern(std::size_t n, std::uint8_t first = 0)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// A T=1 card answering through a function of the command (hex), with the
// commands it got in hex.
class CommandLog : public ::testing::Test {
protected:
    // Starts over with a new model, connection and log; a reference got from card() before is dead
    // afterwards. The answer function is copied, but whatever it captures by reference has to live
    // as long as commands are sent.
    void play(std::function<Bytes(const std::string &)> answer, unsigned long protocol = SCSIM_PROTOCOL_T1)
    {
        model = std::make_unique<FunctionCard>(protocol, [answer](const Bytes &command) { return answer(toHex(command)); });
        connection = std::make_unique<Connection>(*model);
        ASSERT_NE(connection->card, nullptr);
    }
    // Answers every command with `sw`.
    void answerAll(std::uint16_t sw)
    {
        play([sw](const std::string &) { return withSw({}, sw); });
    }
    SCCard &card() { return *connection->card; }
    // The commands since the last play(), oldest first, in lower-case hex without spaces. The list
    // is built anew on each call.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const Bytes &c : model->commands)
            out.push_back(toHex(c));
        return out;
    }

    // Declared before the connection because members are destroyed in reverse order: the
    // connection has to go before the model its reader talks to.
    std::unique_ptr<FunctionCard> model;
    std::unique_ptr<Connection> connection;
};

using CardCommands = CommandLog;

TEST_F(CardCommands, ReadBinaryChunksAndEnds)
{
    // Answers are looked up by the command's hex. The result is a byte count or an error status,
    // as with the function under test.
    struct Case {
        const char *name;
        std::uint32_t offset, length;
        std::map<std::string, Bytes> answers;
        ScStatus result;
        std::vector<std::string> commands;
    };
    // A chunk is at most 128 bytes. 6B00 after data means the file ended, but as the first answer
    // it means a bad offset. A chunk shorter than asked for ends the read without a further
    // command. For 200 bytes with 6700 on the first try, the chunk drops from 0x80 to 0x40, then
    // 64 and 10 bytes arrive and make 74. READ BINARY has 15 bits for the offset, so from 0x7FF0
    // there are 16 bytes to be had before 0x8000.
    const Case cases[] = {
        {"short file ends with 6B00",
         0,
         256,
         {{"00b0000080", withSw(pattern(128), 0x9000)}, {"00b0008080", withSw({}, 0x6B00)}},
         128,
         {"00b0000080", "00b0008080"}},
        {"short chunk ends the read",
         0x10,
         256,
         {{"00b0001080", withSw(pattern(20), 0x9000)}},
         20,
         {"00b0001080"}},
        {"offset beyond the file", 0x400, 16, {{"00b0040010", withSw({}, 0x6B00)}}, SC_E_INVALID_FILE_OFFSET,
         {"00b0040010"}},
        {"wrong length halves the chunk",
         0,
         200,
         {{"00b0000080", withSw({}, 0x6700)}, {"00b0000040", withSw(pattern(64), 0x9000)},
          {"00b0004040", withSw(pattern(10), 0x9000)}},
         74,
         {"00b0000080", "00b0000040", "00b0004040"}},
        {"other status mapped", 0, 8, {{"00b0000008", withSw({}, 0x6982)}}, SC_E_ACCESS_DENIED, {"00b0000008"}},
        {"offsets stop at 0x7FFF", 0x7FF0, 64, {{"00b07ff040", withSw(pattern(16), 0x9000)}}, 16, {"00b07ff040"}},
        {"offset past 0x7FFF is never sent", 0x8000, 8, {}, SC_E_INVALID_FILE_OFFSET, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A command the row does not list gets 6F00, so a wrong offset or length turns into an
        // error.
        play([&](const std::string &command) {
            auto it = c.answers.find(command);
            return it != c.answers.end() ? it->second : withSw({}, 0x6F00);
        });
        Bytes buffer(c.length);
        EXPECT_EQ(card().ReadBinary(c.offset, buffer.data(), c.length), c.result);
        EXPECT_EQ(sent(), c.commands);
    }
}

TEST_F(CardCommands, ReadBinaryOfAStatefulCard)
{
    // Run under both protocols because they carry the response differently. The 300 bytes need
    // several chunks, and the content starts at 7 so that bytes and offsets do not coincide.
    for (unsigned long protocol : {SCSIM_PROTOCOL_T0, SCSIM_PROTOCOL_T1}) {
        IsoCard iso(protocol);
        const Bytes content = pattern(300, 7);
        iso.addTransparentFile(0x2F01, content);
        Connection connection(iso);
        ASSERT_NE(connection.card, nullptr);
        Bytes buffer(300);
        // READ BINARY works on the current file, so the selection has to come first.
        ASSERT_EQ(connection.card->SelectFileById(0x2F01, nullptr), SC_OK);
        EXPECT_EQ(connection.card->ReadWholeFile(buffer.data(), 300), 300);
        EXPECT_EQ(buffer, content);
    }
}

// The drivers' READ BINARY loop in each of its forms, over a file of 40
// bytes read in chunks of 16; some commands answered otherwise.
class ChunkReadingCard : public SCCard {
public:
    using SCCard::ReadBinaryInChunks;
};

// Each form differs from the plain loop in one flag, and the rows set the same status words
// against forms with and without that flag.
TEST(CardBinaryRead, FormsOfTheChunkLoop)
{
    // The byte at offset n is n + 1, so the special answers can continue the file: pattern(5, 17)
    // is what lies at offset 16.
    const Bytes content = pattern(40, 1);
    const SCBinaryReadForm plain{.maxChunk = 16};
    // Reading to the file's end asks for full chunks even beyond the buffer, since that is how a
    // longer file is told from one that fits exactly.
    const SCBinaryReadForm whole{.maxChunk = 16, .toFileEnd = true};
    struct Case {
        const char *name;
        SCBinaryReadForm form;
        std::uint32_t offset, length;
        std::map<std::string, Bytes> answers;
        ScStatus result;
        std::vector<std::string> commands;
    };
    // Plain, 64 bytes wanted: 16, 16 and a short 8 make 40. To the end from offset 8 into 32
    // bytes: two chunks fill the buffer, and the third, at 0x28, gets 6B00, so the file fitted. To
    // the end into 20 bytes: the second chunk brings the total to 32, more than fits. With
    // endOn6282, 16 and 5 bytes give 21, whereas the plain form drops the count and returns the
    // error. A 6700 is passed on and not retried with a smaller chunk.
    const Case cases[] = {
        {"exact multiple of the chunk stops at the length", plain, 0, 32, {}, 32, {"00b0000010", "00b0001010"}},
        {"short file", plain, 0, 64, {}, 40, {"00b0000010", "00b0001010", "00b0002010"}},
        {"past the end", plain, 48, 8, {}, SC_E_INVALID_FILE_OFFSET, {"00b0003008"}},
        {"to the end: a buffer the file fills exactly ends at 6B00", whole, 8, 32, {}, 32,
         {"00b0000810", "00b0001810", "00b0002810"}},
        {"to the end: a file longer than the buffer", whole, 0, 20, {}, SC_E_INSUFFICIENT_BUFFER,
         {"00b0000010", "00b0001010"}},
        {"to the end from past the end", whole, 48, 8, {}, 0, {"00b0003010"}},
        {"6282 ends the file with its data", {.maxChunk = 16, .endOn6282 = true}, 0, 64,
         {{"00b0001010", withSw(pattern(5, 17), 0x6282)}}, 21, {"00b0000010", "00b0001010"}},
        {"6282 an error elsewhere", plain, 0, 64, {{"00b0001010", withSw(pattern(5, 17), 0x6282)}},
         scStatusFromSw(0x6282), {"00b0000010", "00b0001010"}},
        {"error mid-file", plain, 0, 64, {{"00b0001010", withSw({}, 0x6982)}}, SC_E_ACCESS_DENIED,
         {"00b0000010", "00b0001010"}},
        {"9402 ends the file", {.maxChunk = 16, .endOn9402 = true}, 0, 64, {{"00b0001010", withSw({}, 0x9402)}}, 16,
         {"00b0000010", "00b0001010"}},
        {"6981 a wrong file type", {.maxChunk = 16, .wrongTypeOn6981 = true}, 0, 8,
         {{"00b0000008", withSw({}, 0x6981)}}, SC_E_INVALID_FILE_TYPE, {"00b0000008"}},
        {"6700 kept without halving", plain, 0, 8, {{"00b0000008", withSw({}, 0x6700)}}, scStatusFromSw(0x6700),
         {"00b0000008"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Special answers take precedence; other commands are served from the 40 bytes like a real
        // file.
        FunctionCard model(SCSIM_PROTOCOL_T1, [&](const Bytes &command) {
            const auto special = c.answers.find(toHex(command));
            if (special != c.answers.end())
                return special->second;
            // P1 and P2 hold the offset, high octet first: 00 28 is 40, just past the last byte,
            // and gets 6B00.
            const std::size_t offset = (command[2] << 8) | command[3];
            if (command[1] != 0xB0 || offset >= content.size())
                return withSw({}, 0x6B00);
            // Near the end fewer bytes are left than asked for: at offset 32 a request for 16
            // yields 8.
            const std::size_t n = std::min<std::size_t>(command[4], content.size() - offset);
            return withSw(Bytes(content.begin() + offset, content.begin() + offset + n), 0x9000);
        });
        cardtest::AttachedCard<ChunkReadingCard> rig(model);
        ASSERT_TRUE(rig.attached);
        Bytes buffer(c.length);
        EXPECT_EQ(rig.card.ReadBinaryInChunks(c.offset, buffer.data(), c.length, c.form), c.result);
        std::vector<std::string> sent;
        for (const Bytes &command : model.commands)
            sent.push_back(toHex(command));
        EXPECT_EQ(sent, c.commands);
        // What was read, or as much of the file as the buffer holds.
        const std::size_t read = c.result == SC_E_INSUFFICIENT_BUFFER ? c.length : c.result > 0 ? c.result : 0;
        // On a buffer that is too small the part that fits is checked as well; after other errors
        // nothing is compared.
        EXPECT_EQ(toHex(Bytes(buffer.begin(), buffer.begin() + read)),
                  toHex(Bytes(content.begin() + c.offset, content.begin() + c.offset + read)));
    }
}

// Written from the end towards the start; a file too small fails first.
TEST_F(CardCommands, UpdateBinaryFromTheEnd)
{
    play([](const std::string &) { return withSw({}, 0x9000); });
    // The first limit bounds the data of one command, so 200 bytes split into 128 and 72.
    connection->reader.SetLimits(128, 256, 128, 0xFFFF);
    const Bytes data = pattern(200);
    ASSERT_EQ(card().UpdateBinary(300, data.data(), 200), SC_OK);
    ASSERT_EQ(model->commands.size(), 2u);
    // The full chunk goes first: data from index 72 is written at 300 + 72 = 372, which is 0x0174.
    // The remaining 0x48 bytes follow at 300, which is 0x012C.
    EXPECT_EQ(toHex(model->commands[0]), "00d6017480" + toHex(Bytes(data.begin() + 72, data.end())));
    EXPECT_EQ(toHex(model->commands[1]), "00d6012c48" + toHex(Bytes(data.begin(), data.begin() + 72)));

    answerAll(0x6700);
    // The last part of the range is tried first, so a file that is too small is noticed on the
    // first command, before its beginning has been overwritten.
    EXPECT_EQ(card().UpdateBinary(300, data.data(), 200), SC_E_FILE_TOO_SMALL);
    EXPECT_EQ(model->commands.size(), 1u);
    answerAll(0x6982);
    EXPECT_EQ(card().UpdateBinary(0, data.data(), 10), SC_E_ACCESS_DENIED);
    // A range past the 15-bit offsets would write somewhere else.
    EXPECT_EQ(card().UpdateBinary(0x7FF0, data.data(), 0x20), SC_E_BAD_PARAMS);
    EXPECT_EQ(model->commands.size(), 1u);
}

TEST_F(CardCommands, EraseBinary)
{
    answerAll(0x9000);
    EXPECT_EQ(card().EraseBinary(0x0120, 0x10), SC_OK);
    EXPECT_EQ(card().EraseWholeFile(), SC_OK);
    EXPECT_EQ(card().EraseBinary(0x8000, 1), SC_E_BAD_PARAMS);
    // The start goes into P1 and P2 and the end, exclusive, into the data: 0x0120 + 0x10 is
    // 0x0130. The whole file is erased from 0 without data. The call at 0x8000 is missing from the
    // list because it is refused before sending.
    EXPECT_EQ(sent(), (std::vector<std::string>{"000e0120020130", "000e000000"}));
    answerAll(0x6700);
    // A card that rejects the length does not take the form with an end offset, which is reported
    // as a missing feature and not as a length error.
    EXPECT_EQ(card().EraseBinary(0, 4), SC_E_UNSUPPORTED_FEATURE);
}

TEST_F(CardCommands, ReadRecord)
{
    // 6310 appends and asks again; 6Cxx asks with the card's length.
    int round = 0;
    // The first round gives 00 01 02 with 6310. The second, with the same command, gets 6C05,
    // whose data does not count, and the repeat with Le 05 brings 03 to 07. Together that is 8
    // bytes.
    play([&round](const std::string &command) {
        if (command == "00b2030400")
            return withSw(pattern(3), ++round == 1 ? 0x6310 : 0x6C05);
        if (command == "00b2030405")
            return withSw(pattern(5, 3), 0x9000);
        return withSw({}, 0x6F00);
    });
    Bytes buffer(16);
    std::uint32_t length = 16;
    ASSERT_EQ(card().ReadRecord(3, buffer.data(), &length), SC_OK);
    EXPECT_EQ(length, 8u);
    buffer.resize(length);
    EXPECT_EQ(toHex(buffer), "0001020304050607");

    play([](const std::string &) { return withSw(pattern(10), 0x9000); });
    length = 0;
    // A null buffer with length 0 asks for the record's size.
    EXPECT_EQ(card().ReadRecord(1, nullptr, &length), SC_OK);
    EXPECT_EQ(length, 10u);
    Bytes small(4);
    length = 4;
    // A buffer that is too small is still filled with what fits, and the length tells the size
    // needed: 4 bytes copied, 10 reported.
    EXPECT_EQ(card().ReadRecord(1, small.data(), &length), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(toHex(small), "00010203");

    answerAll(0x6A83);
    EXPECT_EQ(card().ReadRecord(9, buffer.data(), &length), SC_E_NO_REFERENCED_DATA);
}

// A card that never stops answering 6310 or 6Cxx is cut off.
TEST_F(CardCommands, ReadRecordRepetitionIsBounded)
{
    // 6310 comes with one more octet in each round; 6CFF keeps naming a length of 255 and never
    // delivers data. Both would loop forever in a reader that trusts the card to stop.
    for (std::uint16_t sw : {0x6310, 0x6CFF}) {
        play([sw](const std::string &) { return withSw(sw == 0x6310 ? pattern(1) : Bytes{}, sw); });
        Bytes buffer(64);
        std::uint32_t length = 64;
        const ScStatus rv = card().ReadRecord(1, buffer.data(), &length);
        EXPECT_LT(rv, 0);
        // Each round is at most the command and its length correction.
        EXPECT_LE(model->commands.size(), 128u);
    }
}

TEST_F(CardCommands, PinStatusWords)
{
    // The same status word means different things with and without a PIN. With one, it tells how
    // the attempt ended; without one, it is the answer to a question about the counter.
    struct Case {
        std::uint16_t sw;
        ScStatus withPin;
        ScStatus query;
    };
    // 63C2 is a failed attempt with a PIN, but 2 tries left as a query; 6302 is read the same way.
    // No tries left, 63C0, is reported as blocked to a query. 6300 carries no counter, so the
    // query has no number to return either.
    const Case cases[] = {
        {0x9000, SC_OK, SC_OK},
        {0x63C2, SC_E_VERIFY_FAILED, 2},
        {0x6302, SC_E_VERIFY_FAILED, 2},
        {0x63C0, SC_E_VERIFY_FAILED, SC_E_PIN_BLOCKED},
        {0x6300, SC_E_VERIFY_FAILED, SC_E_VERIFY_FAILED},
        {0x6983, SC_E_PIN_BLOCKED, SC_E_PIN_BLOCKED},
        {0x6A88, SC_E_NO_REFERENCED_DATA, SC_E_NO_REFERENCED_DATA},
    };
    const std::uint8_t pin[] = "1234";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sw);
        answerAll(c.sw);
        // A length of -1 means text up to its terminator, so the four digits go out without the
        // zero that the array holds behind them.
        EXPECT_EQ(card().VerifyPin(0x81, pin, -1), c.withPin);
        EXPECT_EQ(card().VerifyPin(0x81, nullptr, 0), c.query);
        // Here the code to unblock with decides: when it is given, a 63Cx is a failed attempt.
        // Without it the call counts as a query, even though a new PIN goes along.
        EXPECT_EQ(card().UnblockPin(0x81, pin, 4, nullptr, 0), c.withPin);
        EXPECT_EQ(card().UnblockPin(0x81, nullptr, 0, pin, 4), c.query);
        EXPECT_EQ(sent()[0], "002000810431323334");
        EXPECT_EQ(sent()[1].substr(0, 8), "00200081");
    }
    answerAll(0x63C1);
    EXPECT_EQ(card().ChangePin(0x81, pin, 4, pin, 4), SC_E_VERIFY_FAILED);
}

// The parts that are present choose P1, and the length of a body is the sum of its parts: 4 and 6
// digits make 0A.
TEST_F(CardCommands, PinCommandBodies)
{
    answerAll(0x9000);
    const std::uint8_t oldPin[] = "1234";
    const std::uint8_t newPin[] = "567890";
    EXPECT_EQ(card().ChangePin(0x01, oldPin, -1, newPin, -1), SC_OK);
    EXPECT_EQ(card().ChangePin(0x01, nullptr, 0, newPin, 6), SC_OK);
    // An old PIN without a new one makes no change command, so this call is refused and leaves no
    // entry in the log.
    EXPECT_EQ(card().ChangePin(0x01, oldPin, 4, nullptr, 0), SC_E_BAD_PARAMS);
    EXPECT_EQ(card().UnblockPin(0x02, oldPin, 4, newPin, 6), SC_OK);
    EXPECT_EQ(card().UnblockPin(0x02, oldPin, 4, nullptr, 0), SC_OK);
    EXPECT_EQ(card().UnblockPin(0x02, nullptr, 0, newPin, 6), SC_OK);
    EXPECT_EQ(card().UnblockPin(0x02, nullptr, 0, nullptr, 0), SC_OK);
    // CHANGE uses P1 00 for old and new PIN and 01 for the new one alone. RESET RETRY COUNTER uses
    // 00 for code and new PIN, 01 for the code, 02 for the new PIN and 03 for neither, then
    // without a body.
    const std::vector<std::string> expected = {
        "002400010a31323334353637383930", "0024010106353637383930", "002c00020a31323334353637383930",
        "002c01020431323334",             "002c020206353637383930", "002c030200"};
    EXPECT_EQ(sent(), expected);
}

// BlockPin finds the length the card takes, then drives the counter down.
TEST_F(CardCommands, BlockPin)
{
    // The model takes PINs of exactly 6 octets. A wrong length costs no try; a wrong PIN of the
    // right length costs one.
    int tries = 3;
    play([&tries](const std::string &command) {
        // Ten hex digits, the header and Lc, come before the PIN.
        const std::size_t length = (command.size() - 10) / 2;
        if (length != 6)
            return withSw({}, 0x6700);
        if (tries == 0)
            return withSw({}, 0x6983);
        return withSw({}, static_cast<std::uint16_t>(0x63C0 | --tries));
    });
    EXPECT_EQ(card().BlockPin(0x81), SC_OK);
    EXPECT_EQ(tries, 0);
    std::vector<std::size_t> lengths;
    for (const std::string &c : sent())
        lengths.push_back((c.size() - 10) / 2);
    // 4, 8, 16, 64 and 5 are refused with 6700. Length 6 is answered with 63C2, so it is kept;
    // 63C1 and 63C0 follow, and at 63C0 the PIN counts as blocked without a further command.
    EXPECT_EQ(lengths, (std::vector<std::size_t>{4, 8, 16, 64, 5, 6, 6, 6}));
    EXPECT_EQ(sent()[0], "002000810420202020");

    // A filler that happens to be right is changed once.
    answerAll(0x9000);
    // An accepted PIN does not lower the counter. The first octet goes from 20 to 21 for a second
    // attempt, and when that is accepted as well the call gives up.
    EXPECT_EQ(card().BlockPin(0x81), SC_E_PIN_NOT_BLOCKED);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1], "002000810421202020");
    // A card refusing every length.
    answerAll(0x6700);
    EXPECT_EQ(card().BlockPin(0x81), SC_E_PIN_NOT_BLOCKED);
    // With no length accepted the search has to end by itself; this bounds the number of commands.
    EXPECT_LE(sent().size(), 256u);
}

// Compares the SELECT command of each form. P1 tells how the file is named, and P2 is 0C because
// no header is asked for.
TEST_F(CardCommands, SelectionForms)
{
    std::string lastSelect;
    play([&](const std::string &command) {
        lastSelect = command;
        return withSw({}, 0x9000);
    });
    // A path that starts with 3F00 is selected from the master file with P1 08, and 3F00 itself is
    // left out of the data.
    const std::uint16_t mfPath[] = {0x3F00, 0x5015, 0x4401};
    // Without 3F00 in front the path counts from the current directory, P1 09.
    const std::uint16_t relPath[] = {0x5015, 0x4401};
    // Leaving out 3F00 would make this path empty, so it turns into a selection by file id.
    const std::uint16_t mfOnly[] = {0x3F00};
    struct Case {
        std::function<ScStatus()> call;
        const char *command;
    };
    // File id 0000 stands for the master file and FFFF for the current directory, sent as an empty
    // relative path. A directory path plus a file id gives the same command as the whole path.
    const Case cases[] = {
        {[&] { return card().SelectFileById(0x0000, nullptr); }, "00a4000c023f00"},
        {[&] { return card().SelectFileById(0xFFFF, nullptr); }, "00a4090c00"},
        {[&] { return card().SelectFileById(0x5015, nullptr); }, "00a4000c025015"},
        {[&] { return card().SelectEfQuiet(0x4401); }, "00a4020c024401"},
        {[&] { return card().SelectParent(nullptr); }, "00a4030c00"},
        {[&] { return card().SelectFileByPath(mfOnly, 1, nullptr); }, "00a4000c023f00"},
        {[&] { return card().SelectFileByPath(mfPath, 3, nullptr); }, "00a4080c0450154401"},
        {[&] { return card().SelectFileByPath(relPath, 2, nullptr); }, "00a4090c0450154401"},
        {[&] { return card().SelectFileInDirectory(mfPath, 2, 0x4401, nullptr); }, "00a4080c0450154401"},
        {[&] {
             const Bytes aid = fromHex("a000000063504b43532d3135");
             return card().SelectApplication(aid.data(), static_cast<std::uint8_t>(aid.size()), 0x0C, nullptr);
         },
         "00a4040c0ca000000063504b43532d3135"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), SC_OK);
        EXPECT_EQ(lastSelect, c.command);
    }
    EXPECT_EQ(card().GetCapabilities(), 0x5888u);

    // With a header asked for: Le 256 and the header decoded and cached
    // when it is the master file's.
    play([](const std::string &) { return fromHex("620483023f009000"); });
    // Passing a place for the header changes P2 from 0C to 00 and adds an Le of 00, which stands
    // for 256 bytes.
    SCFileHeader *header = nullptr;
    ASSERT_EQ(card().SelectFileById(0x3F00, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileId(), 0x3F00);
    EXPECT_EQ(sent()[0], "00a40000023f0000");
    ASSERT_NE(card().GetCachedMfHeader(), nullptr);
    // The header handed out belongs to the caller, who has to release it.
    ReleaseHeader(header);
}

// The master file by id, else (on an answer other than 6A82) without data.
TEST_F(CardCommands, SelectMasterFileFallsBack)
{
    // Accepts the SELECT without data and refuses the one by id with 6A86, which complains about
    // the parameters and not about a missing file.
    play([](const std::string &command) { return withSw({}, command == "00a4000c00" ? 0x9000 : 0x6A86); });
    EXPECT_EQ(card().SelectMasterFile(nullptr), SC_OK);
    EXPECT_EQ(sent(), (std::vector<std::string>{"00a4000c023f00", "00a4000c00"}));
    answerAll(0x6A82);
    EXPECT_EQ(card().SelectMasterFile(nullptr), SC_E_FILE_NOT_FOUND);
    // 6A82 is a definite answer, so the form without data is not tried.
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(card().GetLifeCycleState(), SC_E_CARD_INCORRECTLY_INITIALIZED);
}

// The search moves upwards from the given id until a selection fails with 6A82.
TEST_F(CardCommands, FindFreeFileIdSkipsReservedIds)
{
    const std::set<std::string> existing = {"2eff", "3eff", "efff", "0100"};
    // Ids outside the set count as free. An id the search passes over, although the model would
    // report it free, must therefore be one that it refuses to offer.
    play([&](const std::string &command) {
        if (command.rfind("00a4", 0) != 0)
            return withSw({}, 0x6D00);
        // The file id follows ten hex digits of header and Lc.
        const std::string id = command.substr(10, 4);
        return withSw({}, id == "3f00" || existing.count(id) != 0 ? 0x9000 : 0x6A82);
    });
    const std::uint16_t mf[] = {0x3F00};
    // 2EFF exists and 2F00 is passed over, which leaves 2F01. In the same way 3EFF leads past 3F00
    // to 3F01.
    EXPECT_EQ(card().FindFreeFileId(mf, 1, 0x2EFF), 0x2F01);
    EXPECT_EQ(card().FindFreeFileId(mf, 1, 0x3EFF), 0x3F01);
    // After EFFF the search does not go on to F000 but wraps to 0100, which exists, so 0101 is
    // returned. Starting from 0000 ends there too, so the ids below 0100 are not offered.
    EXPECT_EQ(card().FindFreeFileId(mf, 1, 0xEFFF), 0x0101);
    EXPECT_EQ(card().FindFreeFileId(mf, 1, 0x0000), 0x0101);
}

// A directory that is not there offers no id: the error, not the start id.
TEST_F(CardCommands, FindFreeFileIdInAMissingDirectory)
{
    answerAll(0x6A82);
    const std::uint16_t path[] = {0x3F00, 0x5015};
    // Here 6A82 comes from selecting the directory. Taken for the answer to a candidate, it would
    // make 4401 look free in a directory that does not exist.
    EXPECT_EQ(card().FindFreeFileId(path, 2, 0x4401), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(sent(), (std::vector<std::string>{"00a4080c025015"}));
}

// GET CHALLENGE of the preferred 8 bytes until the length is filled.
TEST_F(CardCommands, GetRandomFromChallenges)
{
    // Runs on across challenges, so a block used twice or stored out of place would break the
    // rising pattern.
    std::uint8_t next = 0;
    play([&](const std::string &command) {
        if (command != "0084000008")
            return withSw({}, 0x6D00);
        const Bytes challenge = pattern(8, next);
        next = static_cast<std::uint8_t>(next + 8);
        return withSw(challenge, 0x9000);
    });
    // Filled with EE so that a byte left unwritten differs from the expected pattern.
    Bytes out(20, 0xEE);
    EXPECT_EQ(card().GetRandom(out.data(), 20), SC_OK);
    EXPECT_EQ(out, pattern(20));
    // Three challenges of 8 give 24 bytes; the last 4 are dropped.
    EXPECT_EQ(sent().size(), 3u);

    std::uint8_t one[4];
    // A direct challenge asks for the caller's own length, 4, and the model refuses that.
    // GetRandom avoids this by asking for the preferred length.
    EXPECT_EQ(card().GetChallenge(one, 4), scStatusFromSw(0x6D00));

    // A refusal is passed on; an empty challenge would never fill the buffer.
    answerAll(0x6A81);
    EXPECT_EQ(card().GetRandom(out.data(), 20), scStatusFromSw(0x6A81));
    answerAll(0x9000);
    EXPECT_EQ(card().GetRandom(out.data(), 20), SC_E_UNSUPPORTED_FEATURE);
    // One command is enough to see that no data comes; asking again would go on without end.
    EXPECT_EQ(sent().size(), 1u);
}

// Drivers' raw hooks behind the base's buffered forms.
class RawHooksCard : public SCCard {
public:
    // Lets a test choose the preferred challenge length; it is 0 unless set.
    ScStatus GetChallengeLengths(int *largest, int *preferred) override
    {
        *largest = *preferred = preferredChallenge;
        return SC_OK;
    }
    // Hands the input back as the output, so the base's comparison can be tested with plain
    // values. The length goes in as the capacity and comes out as the count.
    ScStatus PublicKeyTransform(int, int, int, int, int, const std::uint8_t *input, std::uint32_t inputLength,
                                std::uint8_t *output, std::uint32_t *outputLength) override
    {
        if (transformResult != SC_OK)
            return transformResult;
        if (*outputLength < inputLength)
            return SC_E_INSUFFICIENT_BUFFER;
        std::memcpy(output, input, inputLength);
        *outputLength = inputLength;
        return SC_OK;
    }
    // Supplies three values of different lengths, the last of them empty, to show how the base
    // turns raw bytes into its buffers.
    ScStatus ReadDhParametersRaw(std::uint8_t *first, std::uint32_t *firstLength, std::uint8_t *second,
                                 std::uint32_t *secondLength, std::uint8_t *third, std::uint32_t *thirdLength,
                                 std::uint8_t, int *) override
    {
        put(first, firstLength, "c1c2c3");
        put(second, secondLength, "d1");
        put(third, thirdLength, "");
        return SC_OK;
    }
    // Keeps what arrives as text, each value as its hex and its length in bits. The byte count is
    // taken from the bits, so a wrong bit length would also show in the hex.
    ScStatus WriteDhParametersRaw(const std::uint8_t *first, std::uint32_t firstBits, const std::uint8_t *second,
                                  std::uint32_t secondBits, const std::uint8_t *third, std::uint32_t thirdBits,
                                  std::uint8_t keyReference, int type) override
    {
        const auto value = [](const std::uint8_t *bytes, std::uint32_t bits) {
            return toHex(Bytes(bytes, bytes + bits / 8)) + ":" + std::to_string(bits);
        };
        written = value(first, firstBits) + "/" + value(second, secondBits) + "/" + value(third, thirdBits) + "/" +
                  std::to_string(keyReference) + "/" + std::to_string(type);
        return SC_OK;
    }
    ScStatus ImportDhPublicKeyRaw(const std::uint8_t *value, std::uint32_t length, std::uint8_t keyReference,
                                  int type) override
    {
        imported = toHex(Bytes(value, value + length)) + "/" + std::to_string(keyReference) + "/" + std::to_string(type);
        return SC_OK;
    }
    ScStatus ReadDhPublicKeyRaw(std::uint8_t *buffer, std::uint32_t *length) override
    {
        // Notes the room that the base offers before put() replaces the length with the real size.
        capacity = *length;
        put(buffer, length, "0a0b");
        return SC_OK;
    }

    // Copies a value out and sets its length; a value without a buffer or length is left out.
    // Returns nothing because ASSERT_GE can be used in void functions only.
    static void put(std::uint8_t *buffer, std::uint32_t *length, const char *hex)
    {
        if (buffer == nullptr || length == nullptr)
            return;
        const Bytes value = fromHex(hex);
        ASSERT_GE(*length, value.size());
        std::copy(value.begin(), value.end(), buffer);
        *length = static_cast<std::uint32_t>(value.size());
    }

    // With 0 the base gets no usable block size, which is the case tested for GetRandom.
    int preferredChallenge = 0;
    // Anything but SC_OK makes the transform fail before it touches its output.
    ScStatus transformResult = SC_OK;
    std::string imported;
    std::string written;
    std::uint32_t capacity = 0;
};

TEST(CardRawHooks, VerifyByTransformComparesTheOutput)
{
    RawHooksCard card;
    const Bytes value = fromHex("01020304");
    EXPECT_EQ(card.VerifyByTransform(1, 2, 3, 4, 5, value.data(), 4, value.data(), 4), SC_OK);
    // Differs in the last octet, so a comparison that stopped early would miss it.
    const Bytes other = fromHex("01020305");
    EXPECT_EQ(card.VerifyByTransform(1, 2, 3, 4, 5, value.data(), 4, other.data(), 4), SC_E_CRYPT_ERROR);
    // The three expected octets match the start of the output, but the lengths differ, and that
    // alone must fail.
    EXPECT_EQ(card.VerifyByTransform(1, 2, 3, 4, 5, value.data(), 4, value.data(), 3), SC_E_CRYPT_ERROR);
    // One octet above 2048. The value is refused as a key length and not as a buffer that is too
    // small.
    const Bytes tooLong(2049, 0x55);
    EXPECT_EQ(card.VerifyByTransform(1, 2, 3, 4, 5, tooLong.data(), 2049, tooLong.data(), 2049),
              SC_E_UNSUPPORTED_KEY_LENGTH);
    card.transformResult = SC_E_NO_REFERENCED_DATA;
    // The transform's own error comes through as it is and does not turn into a failed comparison.
    EXPECT_EQ(card.VerifyByTransform(1, 2, 3, 4, 5, value.data(), 4, value.data(), 4), SC_E_NO_REFERENCED_DATA);
}

TEST(CardRawHooks, DiffieHellmanValues)
{
    RawHooksCard card;
    SCByteBuffer first, second, third;
    // Filled beforehand so that the check for zero proves the buffer was overwritten.
    third.Assign(fromHex("ffff").data(), 2);
    EXPECT_EQ(card.ReadDhParameters(&first, &second, &third, 0x81, nullptr), SC_OK);
    EXPECT_EQ(toHex(Bytes(first.Data(), first.Data() + first.Size())), "c1c2c3");
    EXPECT_EQ(toHex(Bytes(second.Data(), second.Data() + second.Size())), "d1");
    EXPECT_TRUE(third.IsZero());  // an empty value reads as 00
    // Null stands for a value the caller does not want; the others are still delivered.
    EXPECT_EQ(card.ReadDhParameters(nullptr, &second, nullptr, 0x81, nullptr), SC_OK);
    // Written values go out as their bytes with their lengths in bits.
    EXPECT_EQ(card.WriteDhParameters(first, second, SCByteBuffer(), 0x81, 2), SC_OK);
    // Three octets are 24 bits. The empty buffer goes out as one octet 00 with 8 bits, the
    // counterpart of an empty value reading as 00. 129 is the key reference 0x81.
    EXPECT_EQ(card.written, "c1c2c3:24/d1:8/00:8/129/2");

    SCByteBuffer key;
    int hash = 4;
    EXPECT_EQ(card.ReadDhPublicKey(&key, 0x81, &hash), SC_OK);
    EXPECT_EQ(card.capacity, 2048u);
    EXPECT_EQ(toHex(Bytes(key.Data(), key.Data() + key.Size())), "0a0b");
    // A missing destination is refused, unlike in ReadDhParameters, where single values may be
    // left out.
    EXPECT_EQ(card.ReadDhPublicKey(nullptr, 0x81, &hash), SC_E_BAD_PARAMS);

    EXPECT_EQ(card.ImportDhPublicKey(key, 0x81, 3), SC_OK);
    EXPECT_EQ(card.imported, "0a0b/129/3");
    EXPECT_EQ(card.ImportDhPublicKey(SCByteBuffer(), 0x81, 1), SC_OK);
    EXPECT_EQ(card.imported, "00/129/1");
    // 0x10000 octets is one more than a 16-bit length can express.
    const Bytes huge(0x10000, 0x11);
    SCByteBuffer large;
    ASSERT_TRUE(large.Assign(huge.data(), 0x10000));
    EXPECT_EQ(card.ImportDhPublicKey(large, 0x81, 1), SC_E_BAD_PARAMS);
}

// Records the symmetric keys written to it.
class KeyStoreCard : public SCCard {
public:
    // The given result is returned by each write, so a card can be made to fail on its first key.
    // The name goes into the log to tell two cards apart.
    explicit KeyStoreCard(const char *name, ScStatus result = SC_OK) : m_name(name), m_result(result) {}
    ScStatus WriteSymmetricKey(std::uint8_t reference, const std::uint8_t *key, std::uint32_t length,
                               int usage) override
    {
        (*log).push_back(std::string(m_name) + " " + std::to_string(reference) + " " +
                         toHex(Bytes(key, key + length)) + " " + std::to_string(usage));
        return m_result;
    }
    // Shared between the cards of a test so that the order across both is recorded. It has to be
    // set before the first key is written.
    std::vector<std::string> *log = nullptr;

private:
    const char *m_name;
    ScStatus m_result;
};

// Each card ends up with both keys in opposite roles, so that what one of them computes the other
// can check.
TEST(CardPair, InstallKeysCrosswise)
{
    std::vector<std::string> log;
    KeyStoreCard master("master");
    KeyStoreCard own("own");
    master.log = own.log = &log;
    const Bytes keyA = fromHex("aa"), keyB = fromHex("bb");
    EXPECT_EQ(own.InstallCardPairKeys(&master, keyA.data(), 1, keyB.data(), 1), SC_OK);
    // Key A goes to the master as reference 1 with usage 2 and to the own card as reference 2 with
    // usage 1; key B goes the other way round. The master is written first.
    EXPECT_EQ(log, (std::vector<std::string>{"master 1 aa 2", "master 2 bb 1", "own 1 bb 2", "own 2 aa 1"}));

    // The first failure ends it; the master card's in its own form.
    KeyStoreCard failingMaster("master", SC_E_KEY_ALREADY_INITIALIZED);
    failingMaster.log = &log;
    log.clear();
    // An added bit tells the caller which of the two cards failed. The casts make the bit
    // operation work on unsigned values.
    EXPECT_EQ(static_cast<std::uint32_t>(own.InstallCardPairKeys(&failingMaster, keyA.data(), 1, keyB.data(), 1)),
              static_cast<std::uint32_t>(SC_E_KEY_ALREADY_INITIALIZED) | SC_STATUS_MASTER_CARD_BIT);
    EXPECT_EQ(log.size(), 1u);
    KeyStoreCard failingOwn("own", SC_E_KEY_ALREADY_INITIALIZED);
    failingOwn.log = &log;
    log.clear();
    EXPECT_EQ(failingOwn.InstallCardPairKeys(&master, keyA.data(), 1, keyB.data(), 1), SC_E_KEY_ALREADY_INITIALIZED);
    // Three entries: both keys of the master and the first of the own card. The master's keys are
    // not taken back, and this error carries no extra bit.
    EXPECT_EQ(log.size(), 3u);
}

// Each card challenges the other: challenge, the other's internal
// authentication, the challenger's external authentication.
TEST(CardPair, AuthenticateBothWays)
{
    // Builds a card whose answers can be told apart: the challenge counts up from the first value,
    // and internal authentication answers with 0x40 added to it. Reference 2 is used for internal
    // and 1 for external authentication. The values are captured by copy because the returned
    // function outlives this call.
    const auto answering = [](std::uint8_t first, std::uint16_t externalSw) {
        return [first, externalSw](const Bytes &command) {
            const std::string hex = toHex(command);
            if (hex == "0084000008")
                return withSw(pattern(8, first), 0x9000);
            if (hex.rfind("0088000208", 0) == 0)
                return withSw(pattern(8, static_cast<std::uint8_t>(first + 0x40)), 0x9000);
            return withSw({}, hex.rfind("0082000108", 0) == 0 ? externalSw : 0x6D00);
        };
    };
    // The second round lets the master card refuse the own card's cryptogram.
    for (const std::uint16_t masterExternalSw : {0x9000, 0x6982}) {
        SCOPED_TRACE(masterExternalSw);
        FunctionCard masterModel(SCSIM_PROTOCOL_T1, answering(0x10, masterExternalSw));
        FunctionCard ownModel(SCSIM_PROTOCOL_T1, answering(0x20, 0x9000));
        Connection master(masterModel), own(ownModel);
        ASSERT_NE(master.card, nullptr);
        ASSERT_NE(own.card, nullptr);
        const ScStatus rv = own.card->AuthenticateCardPair(master.card);
        std::vector<std::string> masterSent, ownSent;
        // 26 hex digits are header, Lc and eight octets of data; an Le behind them is left out of
        // the comparison.
        for (const Bytes &c : masterModel.commands)
            masterSent.push_back(toHex(c).substr(0, 26));
        for (const Bytes &c : ownModel.commands)
            ownSent.push_back(toHex(c).substr(0, 26));
        if (masterExternalSw == 0x9000) {
            EXPECT_EQ(rv, SC_OK);
            // The master's challenge, from 10, goes to the own card, whose answer, from 60, goes
            // back to the master. Then the own card's challenge, from 20, goes to the master, and
            // its answer, from 50, returns to the own card.
            EXPECT_EQ(masterSent, (std::vector<std::string>{"0084000008", "0082000108" + toHex(pattern(8, 0x60)),
                                                            "0088000208" + toHex(pattern(8, 0x20))}));
            EXPECT_EQ(ownSent, (std::vector<std::string>{"0088000208" + toHex(pattern(8, 0x10)), "0084000008",
                                                         "0082000108" + toHex(pattern(8, 0x50))}));
        } else {
            EXPECT_EQ(static_cast<std::uint32_t>(rv),
                      static_cast<std::uint32_t>(scStatusFromSw(0x6982)) | SC_STATUS_MASTER_CARD_BIT);
            // Challenge and external authentication were sent; the second half must not begin
            // after a refusal.
            EXPECT_EQ(masterSent.size(), 2u);
        }
    }
}

TEST(CardRawHooks, GetRandomWithoutAPreferredLength)
{
    RawHooksCard card;
    std::uint8_t out[8];
    // The card has no reader, so an exchange would have ended in SC_E_CARD_NOT_CONNECTED. The
    // result shows that the missing block size is noticed first.
    EXPECT_EQ(card.GetRandom(out, sizeof out), SC_E_UNSUPPORTED_FEATURE);
}

// What the base answers for the operations it leaves to the drivers; none
// of them sends anything (the card has no reader).
TEST(CardBaseResults, UnsupportedAndUnimplemented)
{
    // Had an operation tried to send something, the result would be SC_E_CARD_NOT_CONNECTED and
    // match neither of the two statuses expected here.
    SCCard card;
    std::uint8_t buffer[16] = {};
    std::uint32_t length = sizeof buffer;
    std::uint16_t ids[4] = {};
    SCPinCreation pin = scDefaultPinCreation();
    const std::uint16_t path[] = {0x3F00};
    struct Case {
        const char *name;
        std::function<ScStatus()> call;
        ScStatus result;
    };
    // The base uses two different refusals. A caller may tell them apart, so the table fixes which
    // operation gives which.
    const ScStatus unsupported = SC_E_UNSUPPORTED_FEATURE;
    const ScStatus unimplemented = SC_E_UNIMPLEMENTED_FEATURE;
    const std::vector<Case> cases = {
        {"GetFreeMemory", [&] { return card.GetFreeMemory(); }, unsupported},
        {"InstallApplet", [&] { return card.InstallApplet(buffer, 4); }, unsupported},
        {"InitializeCard",
         [&] { return card.InitializeCard(0, nullptr, 1, buffer, 4, buffer, 16, nullptr, &pin, nullptr, &pin); },
         unsupported},
        {"EraseCard", [&] { return card.EraseCard(); }, unimplemented},
        {"TerminateCard", [&] { return card.TerminateCard(); }, unimplemented},
        {"ListFiles", [&] { return card.ListFiles(ids, 4); }, unsupported},
        {"CreateDirectory", [&] { return card.CreateDirectory(2, 0x5015, buffer, 4, 1, 0, nullptr, nullptr); },
         unimplemented},
        {"CreateBinaryFile", [&] { return card.CreateBinaryFile(32, 0x4401, 1, 0, nullptr, nullptr); },
         unimplemented},
        {"CreateBinaryFileWithData",
         [&] { return card.CreateBinaryFileWithData(buffer, 16, 0x4401, 1, 0, nullptr, nullptr); }, unimplemented},
        {"CreateKeyFile", [&] { return card.CreateKeyFile(111, 2048, 0x4402, 0, nullptr, 1, nullptr); },
         unimplemented},
        {"ReservedFileOperation", [&] { return card.ReservedFileOperation(); }, unimplemented},
        {"ResizeFile", [&] { return card.ResizeFile(0x4401, 64); }, unimplemented},
        {"DeleteKeyObjects", [&] { return card.DeleteKeyObjects(1); }, unsupported},
        {"CreatePin", [&] { return card.CreatePin(1, &pin, buffer, 4, 0); }, unsupported},
        {"DeleteSecurityObject", [&] { return card.DeleteSecurityObject(1); }, unsupported},
        {"ResetPinStatus", [&] { return card.ResetPinStatus(1); }, unsupported},
        {"WriteSymmetricKey", [&] { return card.WriteSymmetricKey(1, buffer, 16, 2); }, unsupported},
        {"ResetSecurityStatus", [&] { return card.ResetSecurityStatus(1); }, unsupported},
        {"GenerateKeyPair", [&] { return card.GenerateKeyPair(2048, 0, 0x4402, 1, 0, nullptr, nullptr, nullptr); },
         unsupported},
        {"ImportPrivateKey",
         [&] {
             // Both primes point to the same 16 octets, which are the 128 bits stated. The values
             // do not matter, as the base refuses the import.
             SCRsaPrivateKey key;
             key.p = key.q = buffer;
             key.pBits = key.qBits = 128;
             return card.ImportPrivateKey(key, 0x4402, 1, 0, nullptr, -1, -1);
         },
         unsupported},
        {"ImportPublicKey", [&] { return card.ImportPublicKey(buffer, 128, buffer, 24, 0x4402, 0, nullptr); },
         unsupported},
        {"ReadPublicKey", [&] { return card.ReadPublicKey(&length, nullptr, buffer, nullptr, nullptr); },
         unimplemented},
        {"ComputeSignature",
         [&] { return card.ComputeSignature(path, 1, 1, 1, 0, buffer, 16, buffer, &length); }, unimplemented},
        {"PublicKeyTransform",
         [&] { return card.PublicKeyTransform(0, 0, 0, 0, 0, buffer, 16, buffer, &length); }, unimplemented},
        {"VerifyByTransform",
         [&] { return card.VerifyByTransform(0, 0, 0, 0, 0, buffer, 16, buffer, 16); }, unimplemented},
        {"Decipher", [&] { return card.Decipher(path, 1, 1, 1, buffer, 16, buffer, &length); }, unimplemented},
        {"ReservedCryptoOperation", [&] { return card.ReservedCryptoOperation(); }, unimplemented},
        {"DecipherWithKeyReference",
         [&] { return card.DecipherWithKeyReference(path, 1, 1, buffer, 16, buffer, &length); }, unimplemented},
        {"WriteDhParameters", [&] { return card.WriteDhParameters(SCByteBuffer(), SCByteBuffer(), SCByteBuffer(), 1, 0); },
         unimplemented},
        {"ReadDhParameters",
         [&] {
             // Real buffers are passed so that the refusal cannot come from missing destinations.
             SCByteBuffer a, b, c;
             return card.ReadDhParameters(&a, &b, &c, 1, nullptr);
         },
         unimplemented},
        {"ImportDhPublicKey", [&] { return card.ImportDhPublicKey(SCByteBuffer(), 1, 1); }, unimplemented},
        {"ReadDhPublicKey",
         [&] {
             SCByteBuffer a;
             return card.ReadDhPublicKey(&a, 1, nullptr);
         },
         unimplemented},
        {"ActivateCard", [&] { return card.ActivateCard(); }, unsupported},
        {"WriteCardId", [&] { return card.WriteCardId(buffer, 16); }, unsupported},
        {"GetCardData", [&] { return card.GetCardData(buffer, 16); }, unsupported},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.result);
    }
}

TEST(CardSecureChannel, OpenKeepsTheContextAndCloseDeletesIt)
{
    SCCard card;
    ASSERT_TRUE(card.OpenSecureChannel(SC_SM_MODE_ISO, 1));
    SCSmCtx *ctx = card.GetSmCtx();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->GetMode(), SC_SM_MODE_ISO);
    // Opening again with the same arguments succeeds and keeps the context, so a pointer got
    // earlier stays valid until the channel is closed.
    EXPECT_TRUE(card.OpenSecureChannel(SC_SM_MODE_ISO, 1));
    EXPECT_EQ(card.GetSmCtx(), ctx);
    card.CloseSecureChannel();
    EXPECT_EQ(card.GetSmCtx(), nullptr);
}

TEST(CardPinCreation, DefaultRecord)
{
    // In this record -1 leaves a limit to the card. The PIN and its unblocking code start out
    // alike except for the flags, 0 and 1.
    const SCPinCreation record = scDefaultPinCreation();
    for (const SCPinLimits *limits : {&record.pin, &record.unblock}) {
        EXPECT_EQ(limits->maxTries, -1);
        EXPECT_EQ(limits->minLength, -1);
        EXPECT_EQ(limits->maxLength, -1);
        EXPECT_EQ(limits->unblockCounter, -1);
        EXPECT_EQ(limits->padByte, -1);
    }
    EXPECT_EQ(record.pin.flags, 0u);
    EXPECT_EQ(record.unblock.flags, 1u);
    EXPECT_EQ(record.unblockReference, SC_PIN_CARD_DEFAULT);
    EXPECT_EQ(record.unblockValue, nullptr);
    EXPECT_EQ(record.unblockValueLength, 0u);
    for (const SCPinLabel *label : {&record.reserved1, &record.reserved2}) {
        EXPECT_EQ(label->label, nullptr);
        EXPECT_EQ(label->labelLength, -1);
    }
    for (std::int32_t reference : record.accessReferences)
        EXPECT_EQ(reference, SC_PIN_CARD_DEFAULT);
}

TEST_F(CardCommands, DataObjects)
{
    // The data object 5F20 is addressed through P1 and P2 and holds 5 bytes. Other commands
    // succeed without data.
    play([](const std::string &command) {
        if (command == "00ca5f2000")
            return withSw(pattern(5), 0x9000);
        return withSw({}, 0x9000);
    });
    Bytes buffer(8);
    std::uint32_t length = 8;
    ASSERT_EQ(card().GetDataObject(0x5F20, buffer.data(), &length), SC_OK);
    EXPECT_EQ(length, 5u);
    // Too little room still reports the full size, so the caller can repeat the call with a buffer
    // of 5.
    length = 2;
    EXPECT_EQ(card().GetDataObject(0x5F20, buffer.data(), &length), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 5u);
    // The size query with a null buffer, as for records.
    length = 0;
    EXPECT_EQ(card().GetDataObject(0x5F20, nullptr, &length), SC_OK);
    EXPECT_EQ(length, 5u);
    // The tag has to fit into P1 and P2, so 0xFFFF is the highest; both directions refuse more
    // before sending.
    EXPECT_EQ(card().GetDataObject(0x10000, buffer.data(), &length), SC_E_BAD_PARAMS);
    const Bytes value = fromHex("0102");
    EXPECT_EQ(card().PutDataObject(0x0101, value.data(), 2), SC_OK);
    EXPECT_EQ(card().PutDataObject(0x10000, value.data(), 2), SC_E_BAD_PARAMS);
    EXPECT_EQ(card().UpdateRecord(2, value.data(), 2), SC_OK);
    EXPECT_EQ(card().AppendRecord(value.data(), 2), SC_OK);
    // Counted from the end: APPEND RECORD has P1 and P2 at 0, UPDATE RECORD names record 2 with P2
    // 04, and PUT DATA before it carries tag 0101. The refused tag left no command in between.
    EXPECT_EQ(sent().back(), "00e20000020102");
    EXPECT_EQ(sent()[sent().size() - 2], "00dc0204020102");
    EXPECT_EQ(sent()[sent().size() - 3], "00da0101020102");
}

TEST_F(CardCommands, FileLifeCycleCommands)
{
    // Refuses DELETE FILE with P1 00 and accepts it with another P1, which brings out the second
    // attempt of both delete calls.
    play([](const std::string &command) {
        return withSw({}, command.substr(4, 2) == "00" && command.rfind("00e4", 0) == 0 ? 0x6B00 : 0x9000);
    });
    EXPECT_EQ(card().DeleteFile(0x4401), SC_OK);
    EXPECT_EQ(card().DeleteChildFile(0xFFFF), SC_OK);
    // DeleteFile repeats the command with P1 01, DeleteChildFile with P1 02. For FFFF no file id
    // is sent, which leaves a command without data.
    EXPECT_EQ(sent(), (std::vector<std::string>{"00e40000024401", "00e40100024401", "00e4000000", "00e4020000"}));
    answerAll(0x6700);
    // A rejected length is reported as an unsupported way of deleting.
    EXPECT_EQ(card().DeleteChildFile(0x4401), SC_E_UNSUPPORTED_FEATURE);
    answerAll(0x9000);
    const Bytes fcp = fromHex("62038302abcd");
    EXPECT_EQ(card().CreateFile(fcp.data(), static_cast<std::uint16_t>(fcp.size())), SC_OK);
    EXPECT_EQ(card().ActivateFile(), SC_OK);
    EXPECT_EQ(card().DeactivateFile(), SC_OK);
    EXPECT_EQ(sent(), (std::vector<std::string>{"00e0000006" + toHex(fcp), "0044000000", "0004000000"}));
}

// Long data goes in chained commands of 255 bytes inside one transaction.
TEST_F(CardCommands, ManageSecurityEnvironmentChains)
{
    answerAll(0x9000);
    const Bytes data = pattern(300);
    // 300 bytes make 255 and 45 (0x2D). The class octet 10 on the first command says that more
    // follows, and 00 marks the last; INS, P1 and P2 are the same in both.
    ASSERT_EQ(card().ManageSecurityEnvironment(0x41, 0xB6, data.data(), 300), SC_OK);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0], "102241b6ff" + toHex(Bytes(data.begin(), data.begin() + 255)));
    EXPECT_EQ(sent()[1], "002241b62d" + toHex(Bytes(data.begin() + 255, data.end())));
    answerAll(0x6A80);
    EXPECT_EQ(card().ManageSecurityEnvironment(0x41, 0xB6, data.data(), 300), scStatusFromSw(0x6A80));
    // An error on the first part ends the chain, so the second part is not sent.
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(CardCommands, InformationAndSensitivity)
{
    answerAll(0x9000);
    SCCardInfo info;
    // Filled with AB so that the values checked below must have been written by the call.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(card().GetCardInfo(&info), SC_OK);
    EXPECT_EQ(info.cardType, 0u);
    EXPECT_EQ(info.variant, -1);
    EXPECT_EQ(info.maxPinLength, 0);
    int variant = 0;
    EXPECT_EQ(card().GetCardType(&variant), 0);
    EXPECT_EQ(variant, -1);
    int largest = 0, preferred = 0;
    EXPECT_EQ(card().GetChallengeLengths(&largest, &preferred), SC_OK);
    EXPECT_EQ(largest, 16);
    // This is the block size in which GetRandom fetches its challenges.
    EXPECT_EQ(preferred, 8);

    struct Case {
        const char *header;
        bool sensitive;
    };
    // Class and instruction decide together: VERIFY in class 00 and RESET RETRY COUNTER in class
    // 0C, with secure messaging, are sensitive, while instruction 20 in class 80 is not. A header
    // of one octet has no instruction to look at and must not be read past its end.
    for (const Case &c : {Case{"00200081", true}, Case{"0c2c0001", true}, Case{"80200081", false},
                          Case{"00280000", false}, Case{"00", false}}) {
        const Bytes h = fromHex(c.header);
        EXPECT_EQ(card().IsSensitiveCommand(h.data(), h.size()), c.sensitive) << c.header;
    }
}

TEST_F(CardCommands, AccessConditionsFromThePathHeader)
{
    // The header sent back names file 4401 (tag 83) and has an entry under tag 86.
    play([](const std::string &) { return fromHex("62088302440186020000" "9000"); });
    const std::uint16_t path[] = {0x3F00, 0x4401};
    SCAccessCondition requests[2] = {SCAccessCondition(SC_AC_OP_READ), SCAccessCondition(SC_AC_OP_UPDATE)};
    // Left over from an earlier use; the call has to clear it before it fills in the conditions.
    requests[0].Add(0x1234);

    const std::uint16_t relative[] = {0x5015};
    // The path has to start at the master file; a relative one is refused.
    EXPECT_EQ(card().GetAccessConditions(relative, 1, requests, 2, nullptr, 0, false, nullptr), SC_E_BAD_USAGE);

    // A header of the path given for the wrong file.
    std::unique_ptr<SCFileHeader> wrong(SCFileHeader::Create(false));
    wrong->SetFileId(0x4402);
    SCFileHeader *given[2] = {wrong.get(), nullptr};
    // The header is for 4402, but the path ends in 4401. Using it would return the conditions of
    // another file, and the empty log shows that the mismatch is found without the card.
    EXPECT_EQ(card().GetAccessConditions(path, 2, requests, 2, given, 2, false, nullptr), SC_E_MISMATCHED_HEADER);
    EXPECT_TRUE(sent().empty());

    // Selected by path and handed over in the first slot.
    SCFileHeader *slots[2] = {nullptr, nullptr};
    const ScStatus rv = card().GetAccessConditions(path, 2, requests, 2, slots, 2, true, nullptr);
    // Selected from the master file with P2 00 and Le 00, so that the header comes back.
    EXPECT_EQ(sent(), std::vector<std::string>{"00a40800024401" "00"});
    ASSERT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[0]->GetFileId(), 0x4401);
    SCAccessCondition direct(SC_AC_OP_READ);
    // The expected value is taken from the header itself, so the test checks that the call passes
    // on the header's answer, not what that answer is.
    EXPECT_EQ(rv, slots[0]->GetAccessCondition(&direct, nullptr));
    EXPECT_FALSE(requests[0].Contains(0x1234));
    EXPECT_EQ(requests[0].GetCount(), direct.GetCount());
    // Given back, it is used without a selection.
    EXPECT_EQ(card().GetAccessConditions(path, 2, requests, 1, slots, 2, true, nullptr), rv);
    // Still the one selection from before: a matching header in the first slot saves the command.
    EXPECT_EQ(sent().size(), 1u);
    // The header left in the slot belongs to the caller.
    ReleaseHeader(slots[0]);

    answerAll(0x9000);  // selected, but no header came back
    EXPECT_EQ(card().GetAccessConditions(path, 2, requests, 2, nullptr, 0, false, nullptr), SC_E_UNSUPPORTED_FEATURE);
}

class CardWithData : public SCCard {
public:
    // Returns the number of bytes copied, or an error when the whole data does not fit; nothing is
    // cut short.
    ScStatus GetCardData(std::uint8_t *buffer, std::uint32_t length) override
    {
        if (data.size() > length)
            return SC_E_INSUFFICIENT_BUFFER;
        std::memcpy(buffer, data.data(), data.size());
        return static_cast<ScStatus>(data.size());
    }
    Bytes data;
};

TEST(CardSerialNumber, FromTheCardData)
{
    CardWithData card;
    // The base card has no card data, and its refusal comes through even with a null buffer.
    EXPECT_EQ(SCCard().GetSerialNumber(nullptr, 0), SC_E_UNSUPPORTED_FEATURE);
    struct Case {
        const char *data;
        std::uint32_t capacity;
        ScStatus result;
        const char *serial;
    };
    // The high half of a header octet is the tag and the low half the length. 51 aa 64 11223344
    // holds tag 5 with one octet and tag 6 with four, and tag 6 wins. In 52 c0c1 41 99 there is no
    // tag 6, so the two octets of tag 5 are the serial number. 6f promises 15 octets where none
    // follow, so it counts as no serial number and the data's length is returned.
    const Case cases[] = {
        {"51aa6411223344", 8, 4, "11223344"},   // tag 6
        {"52c0c14199", 8, 2, "c0c1"},            // tag 5 only
        {"51aa6411223344", 3, SC_E_INSUFFICIENT_BUFFER, ""},
        {"11aa22bbcc", 8, 5, ""},                // neither: the data's length
        {"11aa22bbcc", 4, SC_E_INSUFFICIENT_BUFFER, ""},
        {"6f", 8, 1, ""},                        // a header promising more than there is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        card.data = fromHex(c.data);
        Bytes buffer(c.capacity, 0xEE);
        const ScStatus rv = card.GetSerialNumber(buffer.data(), c.capacity);
        EXPECT_EQ(rv, c.result);
        // An empty text marks rows in which the result alone is checked.
        if (*c.serial != 0) {
            buffer.resize(static_cast<std::size_t>(rv));
            EXPECT_EQ(toHex(buffer), c.serial);
        }
    }
}

// A non-empty directory: its listed children go first, then the directory.
class TreeCard : public SCCard {
public:
    ScStatus DeleteFile(std::uint16_t fileId) override
    {
        deleted.push_back(fileId);
        // The first attempt reports a directory that is not empty without sending anything; later
        // ones go to the card.
        return deleted.size() == 1 ? SC_E_DIR_NOT_EMPTY : SCCard::DeleteFile(fileId);
    }
    std::vector<std::uint16_t> deleted;
};

// The first deletion fails, which sets off the walk through the given children.
TEST(CardDirectoryTree, ChildrenThenDirectory)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return withSw({}, 0x9000); });
    cardtest::ModelReader reader(&model);
    ASSERT_EQ(reader.Init(0), SC_OK);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    TreeCard card;
    card.AttachReader(&reader, false);
    const std::uint16_t children[] = {0x4401, 0x4402};
    EXPECT_EQ(card.DeleteDirectoryTree(0x5015, nullptr, children, 2), SC_OK);
    std::vector<std::string> sent;
    for (const Bytes &c : model.commands)
        sent.push_back(toHex(c));
    // The directory is entered, both children are deleted, then the parent is selected, since the
    // directory is deleted from there. The first attempt is missing because the override answered
    // it.
    EXPECT_EQ(sent, (std::vector<std::string>{"00a4000c025015", "00e40000024401", "00e40000024402", "00a4030c00",
                                              "00e40000025015"}));
    // The directory twice and no child: the children are deleted without passing through the
    // overridden DeleteFile.
    EXPECT_EQ(card.deleted, (std::vector<std::uint16_t>{0x5015, 0x5015}));
    // Ends the link between the two local objects before either is destroyed.
    card.DetachReader();
}

}  // namespace
