/*
 * Runs the QVX driver against a card model and checks both ends: the status and data the caller
 * gets and the exact commands the card sees. The model logs each command and can be given answers
 * of the test's own, which lets a test play a refusing or broken card. The fixture connects
 * through the card factory and then marks the log, so that commands sent during recognition are
 * left out of what a test compares. The driver keeps a directory of files in memory, filled by
 * listing and by creating files, and selection answers from it; this is why many tests demand that
 * nothing was sent.
 */
#include "libsmartcard/sc_card_qvx.h"
#include "libsmartcard/sc_filehdr_qvx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/qvx_card.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using cardtest::Connection;
using cardtest::Drivers;
using cardtest::TraceCapture;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::QvxCard;
using orvalis::test::toHex;

namespace {

// Steps of 7 repeat only after 256 bytes, so shifted or lost data is noticed. pattern(600, 3)
// starts with 03 0a 11.
Bytes pattern(std::size_t n, std::uint8_t first = 0)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(first + i * 7);
    return b;
}

// The QVX model with answers of the test's own in front of it.
class OverriddenQvx : public QvxCard {
public:
    using QvxCard::QvxCard;
    // Gets the command as lower-case hex. An unset function or an empty optional leaves the
    // command to the model.
    std::function<std::optional<Bytes>(const std::string &)> answer;
    // Every command in order, including those answered by the test itself.
    std::vector<std::string> seen;
    // Has to be set before connect(), since it decides how the reader talks to the card.
    unsigned long protocol = SCSIM_PROTOCOL_T0;

    unsigned long Protocols() const override { return protocol; }

    // Logs first and picks the answer afterwards. An answer of the test's own bypasses the model
    // entirely, so a file "created" that way does not exist in it.
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        seen.push_back(toHex(apdu, length));
        if (answer)
            if (std::optional<Bytes> own = answer(seen.back()))
                return *own;
        return QvxCard::Transmit(apdu, length);
    }
};

// Holds one model and the connection to it. A test prepares the model, calls connect(), acts on
// card and compares sent(), with mark() called again wherever a new stretch of commands begins.
class QvxDriver : public ::testing::Test {
protected:
    // May be called again in one test: the new connection replaces the old one, and card then
    // points to the new driver. The cast checks that the factory chose the QVX driver.
    void connect()
    {
        connection = std::make_unique<Connection>(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory);
        card = dynamic_cast<SCCard_QVX *>(connection->card);
        ASSERT_NE(card, nullptr);
        // Leaves out the commands of recognition, such as the one that sets the clock.
        mark();
    }
    // Commands from here on.
    void mark() { m_mark = model.seen.size(); }
    std::vector<std::string> sent() const
    {
        return std::vector<std::string>(model.seen.begin() + static_cast<std::ptrdiff_t>(m_mark), model.seen.end());
    }
    // Lists up to 16 files and cuts ids to the number returned. An error leaves ids empty.
    std::uint16_t listFiles(std::vector<std::uint16_t> &ids)
    {
        ids.assign(16, 0xFFFF);
        const ScStatus n = card->ListFiles(ids.data(), 16);
        ids.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return static_cast<std::uint16_t>(n);
    }

    // Declared before the connection, which refers to it, and therefore destroyed after it.
    OverriddenQvx model;
    std::unique_ptr<Connection> connection;
    // Belongs to the connection and is valid no longer than that.
    SCCard_QVX *card = nullptr;

private:
    // Index into model.seen at which sent() starts.
    std::size_t m_mark = 0;
};

// The card counts seconds from an epoch of its own, so the host's Unix time is shifted by that
// constant.
std::uint32_t cardClockNow()
{
    return static_cast<std::uint32_t>(std::time(nullptr)) - SC_QVX_CLOCK_EPOCH;
}

TEST(QvxRecognition, AtrTableAndClock)
{
    struct Case {
        const char *atr;
        bool qvx;
        // 3 where the ATR alone tells the state, -1 where the card has to be asked, and 0 for
        // cards that are not QVX, where it is not used.
        int lifeCycleWithoutCommand;
    };
    // The length has to match too: the first ATR with a byte added or removed is no QVX card. A
    // last byte of 01 instead of 00 is accepted, while 15 in place of 14 is not.
    const Case cases[] = {
        {"3b751100ff140204a500", true, 3},
        {"3b751100ff1402042d00", true, 3},
        // Byte 7 differs only in its masked bits; not 02, so the state is asked.
        {"3b751100ff140104a500", true, -1},
        {"3b751100ff140204a501", true, 3},
        {"3b751100ff140204a50000", false, 0},
        {"3b751100ff140204a5", false, 0},
        {"3b751100ff150204a500", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.atr);
        QvxCard model(fromHex(c.atr));
        // Differs from the 3 taken from the ATR, so the result tells whether the card was asked.
        model.setState(2);
        Connection connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory);
        ASSERT_NE(connection.card, nullptr);
        auto *qvx = dynamic_cast<SCCard_QVX *>(connection.card);
        ASSERT_EQ(qvx != nullptr, c.qvx);
        if (!c.qvx) {
            // An ATR that does not match falls back to the generic driver, and the card gets no
            // proprietary clock command.
            EXPECT_STREQ(connection.card->GetCardName(), "Generic Card");
            EXPECT_EQ(model.clockCount(), 0);
            continue;
        }
        EXPECT_STREQ(qvx->GetCardName(), "QVX 4.0");
        ASSERT_EQ(model.clockCount(), 1);
        EXPECT_EQ(toHex(model.clockTag()), "50434354");
        // Allows five seconds either way with one unsigned comparison: 5 behind gives 0 and 5
        // ahead gives 10, while 6 behind wraps to a huge number and fails.
        EXPECT_LE(model.clock() - cardClockNow() + 5, 10u);
        // Counts the commands over two calls. Where the card must be asked, the first call sends
        // one command and the second adds none, because the driver remembers the state.
        const std::size_t before = model.commands().size();
        EXPECT_EQ(qvx->GetLifeCycleState(), c.lifeCycleWithoutCommand == 3 ? 3 : 2);
        EXPECT_EQ(model.commands().size() - before, c.lifeCycleWithoutCommand == 3 ? 0u : 1u);
        EXPECT_EQ(qvx->GetLifeCycleState(), c.lifeCycleWithoutCommand == 3 ? 3 : 2);
        EXPECT_EQ(model.commands().size() - before, c.lifeCycleWithoutCommand == 3 ? 0u : 1u);
    }
}

TEST_F(QvxDriver, ClockAtRecognitionMayFailAndIsSetAgainOnReconnect)
{
    // Installed before connect(), because the clock is set during recognition. The refusal must
    // not cost the card its driver.
    model.answer = [](const std::string &command) -> std::optional<Bytes> {
        if (command.rfind("a040", 0) == 0)
            return fromHex("6d00");
        return std::nullopt;
    };
    connect();
    EXPECT_EQ(model.clockCount(), 0);
    model.answer = nullptr;
    // A reset makes the driver set the clock again, now with the model answering, so the count
    // goes from 0 to 1.
    ASSERT_EQ(connection->reader.Reconnect(SC_CONNECT_RESET_CARD), SC_OK);
    EXPECT_EQ(model.clockCount(), 1);

    // 2000-01-01 00:00:00 UTC with the usual tag, and a tag of the caller's.
    mark();
    // The difference is 31536000 seconds, or 01e13380 in hex, which is 365 days.
    const std::uint32_t y2k = 946684800u - SC_QVX_CLOCK_EPOCH;
    EXPECT_EQ(card->SetCardClock(&y2k), SC_OK);
    const std::uint8_t tag[4] = {'T', 'E', 'S', 'T'};
    EXPECT_EQ(card->SetCardClock(&y2k, tag), SC_OK);
    // Eight data bytes: the time in four bytes, high byte first, then the four bytes of the tag.
    EXPECT_EQ(sent(), (std::vector<std::string>{"a04000000801e1338050434354", "a04000000801e1338054455354"}));
}

TEST_F(QvxDriver, CardInformation)
{
    connect();
    SCCardInfo info;
    ASSERT_EQ(card->GetCardInfo(&info), SC_OK);
    // Read as raw bytes, so the test also pins the layout of the structure and not just the values
    // of its fields.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&info);
    EXPECT_EQ(toHex(bytes, 12), "080800ff0010000001300200");
    EXPECT_EQ(toHex(bytes + 12, 48), std::string(96, '0'));
    EXPECT_EQ(info.reserved2, 1u);
    EXPECT_EQ(info.cardType, SC_CARD_TYPE_QVX);
    EXPECT_EQ(info.variant, -1);
    // Starts at 0, so the -1 below shows that the call wrote it.
    int variant = 0;
    EXPECT_EQ(card->GetCardType(&variant), 5);
    EXPECT_EQ(variant, -1);
    EXPECT_EQ(card->GetOsVersion(), 0x04000000);
    // Compared as unsigned because the top bit of the value is set.
    EXPECT_EQ(static_cast<std::uint32_t>(card->GetChipVersion()), 0x8916160Au);
    // All of this comes from the driver itself; the card is not asked.
    EXPECT_TRUE(sent().empty());
}

TEST_F(QvxDriver, ListingFillsTheDirectory)
{
    model.addFile(1, 0x00, pattern(10));
    model.addFile(7, 0x04, pattern(300));
    // This file is fetched but left out of the result: the listing below reads three entries and
    // reports two.
    model.addFile(9, 0xFF, {});
    connect();
    std::vector<std::uint16_t> ids;
    EXPECT_EQ(listFiles(ids), 2);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{1, 7}));
    // One command starts the listing, then one GET RESPONSE of four bytes fetches each entry.
    EXPECT_EQ(sent(), (std::vector<std::string>{"a010000000", "00c0000004", "00c0000004", "00c0000004"}));
    // A short array limits the count to what it holds, whereas a null one gives the full number of
    // files.
    std::uint16_t one = 0;
    EXPECT_EQ(card->ListFiles(&one, 1), 1);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(card->ListFiles(nullptr, 0), 2);

    // Selection answers from the directory and sends nothing.
    mark();
    // File 8 does not exist, yet its selection succeeds with size 0, so a caller cannot take SC_OK
    // as proof that a file is there. 255 is refused.
    for (const auto &[number, size] : {std::pair{7, 300}, std::pair{8, 0}}) {
        SCFileHeader *header = nullptr;
        ASSERT_EQ(card->SelectFileById(static_cast<std::uint16_t>(number), &header), SC_OK);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetFileId(), number);
        EXPECT_EQ(header->GetFileSize(), size);
        EXPECT_EQ(header->GetLifeCycle(), SC_LIFE_CYCLE_CREATION);
        header->Release();
    }
    EXPECT_EQ(card->SelectFileById(255, nullptr), SC_E_FILE_NOT_FOUND);
    EXPECT_TRUE(sent().empty());
}

TEST_F(QvxDriver, ListingAnswersOfABrokenCard)
{
    model.addFile(3, 0x00, pattern(4));
    connect();
    std::vector<std::uint16_t> ids;
    ASSERT_EQ(listFiles(ids), 1);

    // A card that announces entries without end.
    int fetched = 0;
    // Every entry comes with 6104, which promises another one, so only a limit in the driver can
    // end the loop. It gives up after 256 entries.
    model.answer = [&fetched](const std::string &command) -> std::optional<Bytes> {
        if (command == "a010000000")
            return fromHex("6104");
        if (command == "00c0000004") {
            ++fetched;
            return fromHex("050000106104");
        }
        return std::nullopt;
    };
    EXPECT_EQ(card->ListFiles(ids.data(), 1), SC_E_INVALID_DATA_FORMAT);
    EXPECT_EQ(fetched, 256);
    // The directory of the last good listing stays.
    SCFileHeader *header = nullptr;
    // File 3 with its 4 bytes is still known: the entries of the failed listing did not replace
    // the directory.
    ASSERT_EQ(card->SelectFileById(3, &header), SC_OK);
    EXPECT_EQ(header->GetFileSize(), 4);
    header->Release();

    // entryAnswer is used only if the first answer announces an entry. A result of 0 is a
    // successful listing without files, not an error.
    struct Case {
        const char *listAnswer;
        const char *entryAnswer;
        ScStatus result;
    };
    const Case cases[] = {
        {"6b0e", "", SC_E_ACCESS_DENIED},
        {"6b0f", "", SC_E_ACCESS_DENIED},
        {"6a82", "", SC_E_FILE_NOT_FOUND},
        {"9000", "", 0},
        // A short or long entry ends the listing.
        {"6104", "0500006104", 0},
        {"6104", "05000010aa9000", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listAnswer + std::string(" ") + c.entryAnswer);
        model.answer = [&c](const std::string &command) -> std::optional<Bytes> {
            if (command == "a010000000")
                return fromHex(c.listAnswer);
            if (command == "00c0000004")
                return fromHex(c.entryAnswer);
            return std::nullopt;
        };
        EXPECT_EQ(card->ListFiles(ids.data(), 1), c.result);
    }
}

// 6Cxx makes the data go again from its start in chunks of that size; the
// read comes back by 61xx and GET RESPONSE.
TEST_F(QvxDriver, CreateInChunksAndReadBack)
{
    connect();
    // Number and access byte go in front of the content, so 602 bytes are sent, 025a in P1 P2.
    const Bytes content = pattern(600, 3);
    ASSERT_EQ(card->CreateBinaryFileWithData(content.data(), 600, 5, 0, 0x21, nullptr, nullptr), SC_OK);
    ASSERT_TRUE(model.hasFile(5));
    EXPECT_EQ(model.fileContent(5), content);
    EXPECT_EQ(model.fileAccess(5), 0x04);
    const std::vector<std::string> writes = sent();
    // One attempt with 255 bytes, then 602 bytes in chunks of 64 (40 in hex): nine full ones make
    // 576, and the last holds 26, or 1a. Together that is 11 commands.
    ASSERT_EQ(writes.size(), 11u);
    EXPECT_EQ(writes[0].substr(0, 10), "a078025aff");
    for (std::size_t i = 1; i < 10; ++i)
        EXPECT_EQ(writes[i].substr(0, 10), "a078025a40") << i;
    EXPECT_EQ(writes[10].substr(0, 10), "a078025a1a");
    // The first chunk begins with the file number 05, the access byte 04 and the first content
    // byte 03, so nothing from the refused attempt was counted as written.
    EXPECT_EQ(writes[1].substr(10, 6), "050403");

    mark();
    Bytes buffer(1000);
    ASSERT_EQ(card->ReadFileById(5, buffer.data(), 1000, nullptr), 600);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 600), content);
    // 255 and 255 and 90 (5a) bytes make 600. The buffer of 1000 does not lead to a further
    // request.
    EXPECT_EQ(sent(), (std::vector<std::string>{"a07a0500ff", "00c00000ff", "00c000005a"}));

    // A short buffer holds the file's first bytes.
    Bytes small(100);
    EXPECT_EQ(card->ReadFileById(5, small.data(), 100, nullptr), 100);
    EXPECT_EQ(small, Bytes(content.begin(), content.begin() + 100));

    Bytes part(100);
    // The range starts before byte 255 and ends after it, so it crosses the border between two
    // answers.
    EXPECT_EQ(card->ReadBinaryById(5, 250, part.data(), 100, nullptr), 100);
    EXPECT_EQ(part, Bytes(content.begin() + 250, content.begin() + 350));
    // Uses the file read before as the current one. Ten bytes remain from 590 on, so the count is
    // cut to 10, while an offset of 700 is an error.
    EXPECT_EQ(card->ReadBinary(590, part.data(), 100), 10);
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 10), Bytes(content.begin() + 590, content.end()));
    EXPECT_EQ(card->ReadBinary(700, part.data(), 10), SC_E_INVALID_FILE_OFFSET);

    // The file is in the directory with its size.
    SCFileHeader *header = nullptr;
    // Creating the file was enough to enter it; no listing has been made in this test.
    ASSERT_EQ(card->SelectFileById(5, &header), SC_OK);
    EXPECT_EQ(header->GetFileSize(), 600);
    header->Release();
}

TEST_F(QvxDriver, AccessByteFromTheTemplate)
{
    connect();
    // Template 0 gives 0F, and the others here clear some of these four bits: 0x10 clears 02 and
    // gives 0D, 0x2010 clears 02 and 04 and gives 09.
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {
        {0x21, 0x04}, {0x10, 0x0D}, {0x00, 0x0F}, {0x2003, 0x00}, {0x1000, 0x0E}, {0x2010, 0x09},
    };
    const Bytes data{1, 2, 3};
    // Counts up so that each case creates a new file and does not overwrite one.
    std::uint8_t number = 10;
    for (const auto &[accessTemplate, access] : cases) {
        SCOPED_TRACE(accessTemplate);
        EXPECT_EQ(qvxAccessByte(accessTemplate), access);
        ASSERT_EQ(card->CreateBinaryFileWithData(data.data(), 3, number, 0, accessTemplate, nullptr, nullptr), SC_OK);
        EXPECT_EQ(model.fileAccess(number), access);
        ++number;
    }
    mark();
    // The number has to fit one byte. The status is the one a card's answer 6A80 would give,
    // although no command is sent.
    EXPECT_EQ(card->CreateBinaryFileWithData(data.data(), 3, 256, 0, 0x21, nullptr, nullptr),
              static_cast<ScStatus>(0xE0016A80u));
    // Number, access byte and content must fit the 16-bit length in P1 P2.
    const Bytes large(0xFFFE);
    // 0xFFFE bytes and the two in front make 0x10000, one more than the length field can hold.
    EXPECT_EQ(card->CreateBinaryFileWithData(large.data(), 0xFFFE, 1, 0, 0x21, nullptr, nullptr), SC_E_TOO_MUCH_DATA);
    EXPECT_TRUE(sent().empty());
}

TEST_F(QvxDriver, CreateAnswers)
{
    connect();
    struct Case {
        const char *answer;
        ScStatus result;
    };
    // Known status words become errors of the library; others are passed on in the low 16 bits of
    // the status, so 6A80 gives E0016A80.
    const Case cases[] = {
        {"6985", SC_E_WRITE_PROTECTED},       {"6b0e", SC_E_ACCESS_DENIED},
        {"6b0f", SC_E_ACCESS_DENIED},         {"6b13", SC_E_ACCESS_DENIED},
        {"6b12", SC_E_QVX_CREATE_REFUSED},    {"6b14", SC_E_NO_SPACE_ON_CARD},
        {"6a80", static_cast<ScStatus>(0xE0016A80u)},
        // A card that still asks for data after the last chunk, and 6C00.
        {"6c02", static_cast<ScStatus>(0xE0016C02u)}, {"6c00", static_cast<ScStatus>(0xE0016C00u)},
    };
    // The raw form that CreateFile takes: number 4, access byte 00, then two bytes of content.
    const Bytes file{0x04, 0x00, 0xAA, 0xBB};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        model.answer = [&c](const std::string &command) -> std::optional<Bytes> {
            if (command.rfind("a078", 0) == 0)
                return fromHex(c.answer);
            return std::nullopt;
        };
        mark();
        EXPECT_EQ(card->CreateFile(file.data(), 4), c.result);
        EXPECT_FALSE(model.hasFile(4));
        const std::string answer = c.answer;
        // 6C02 makes the driver send the four bytes whole and then as two chunks of two. When the
        // card asks yet again after the last chunk, the driver stops. 6C00 names no usable chunk
        // size, so there is no second attempt.
        EXPECT_EQ(sent().size(), answer == "6c02" ? 3u : 1u);
    }
    // Nothing was created, so nothing is in the directory.
    model.answer = nullptr;
    SCFileHeader *header = nullptr;
    // A number that is not in the directory can still be selected; the size 0 shows that no file
    // was entered.
    ASSERT_EQ(card->SelectFileById(4, &header), SC_OK);
    EXPECT_EQ(header->GetFileSize(), 0);
    header->Release();
}

TEST_F(QvxDriver, ReadAnswers)
{
    model.addFile(2, 0x00, pattern(40));
    model.addFile(3, 0x03, pattern(4));
    connect();
    Bytes buffer(64);
    // File 3 exists but its access byte forbids reading, while file 4 is absent; the two get
    // different errors.
    EXPECT_EQ(card->ReadFileById(3, buffer.data(), 64, nullptr), SC_E_ACCESS_DENIED);
    EXPECT_EQ(card->ReadFileById(4, buffer.data(), 64, nullptr), SC_E_FILE_NOT_FOUND);
    mark();
    // Numbers above 255 do not fit the command's one-byte file number and are refused before
    // anything is sent.
    EXPECT_EQ(card->ReadFileById(256, buffer.data(), 64, nullptr), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(card->SelectEfQuiet(300), SC_E_FILE_NOT_FOUND);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(card->SelectEfQuiet(2), SC_OK);
    // This selection asks the card, by a read of zero bytes, and so notices a missing file, unlike
    // SelectFileById.
    EXPECT_EQ(sent(), (std::vector<std::string>{"a07a020000"}));
    EXPECT_EQ(card->SelectEfQuiet(4), SC_E_FILE_NOT_FOUND);
    // The file read last is the current one.
    EXPECT_EQ(card->ReadWholeFile(buffer.data(), 64), 40);
}

// The driver's own continuation, as over T=1 where the reader leaves 61xx to it.
TEST_F(QvxDriver, ReadAnswersOfABrokenCard)
{
    model.protocol = SCSIM_PROTOCOL_T1;
    model.addFile(2, 0x00, pattern(40));
    connect();
    // getResponses is how often the driver may ask for more in the case, which also proves that it
    // does not loop.
    struct Case {
        const char *name;
        const char *firstAnswer;
        const char *nextAnswer;
        ScStatus result;
        std::size_t getResponses;
    };
    // The reads below ask for 12 bytes. In the first case a second 6105 without data means no
    // progress and ends the read. A refused continuation discards the two bytes already received.
    // 13 bytes at once are an error, but in the last case, where the buffer is full after the
    // first answer, the two further bytes are dropped and 12 are returned.
    const Case cases[] = {
        {"more offered, nothing sent", "6105", "6105", SC_E_INVALID_DATA_FORMAT, 1},
        {"continuation refused", "01026110", "6b10", SC_E_ACCESS_DENIED, 1},
        {"file gone", "01026110", "6b15", SC_E_FILE_NOT_FOUND, 1},
        {"other word", "01026110", "6a81", static_cast<ScStatus>(0xE0016A81u), 1},
        {"more than asked for", "0102030405060708090a0b0c0d9000", "", SC_E_INVALID_DATA_FORMAT, 0},
        {"first data kept", "0102610a", "030405060708090a0b0c9000", 12, 1},
        {"6100 asks for the rest", "01026100", "030405060708090a0b0c9000", 12, 1},
        // A full buffer asks once more; past it, no more is asked for.
        {"buffer too short", "0102030405060708090a0b0c6110", "0d0e6110", 12, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case and captured by reference, so the lambda must not outlive the
        // loop body.
        std::size_t getResponses = 0;
        model.answer = [&c, &getResponses](const std::string &command) -> std::optional<Bytes> {
            if (command.rfind("a07a02", 0) == 0)
                return fromHex(c.firstAnswer);
            if (command.rfind("00c0", 0) == 0) {
                ++getResponses;
                return fromHex(c.nextAnswer);
            }
            return std::nullopt;
        };
        Bytes out(64);
        const ScStatus rv = card->ReadFileById(2, out.data(), 12, nullptr);
        EXPECT_EQ(rv, c.result);
        EXPECT_EQ(getResponses, c.getResponses);
        // Three cases end with 12 bytes, and their data must be the same whether it came in one
        // answer or was joined from 2 and 10.
        if (rv == 12) {
            EXPECT_EQ(toHex(out.data(), 12), "0102030405060708090a0b0c");
        }
    }
    // 6100 with nothing left to ask for asks for 256 bytes (Le 00); more
    // than the buffer takes still fills it.
    model.answer = [](const std::string &command) -> std::optional<Bytes> {
        if (command.rfind("a07a02", 0) == 0)
            return fromHex("01026100");
        if (command == "00c0000000")
            return fromHex("039000");
        return std::nullopt;
    };
    Bytes two(2);
    EXPECT_EQ(card->ReadFileById(2, two.data(), 2, nullptr), 2);
    EXPECT_EQ(toHex(two), "0102");
}

TEST_F(QvxDriver, DeleteAndUpdate)
{
    model.addFile(1, 0x00, pattern(8));
    // The access byte 0C makes the card refuse the deletion below.
    model.addFile(2, 0x0C, pattern(8));
    connect();
    std::vector<std::uint16_t> ids;
    ASSERT_EQ(listFiles(ids), 2);

    // Makes file 1 the current one, which is what 0xFFFF refers to in the next call.
    ASSERT_EQ(card->SelectEf(1, nullptr), SC_OK);
    EXPECT_EQ(card->DeleteChildFile(0xFFFF), SC_OK);
    EXPECT_FALSE(model.hasFile(1));
    EXPECT_EQ(card->DeleteChildFile(1), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(card->DeleteChildFile(2), SC_E_ACCESS_DENIED);
    mark();
    EXPECT_EQ(card->DeleteChildFile(256), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(card->DeleteChildFile(0xFFFF), SC_E_FILE_NOT_FOUND);  // the master file is current now
    // File 2 still exists, since its deletion was refused. DeleteFile nevertheless does not accept
    // its number, and no command goes out.
    EXPECT_EQ(card->DeleteFile(0x0002), SC_E_FILE_NOT_FOUND);
    EXPECT_TRUE(sent().empty());
    SCFileHeader *header = nullptr;
    ASSERT_EQ(card->SelectFileById(1, &header), SC_OK);
    EXPECT_EQ(header->GetFileSize(), 0);
    header->Release();

    // A file announced and then written whole, always with the access byte 04.
    ASSERT_EQ(card->CreateBinaryFile(16, 6, 0, 0x10, nullptr, nullptr), SC_OK);
    EXPECT_FALSE(model.hasFile(6));
    const Bytes data = pattern(16, 1);
    // The card takes a file only as a whole, so a write that starts at offset 5 is not supported.
    EXPECT_EQ(card->UpdateBinary(5, data.data(), 16), SC_E_UNSUPPORTED_FEATURE);
    ASSERT_EQ(card->UpdateBinary(0, data.data(), 16), SC_OK);
    EXPECT_EQ(model.fileContent(6), data);
    EXPECT_EQ(model.fileAccess(6), 0x04);
    // Written again (its write needs the PIN now): one entry in the
    // directory, with the new size.
    EXPECT_EQ(card->UpdateWholeFile(data.data(), 4), SC_E_ACCESS_DENIED);
    const std::uint8_t pin[] = "1234";
    ASSERT_EQ(card->VerifyPin(0, pin, -1), SC_OK);
    ASSERT_EQ(card->UpdateWholeFile(data.data(), 4), SC_OK);
    ASSERT_EQ(card->SelectFileById(6, &header), SC_OK);
    // The entry shows the new size of 4 instead of 16, so the directory follows a rewrite.
    EXPECT_EQ(header->GetFileSize(), 4);
    header->Release();
    Bytes back(16);
    EXPECT_EQ(card->ReadWholeFile(back.data(), 16), 4);

    // With the master file current there is no file to write or read as a whole.
    ASSERT_EQ(card->SelectMasterFile(nullptr), SC_OK);
    EXPECT_EQ(card->UpdateWholeFile(data.data(), 4), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(card->ReadWholeFile(back.data(), 16), SC_E_FILE_NOT_FOUND);
}

TEST_F(QvxDriver, SelectionByPath)
{
    model.addFile(5, 0x00, pattern(20));
    connect();
    std::vector<std::uint16_t> ids;
    ASSERT_EQ(listFiles(ids), 1);
    // The listing above has filled the directory; from here on every path is resolved without the
    // card.
    mark();

    struct Case {
        std::vector<std::uint16_t> path;
        ScStatus result;
        int fileId;  // of the header, -1 none
        int size;
    };
    // An empty path is the master file, and a leading 3F00 may be left out. Below the master file
    // there are only files, so a path that goes through a file, or names 3F00 twice, finds
    // nothing.
    const Case cases[] = {
        {{}, SC_OK, 0x3F00, 256},
        {{0x3F00}, SC_OK, 0x3F00, 256},
        {{5}, SC_OK, 5, 20},
        {{0x3F00, 5}, SC_OK, 5, 20},
        {{0x3F00, 5, 6}, SC_E_FILE_NOT_FOUND, -1, 0},
        {{1, 5}, SC_E_FILE_NOT_FOUND, -1, 0},
        {{0x3F00, 0x3F00}, SC_E_FILE_NOT_FOUND, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        // Starts as a non-null pointer that is not a header and is not dereferenced, so a null
        // afterwards shows that the failing call cleared it.
        SCFileHeader *header = reinterpret_cast<SCFileHeader *>(&ids);
        EXPECT_EQ(card->SelectFileByPath(c.path.data(), static_cast<int>(c.path.size()), &header), c.result);
        if (c.fileId < 0) {
            EXPECT_EQ(header, nullptr);
            continue;
        }
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetFileId(), c.fileId);
        EXPECT_EQ(header->GetFileSize(), c.size);
        header->Release();
    }
    const std::uint16_t mf = 0x3F00;
    EXPECT_EQ(card->SelectDirectoryByPath(&mf, 1, nullptr), SC_OK);
    EXPECT_EQ(card->SelectDirectoryById(0x3F00, nullptr), SC_OK);
    // File 5 exists but is no directory. 3F00 is the one directory accepted here.
    EXPECT_EQ(card->SelectDirectoryById(5, nullptr), SC_E_FILE_NOT_FOUND);
    const std::uint16_t deep[2] = {0x3F00, 0x5000};
    EXPECT_EQ(card->SelectDirectoryByPath(deep, 2, nullptr), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(card->SelectFileInDirectory(deep, 2, 5, nullptr), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(card->SelectFileInDirectory(&mf, 1, 5, nullptr), SC_OK);
    EXPECT_EQ(card->SelectParent(nullptr), SC_OK);
    EXPECT_TRUE(sent().empty());

    // The master file's header is also the card's cached one.
    SCFileHeader *header = nullptr;
    ASSERT_EQ(card->SelectMasterFile(&header), SC_OK);
    std::uint32_t length = 0;
    EXPECT_EQ(toHex(header->GetContent(&length), 4), "00ff0100");
    const SCFileHeader *cached = card->GetCachedMfHeader();
    ASSERT_NE(cached, nullptr);
    // The caller gets an object of its own, so releasing it leaves the cached header alone.
    EXPECT_NE(cached, header);
    EXPECT_EQ(cached->GetFileId(), 0x3F00);
    EXPECT_EQ(cached->GetFileSize(), 256);
    EXPECT_TRUE(cached->IsDirectory());
    header->Release();
}

TEST_F(QvxDriver, PinVerificationAndChange)
{
    model.setPin({'8', '6', '4', '2'}, 3);
    connect();
    const std::uint8_t wrong[] = "0000";
    // Costs one of the three tries, so the query that follows gives 2.
    EXPECT_EQ(card->VerifyPin(0x81, wrong, 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(card->VerifyPin(0x81, nullptr, 0), 2);
    const std::uint8_t pin[] = "8642";
    // References 01 and 81 reach the same PIN, and a correct one sets the counter back to 3.
    EXPECT_EQ(card->VerifyPin(0x01, pin, -1), SC_OK);
    EXPECT_EQ(card->VerifyPin(0x81, nullptr, 0), 3);

    // Cut to eight bytes.
    const std::uint8_t longPin[] = "97531086X";
    EXPECT_EQ(card->ChangePin(0x81, pin, 4, longPin, 9), SC_OK);
    EXPECT_EQ(model.pin(), Bytes({'9', '7', '5', '3', '1', '0', '8', '6'}));
    EXPECT_EQ(card->VerifyPin(0x81, longPin, 8), SC_OK);
    // The old PIN is wrong by now, and the refused change costs one try: 3 becomes 2.
    EXPECT_EQ(card->ChangePin(0x81, pin, 4, pin, 4), SC_E_VERIFY_FAILED);
    mark();
    // These are refused before any command, so they cost no try. Of the negative lengths, -1 marks
    // a terminated string, while -2 is an error.
    EXPECT_EQ(card->ChangePin(0x81, pin, 4, nullptr, 0), SC_E_BAD_PARAMS);
    EXPECT_EQ(card->VerifyPin(0x81, pin, -2), SC_E_BAD_PARAMS);
    EXPECT_TRUE(sent().empty());

    // Two wrong PINs use up the two tries left after the refused change above.
    for (int i = 0; i < 2; ++i)
        card->VerifyPin(0x81, wrong, 4);
    // Once blocked, even the correct PIN is refused, and the query reports the block in place of a
    // number.
    EXPECT_EQ(card->VerifyPin(0x81, longPin, 8), SC_E_PIN_BLOCKED);
    EXPECT_EQ(card->VerifyPin(0x81, nullptr, 0), SC_E_PIN_BLOCKED);
    EXPECT_EQ(card->ChangePin(0x81, longPin, 8, pin, 4), SC_E_PIN_BLOCKED);

    // A try counter of 0 is a blocked PIN.
    model.answer = [](const std::string &command) -> std::optional<Bytes> {
        // The query reads one byte, the try counter; here it is 00 with a status of success, so
        // the driver has to judge the value itself.
        return command == "a024000001" ? std::optional<Bytes>(fromHex("009000")) : std::nullopt;
    };
    EXPECT_EQ(card->VerifyPin(0x81, nullptr, 0), SC_E_PIN_BLOCKED);
}

// The PIN commands of class A0 are masked in the trace like the
// interindustry ones.
TEST_F(QvxDriver, PinsNeverReachTheTrace)
{
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    model.setPin({'8', '6', '4', '2', '7', '5'}, 3);
    connect();
    // Set on the connected card, so tracing begins with the PIN commands below.
    card->SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    const std::uint8_t pin[] = "864275";
    const std::uint8_t newPin[] = "19283746";
    ASSERT_EQ(card->VerifyPin(0x81, pin, -1), SC_OK);
    ASSERT_EQ(card->ChangePin(0x81, pin, -1, newPin, -1), SC_OK);
    ASSERT_EQ(card->VerifyPin(0x81, newPin, -1), SC_OK);
    // Ordinary file data has to stay readable, which shows that the masking is confined to the PIN
    // commands.
    const std::uint8_t plain[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(card->CreateBinaryFileWithData(plain, 4, 1, 0, 0x21, nullptr, nullptr), SC_OK);

    const std::string text = trace.text();
    EXPECT_NE(text.find("a0 74 00 00 08 XX XX XX XX XX XX XX XX"), std::string::npos) << text;
    // The 16 masked bytes, 10 in hex, are the old and the new PIN, each filled up to eight.
    EXPECT_NE(text.find("a0 58 00 00 10 XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX"), std::string::npos);
    // Length 0006 is four bytes of content and the two in front: number 01 and access byte 04.
    EXPECT_NE(text.find("a0 78 00 06 06 01 04 11 22 33 44"), std::string::npos);
    // ASCII digits as the trace would print them: 8642 of the old PIN, 1928 and 3746 of the new
    // one.
    for (const char *secret : {"38 36 34 32", "31 39 32 38", "33 37 34 36"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(QvxDriver, CardRecordIdentityAndErase)
{
    connect();
    const Bytes record = pattern(17);
    // The record must have exactly 17 bytes and can be written once; a second attempt finds the
    // card initialized.
    EXPECT_EQ(card->InstallApplet(record.data(), 16), SC_E_INVALID_DATA_LENGTH);
    ASSERT_EQ(card->InstallApplet(record.data(), 17), SC_OK);
    EXPECT_EQ(model.cardRecord(), record);
    EXPECT_EQ(card->InstallApplet(record.data(), 17), SC_E_ALREADY_INITIALIZED);

    Bytes identity = pattern(152);
    // Byte 16 is checked by the driver before it sends anything: 2 is refused here, and 5 is
    // accepted further down.
    identity[16] = 2;
    mark();
    EXPECT_EQ(card->WriteCardId(identity.data(), 151), SC_E_INVALID_DATA_LENGTH);
    EXPECT_EQ(card->WriteCardId(identity.data(), 152), SC_E_INVALID_DATA_VALUE);
    EXPECT_TRUE(sent().empty());
    identity[16] = 5;
    ASSERT_EQ(card->WriteCardId(identity.data(), 152), SC_OK);
    EXPECT_EQ(model.cardIdentity(), identity);
    // 152 bytes refused whole, then three chunks of up to 64.
    EXPECT_EQ(sent().size(), 4u);
    EXPECT_EQ(card->WriteCardId(identity.data(), 152), SC_E_ALREADY_INITIALIZED);
    // Writing the identity moves the card to state 3; erasing it below brings it back to 2.
    EXPECT_EQ(card->GetLifeCycleState(), 3);

    struct Case {
        const char *answer;
        ScStatus result;
    };
    // Answers that the model does not give by itself, played to check how each is translated.
    for (const Case &c : {Case{"6b02", SC_E_VERIFY_FAILED}, Case{"6b0b", SC_E_INVALID_DATA_VALUE},
                          Case{"6b0c", SC_E_PIN_BLOCKED}}) {
        model.answer = [&c](const std::string &command) -> std::optional<Bytes> {
            return command.rfind("a04a", 0) == 0 ? std::optional<Bytes>(fromHex(c.answer)) : std::nullopt;
        };
        EXPECT_EQ(card->WriteCardId(identity.data(), 152), c.result) << c.answer;
    }
    model.answer = nullptr;

    // Erasing empties the card and the directory, then sets the clock.
    model.addFile(4, 0x00, pattern(4));
    std::vector<std::uint16_t> ids;
    ASSERT_EQ(listFiles(ids), 1);
    const int clocks = model.clockCount();
    mark();
    // Deleting the master file erases the whole card.
    ASSERT_EQ(card->DeleteFile(0x3F00), SC_OK);
    EXPECT_EQ(sent().front(), "a080000000");
    // The clock is set once more after the erase, not before it; the first command sent is the
    // erase itself.
    EXPECT_EQ(model.clockCount(), clocks + 1);
    EXPECT_EQ(model.fileCount(), 0u);
    EXPECT_EQ(card->GetLifeCycleState(), 2);
    SCFileHeader *header = nullptr;
    ASSERT_EQ(card->SelectFileById(4, &header), SC_OK);
    // Size 0 shows that the entry for file 4, listed a moment ago, has gone from the directory.
    EXPECT_EQ(header->GetFileSize(), 0);
    header->Release();

    model.lockErase(true);
    EXPECT_EQ(card->EraseCard(), SC_E_ALREADY_INITIALIZED);
}

TEST_F(QvxDriver, CardStateAskedOnce)
{
    // With this ATR the state is not known in advance. The model has to be exchanged before
    // connect(), which reads the ATR.
    model = OverriddenQvx(fromHex("3b751100ff140104a500"));
    // State 1 is passed on as it is, and the unknown 9 becomes -1. Both are remembered, including
    // the -1: two calls send one command.
    for (const auto &[state, result] : {std::pair{1, 1}, std::pair{9, -1}}) {
        // Each round connects anew, so the state remembered in the round before is gone.
        model.setState(static_cast<std::uint8_t>(state));
        connect();
        EXPECT_EQ(card->GetLifeCycleState(), result);
        EXPECT_EQ(card->GetLifeCycleState(), result);
        EXPECT_EQ(sent(), (std::vector<std::string>{"a042000001"}));
    }
}

TEST_F(QvxDriver, CardDataAndSerialNumber)
{
    model.setCardData(pattern(10, 1));
    connect();
    // A null buffer asks for the size, and a buffer one byte short is refused; neither sends a
    // command.
    EXPECT_EQ(card->GetCardData(nullptr, 0), 64);
    Bytes small(63);
    EXPECT_EQ(card->GetCardData(small.data(), 63), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(sent().empty());
    // Filled with EE, so the zeros after the ten bytes of card data must have been written by the
    // call.
    Bytes data(64, 0xEE);
    ASSERT_EQ(card->GetCardData(data.data(), 64), 64);
    Bytes expected = pattern(10, 1);
    expected.resize(64, 0);
    EXPECT_EQ(data, expected);

    Bytes serial(16);
    EXPECT_EQ(card->GetSerialNumber(nullptr, 0), 16);
    EXPECT_EQ(card->GetSerialNumber(serial.data(), 15), SC_E_INSUFFICIENT_BUFFER);
    ASSERT_EQ(card->GetSerialNumber(serial.data(), 16), 16);
    EXPECT_EQ(toHex(serial), "0102030405060708090a0b0c0d0e0f10");

    // A card with an eight-byte serial number: the result is 8, and a buffer of eight bytes is
    // enough.
    model.setSerial({1, 2, 3, 4, 5, 6, 7, 8}, {});
    serial.assign(16, 0);
    EXPECT_EQ(card->GetSerialNumber(serial.data(), 8), 8);
    // The second half keeps the zeros set before the call, so nothing was written past the eight
    // bytes.
    EXPECT_EQ(toHex(serial), "01020304050607080000000000000000");
}

TEST_F(QvxDriver, OperationsTheCardDoesNotHave)
{
    connect();
    std::uint8_t byte = 0;
    std::uint32_t length = 1;
    SCFileHeader *header = nullptr;
    // Named calls in one table, so that a failure says which operation reached the card or gave
    // another status.
    const std::vector<std::pair<const char *, std::function<ScStatus()>>> calls = {
        {"GetFreeMemory", [&] { return card->GetFreeMemory(); }},
        {"SelectFile", [&] { return card->SelectFile(0, nullptr, 0, &header); }},
        {"SelectApplication", [&] { return card->SelectApplication(&byte, 1, 0, &header); }},
        {"ActivateFile", [&] { return card->ActivateFile(); }},
        {"DeactivateFile", [&] { return card->DeactivateFile(); }},
        {"EraseWholeFile", [&] { return card->EraseWholeFile(); }},
        {"EraseBinary", [&] { return card->EraseBinary(0, 1); }},
        {"ReadRecord", [&] { return card->ReadRecord(1, &byte, &length); }},
        {"UpdateRecord", [&] { return card->UpdateRecord(1, &byte, 1); }},
        {"AppendRecord", [&] { return card->AppendRecord(&byte, 1); }},
        {"GetAccessConditions",
         [&] { return card->GetAccessConditions(nullptr, 0, nullptr, 0, nullptr, 0, false, nullptr); }},
    };
    for (const auto &[name, call] : calls)
        EXPECT_EQ(call(), SC_E_UNSUPPORTED_FEATURE) << name;
    // The refused selections have left the header pointer null, so there is nothing to release.
    EXPECT_EQ(header, nullptr);
    EXPECT_TRUE(sent().empty());
    // The caller owns the new header, and its type must be the one that understands this card's
    // file entries.
    std::unique_ptr<SCFileHeader> fresh(card->CreateFileHeader(true));
    EXPECT_NE(dynamic_cast<SCFileHeader_QVX *>(fresh.get()), nullptr);
}

TEST_F(QvxDriver, DetachedCardSendsNothing)
{
    connect();
    // The driver object lives on without a reader, and each call below has to notice that before
    // it builds on an answer.
    ASSERT_EQ(card->DetachReader(), SC_OK);
    Bytes buffer(8);
    const std::uint8_t file[3] = {1, 0, 0};
    EXPECT_EQ(card->ListFiles(nullptr, 0), SC_E_CARD_NOT_CONNECTED);
    EXPECT_EQ(card->ReadFileById(1, buffer.data(), 8, nullptr), SC_E_CARD_NOT_CONNECTED);
    EXPECT_EQ(card->CreateFile(file, 3), SC_E_CARD_NOT_CONNECTED);
    EXPECT_EQ(card->VerifyPin(0, nullptr, 0), SC_E_CARD_NOT_CONNECTED);
    EXPECT_EQ(card->SetCardClock(), SC_E_CARD_NOT_CONNECTED);
    EXPECT_TRUE(sent().empty());
    // Returns the card to the attached state that connect() had left it in.
    card->AttachReader(&connection->reader, true);
}

}  // namespace
