/*
 * Exercises the exchange layer of the base card against simulated cards: length correction, status
 * words, transactions, binding to a reader, the cached master file header and the APDU trace.
 * Where a card model is used, a reader sits on top of it and the card under test talks to that
 * reader, so a check can look at the call's result, at the reader's counters or at what the model
 * received. Scripted models hold exact commands with their answers in order; function models
 * compute an answer from the command. The trace tests open a capture first, set trace flags, run
 * the exchanges and then search the collected text. Options and default trace flags are shared by
 * the whole process, so the tests that change them put them back.
 */
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"

#include "libutils/src/vidid.h"
#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using cardtest::Connection;
using cardtest::exchange;
using cardtest::FunctionCard;
using cardtest::kAtr;
using cardtest::ModelReader;
using cardtest::TraceCapture;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::ScriptedCard;
using orvalis::test::spacedHex;
using orvalis::test::toHex;

namespace {

// Length correction on 6Cxx: repeated once with the card's length when the
// caller's buffer holds it and the reader can receive it.
TEST(CardTransmit, LengthCorrection)
{
    // The expected value serves both as the buffer size and as the Le of the first command. The
    // received count is compared on SC_OK alone.
    struct Case {
        const char *name;
        std::uint16_t expected;
        std::uint16_t readerMax;
        std::vector<std::pair<const char *, const char *>> script;
        ScStatus status;
        std::uint16_t lastSw;
        std::size_t received;
    };
    // In the first row 32 bytes are asked for, 6C10 names 16, and the repeat with Le 10 brings 16
    // bytes. In the second the card's 16 do not fit into 8, so nothing is repeated: the call still
    // ends in SC_OK, with 6C10 as the last status word and a length of 0. In the third the 32
    // bytes would fit the buffer, but the reader takes 16, and that is an error.
    const Case cases[] = {
        {"repeated with the card's Le", 0x20, 0xFFFF,
         {{"00 B0 00 00 20", "6C 10"}, {"00 B0 00 00 10", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 90 00"}},
         SC_OK, 0x9000, 16},
        {"buffer too small for the card's Le", 8, 0xFFFF, {{"00 B0 00 00 08", "6C 10"}}, SC_OK, 0x6C10, 0},
        {"reader cannot receive it", 0x20, 16, {{"00 B0 00 00 20", "6C 20"}}, SC_E_TOO_MUCH_DATA, 0x6C20, 0},
        {"6C00 repeats without Le", 0x20, 0xFFFF, {{"00 B0 00 00 20", "6C 00"}, {"00 B0 00 00 00", "90 00"}},
         SC_OK, 0x9000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Model and connection are built anew for each row, so no script or status word carries
        // over.
        ScriptedCard model(kAtr, SCSIM_PROTOCOL_T1);
        for (const auto &[command, response] : c.script)
            model.expect(command, response);
        Connection connection(model);
        ASSERT_NE(connection.card, nullptr);
        // Set after connecting, so the limits bear on the transmission below. The last argument
        // caps what the reader can receive; 0xFFFF keeps it out of the way.
        connection.reader.SetLimits(255, 256, 0xFFFF, c.readerMax);
        Bytes buffer(c.expected);
        std::uint16_t length = c.expected;
        EXPECT_EQ(connection.card->TransmitApdu(0x00, 0xB0, 0x00, 0x00, nullptr, 0, buffer.data(), &length),
                  c.status);
        EXPECT_EQ(connection.card->GetLastSw(), c.lastSw);
        if (c.status == SC_OK) {
            EXPECT_EQ(length, c.received);
        }
        // A script with entries left over means the repeat was not sent, while an extra command
        // would find no entry to match.
        EXPECT_TRUE(model.finished());
        EXPECT_TRUE(model.failures().empty());
    }
}

// Data of a corrected command goes again; the caller's buffer receives it.
TEST(CardTransmit, CorrectedCommandKeepsItsData)
{
    ScriptedCard model(kAtr, SCSIM_PROTOCOL_T1);
    // The command is header, Lc 02, data AA BB, Le 40. In the repeat the final octet alone
    // changes, to 03.
    model.expect("00 CA 01 02 02 AA BB 40", "6C 03").expect("00 CA 01 02 02 AA BB 03", "01 02 03 90 00");
    Connection connection(model);
    ASSERT_NE(connection.card, nullptr);
    const Bytes data{0xAA, 0xBB};
    Bytes buffer(0x40);
    // Goes in as the buffer's capacity and comes back as the number of data bytes, here 3 without
    // the status word.
    std::uint16_t length = 0x40;
    ASSERT_EQ(connection.card->TransmitApdu(0x00, 0xCA, 0x01, 0x02, data.data(), 2, buffer.data(), &length), SC_OK);
    buffer.resize(length);
    EXPECT_EQ(toHex(buffer), "010203");
    EXPECT_TRUE(model.finished());
}

// An answer without both status octets is a transport failure; the last
// status word stays cleared.
TEST(CardTransmit, AnswerShorterThanStatusWordIsRefused)
{
    // Two octets are the least a card can answer. Both shorter cases are tried: nothing at all,
    // and a first status octet without its second.
    for (const Bytes &answer : {Bytes{}, Bytes{0x90}}) {
        FunctionCard model(SCSIM_PROTOCOL_T1, [&](const Bytes &) { return answer; });
        Connection connection(model);
        ASSERT_NE(connection.card, nullptr);
        Bytes buffer(16);
        std::uint16_t length = 16;
        EXPECT_EQ(connection.card->ExchangeApdu(0x00, 0xB0, 0, 0, nullptr, 0, buffer.data(), &length),
                  SC_E_TRANSMISSION_FAILED);
        EXPECT_EQ(connection.card->GetLastSw(), 0);
    }
}

// Every exchange of a card takes one (depth-counted) reader transaction.
TEST(CardTransmit, ExchangeRunsInsideATransaction)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x90, 0x00}; });
    Connection connection(model);
    ASSERT_NE(connection.card, nullptr);
    // Connecting has already moved the counters; without the reset the counts expected below would
    // include that.
    connection.reader.locks = connection.reader.unlocks = 0;  // the card's recognition
    EXPECT_EQ(exchange(*connection.card, 0xB0, 4).status, SC_OK);
    EXPECT_EQ(connection.reader.locks, 1);
    EXPECT_EQ(connection.reader.unlocks, 1);
    EXPECT_EQ(connection.reader.GetTransactionDepth(), 0);
    // With its transaction over, the card no longer vouches for its state, as another application
    // may use it in between.
    EXPECT_TRUE(connection.card->IsStateUnknown());

    // The outer guard takes the second lock. The exchange inside it adds to the depth and gives it
    // back, so locks stays at 2 and the depth at 1 until End().
    SCCardTransaction outer(*connection.card, true);
    EXPECT_TRUE(outer.Began());
    EXPECT_EQ(exchange(*connection.card, 0xB0, 4).status, SC_OK);
    EXPECT_EQ(connection.reader.locks, 2);
    EXPECT_EQ(connection.reader.GetTransactionDepth(), 1);
    EXPECT_EQ(outer.End(), SC_OK);
    EXPECT_EQ(connection.reader.GetTransactionDepth(), 0);
}

// With the generic card allowed, connecting creates the card itself and the reader becomes its
// owner.
TEST(CardBinding, FactoryCardLifecycle)
{
    // No application of a driver answers: the generic card serves.
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x6A, 0x82}; });
    // Held by pointer so that the test can choose the moment of destruction; the card must not be
    // touched after that.
    auto reader = std::make_unique<ModelReader>(&model);
    ASSERT_EQ(reader->Init(0), SC_OK);
    ASSERT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC), SC_OK);
    auto *card = dynamic_cast<SCCard *>(reader->GetCard());
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "Generic Card");
    EXPECT_EQ(card->GetConnectedReader(), reader.get());
    // The flag's absence is what marks the card as owned by the reader.
    EXPECT_EQ(reader->GetConnectFlags() & SC_CONNECT_CARD_NOT_OWNED, 0u);
    EXPECT_EQ(card->GetCapabilities(), 0xA888u);
    EXPECT_EQ(card->GetCardState(), SC_OK);
    // The reader deletes the card it owns (sanitizers check nothing leaks).
    reader.reset();
}

// Without a reader the plain exchanges and state queries return an error, while the secure
// messaging call, attaching a null reader and the transaction guard throw.
TEST(CardBinding, DetachedCardRefusesExchanges)
{
    SCCard card;
    Bytes buffer(8);
    std::uint16_t length = 8;
    EXPECT_EQ(card.ExchangeApdu(0, 0xB0, 0, 0, nullptr, 0, buffer.data(), &length), SC_E_CARD_NOT_CONNECTED);
    EXPECT_EQ(card.TransmitApdu(0, 0xB0, 0, 0, nullptr, 0, buffer.data(), &length), SC_E_CARD_NOT_CONNECTED);
    EXPECT_EQ(card.ResetCard(), SC_E_CARD_NOT_CONNECTED);
    EXPECT_EQ(card.GetCardState(), SC_E_CARD_NOT_CONNECTED);
    // An open secure channel must not change the answer: the exchange below still reports the
    // missing reader.
    ASSERT_TRUE(scOpenSecureChannel(card.SmCtx(), SC_SM_MODE_ISO, 0));
    EXPECT_EQ(card.ExchangeApdu(0, 0xB0, 0, 0, nullptr, 0, buffer.data(), &length), SC_E_CARD_NOT_CONNECTED);

    // Runs a call that has to throw. The search with rfind at position 0 compares the start of the
    // message, so the assertion texts may go on after "failed in ". A call that returns normally
    // is recorded as a failure.
    auto expectThrows = [](const std::function<void()> &call, const std::string &text) {
        try {
            call();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const VididException &e) {
            EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
        }
    };
    expectThrows([&] { card.TransmitApduSm(0, 0xB0, 0, 0, nullptr, 0, nullptr, nullptr); },
                 "Assertion m_pConnectedReader failed in ");
    expectThrows([&] { card.AttachReader(nullptr, true); }, "Assertion reader failed in ");
    expectThrows([&] { SCCardTransaction guard(card, true); }, "Karta powinna być podłączona z czytnikiem!!!");
    // The cast names the reader form of the guard. Given a null reader it does not throw but
    // reports that no transaction began, so callers have to ask Began().
    SCCardTransaction noReader(static_cast<SCReader *>(nullptr), true);
    EXPECT_FALSE(noReader.Began());
}

// A card the reader does not own outlives the connection; deleting it
// first unlinks it from the reader.
TEST(CardBinding, NotOwnedCardUnlinksItself)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x90, 0x00}; });
    ModelReader reader(&model);
    ASSERT_EQ(reader.Init(0), SC_OK);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    auto card = std::make_unique<SCCard>();
    // The second argument leaves ownership with the test, and the reader notes this in its connect
    // flags.
    ASSERT_EQ(card->AttachReader(&reader, false), SC_OK);
    EXPECT_EQ(reader.GetCard(), card.get());
    EXPECT_NE(reader.GetConnectFlags() & SC_CONNECT_CARD_NOT_OWNED, 0u);
    // Without the unlinking GetCard() would go on handing out a dangling pointer.
    card.reset();
    EXPECT_EQ(reader.GetCard(), nullptr);
}

TEST(CardOptions, TakenAtConstruction)
{
    // A card copies the process-wide options when it is built: the first keeps 0x21 although the
    // setting moves on to 0x08 and then to 0.
    setCardOptions(0x21);
    SCCard first;
    setCardOptions(0x08);
    SCCard second;
    setCardOptions(0);
    EXPECT_EQ(first.GetCardOptions(), 0x21);
    EXPECT_EQ(second.GetCardOptions(), 0x08);
    EXPECT_EQ(SCCard().GetCardOptions(), 0);
}

// Walks the cache through its states: empty, filled, given its own pointer, marked unavailable and
// cleared.
TEST(CardMfHeader, CacheStates)
{
    SCCard card;
    EXPECT_EQ(card.GetCachedMfHeader(), nullptr);
    std::unique_ptr<SCFileHeader> header(SCFileHeader::Create(false));
    ASSERT_TRUE(header->SetFileId(0x3F00));
    card.SetCachedMfHeader(header.get());
    SCFileHeader *cached = card.GetCachedMfHeader();
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cached, header.get());  // a copy
    EXPECT_EQ(cached->GetFileId(), 0x3F00);
    // Storing replaces the old header, so the cached pointer has to be recognised; deleting it
    // first would mean copying from freed memory.
    card.SetCachedMfHeader(cached);  // the cached one itself: kept
    EXPECT_EQ(card.GetCachedMfHeader(), cached);
    // The marker is not a real header, so it must read back as null and not reach a caller who
    // would dereference it.
    card.SetCachedMfHeader(SC_FILEHDR_UNAVAILABLE);
    EXPECT_EQ(card.GetCachedMfHeader(), nullptr);
    card.SetCachedMfHeader(nullptr);
    EXPECT_EQ(card.GetCachedMfHeader(), nullptr);
}

TEST(CardMfHeader, RefreshSelectsTheMasterFile)
{
    ScriptedCard model(kAtr, SCSIM_PROTOCOL_T1);
    // The first answer is a template 62 of four bytes holding tag 83 with the file id 3F00; the
    // second select of the same file fails with 6A82.
    model.expect("00 A4 00 00 02 3F 00 00", "62 04 83 02 3F 00 90 00")
        .expect("00 A4 00 00 02 3F 00 00", "6A 82");
    Connection connection(model);
    ASSERT_NE(connection.card, nullptr);
    EXPECT_EQ(connection.card->RefreshMfHeader(), SC_OK);
    ASSERT_NE(connection.card->GetCachedMfHeader(), nullptr);
    EXPECT_EQ(connection.card->GetCachedMfHeader()->GetFileId(), 0x3F00);
    // Without a header coming back the previous one stays.
    EXPECT_EQ(connection.card->RefreshMfHeader(), SC_E_FILE_NOT_FOUND);
    ASSERT_NE(connection.card->GetCachedMfHeader(), nullptr);
    EXPECT_TRUE(model.finished());
}

// The trace shows no PIN: neither of a sensitive command nor while the card
// marks its traffic secret.
TEST(CardExchangeTrace, SecretsAreMasked)
{
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    // The response data repeats the first two PIN digits, so a response shown in clear would be
    // noticed too.
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x31, 0x32, 0x90, 0x00}; });
    Connection connection(model);
    ASSERT_NE(connection.card, nullptr);
    connection.card->SetTraceFlags(SC_TRACE_APDU);
    const Bytes pin{0x31, 0x32, 0x33, 0x34};
    EXPECT_EQ(connection.card->ExchangeApdu(0x00, 0x20, 0x00, 0x81, pin.data(), 4, nullptr, nullptr), SC_OK);
    {
        // The marking lasts to the closing brace; the command after the block is traced in clear
        // again.
        SCCardSecretTrace secret(*connection.card);
        Bytes buffer(8);
        std::uint16_t length = 8;
        EXPECT_EQ(connection.card->ExchangeApdu(0x80, 0xE6, 0x00, 0x00, pin.data(), 4, buffer.data(), &length),
                  SC_OK);
    }
    EXPECT_EQ(connection.card->ExchangeApdu(0x00, 0xCA, 0x00, 0x00, pin.data(), 4, nullptr, nullptr), SC_OK);
    const std::string text = trace.text();
    // Nine octets: four of header, Lc and four of PIN. The header and Lc stay readable and the
    // data alone turns into XX.
    EXPECT_NE(text.find("Card[Model Reader 0]--> COMMAND SENT: [len=  9], max expected=<null>]: 00 20 00 81 04 XX "
                        "XX XX XX"),
              std::string::npos)
        << text;
    // The Le of 08 behind the masked data is still shown.
    EXPECT_NE(text.find("80 e6 00 00 04 XX XX XX XX 08"), std::string::npos) << text;
    EXPECT_NE(text.find("Card[Model Reader 0]<-- COMMAND RESPONSE: [SW=9000,len=  4]: XX XX 90 00"),
              std::string::npos)
        << text;
    // Plain traffic shows its data.
    const std::size_t shown = text.find("31 32 33 34");
    // Five octets of three characters each precede the data, hence 15. As find returns the first
    // match, this also proves that neither earlier command showed the PIN.
    EXPECT_EQ(shown, text.find("00 ca 00 00 04 31 32 33 34") + 15) << text;
    EXPECT_EQ(text.find("31 32 33 34", shown + 1), std::string::npos) << text;
}

// The reader's GET RESPONSE under T=0 is traced through the card: a
// deciphered key that comes back by 61xx stays masked.
TEST(CardExchangeTrace, GetResponseOfSecretDataIsMasked)
{
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    // Everything but GET RESPONSE (INS C0) is answered with 6104, which makes the reader fetch
    // four bytes by itself.
    FunctionCard model(SCSIM_PROTOCOL_T0, [](const Bytes &command) {
        return command[1] == 0xC0 ? fromHex("c0ffee119000") : fromHex("6104");
    });
    Connection connection(model);
    ASSERT_NE(connection.card, nullptr);
    connection.card->SetTraceFlags(SC_TRACE_APDU);
    // Lives to the end of the test, so it covers both the command and the GET RESPONSE that
    // follows it.
    SCCardSecretTrace secret(*connection.card);
    Bytes key(16);
    std::uint16_t length = 16;
    ASSERT_EQ(connection.card->ExchangeApdu(0x00, 0x2A, 0x80, 0x86, nullptr, 0, key.data(), &length), SC_OK);
    EXPECT_EQ(toHex(key.data(), length), "c0ffee11");
    const std::string text = trace.text();
    EXPECT_NE(text.find("Card[Model Reader 0]<-- COMMAND RESPONSE (auto get response): [SW=9000,len=  6]: XX XX XX "
                        "XX 90 00"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("c0 ff ee 11"), std::string::npos) << text;
}

TEST(CardExchangeTrace, LengthCorrectionLines)
{
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    ScriptedCard model(kAtr, SCSIM_PROTOCOL_T1);
    // The first call uses up two entries, 6C10 and the repeat. The second meets 6C20, whose 32
    // bytes exceed the limit of 16 set in between, so it sends no repeat.
    model.expect("00 B0 00 00 20", "6C 10").expect("00 B0 00 00 10", "90 00").expect("00 B0 00 00 20", "6C 20");
    Connection connection(model);
    ASSERT_NE(connection.card, nullptr);
    connection.card->SetTraceFlags(SC_TRACE_APDU);
    Bytes buffer(0x20);
    std::uint16_t length = 0x20;
    EXPECT_EQ(connection.card->TransmitApdu(0x00, 0xB0, 0, 0, nullptr, 0, buffer.data(), &length), SC_OK);
    connection.reader.SetLimits(255, 256, 0xFFFF, 16);
    // The first call left the received length, 0, in here; the capacity has to be put in again.
    length = 0x20;
    EXPECT_EQ(connection.card->TransmitApdu(0x00, 0xB0, 0, 0, nullptr, 0, buffer.data(), &length),
              SC_E_TOO_MUCH_DATA);
    const std::string text = trace.text();
    EXPECT_NE(text.find("--> COMMAND SENT (LE corrected): [len=  5], max expected= 16]: 00 b0 00 00 10"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<-- COMMAND RESPONSE (LE corrected): [SW=9000,len=  2]: 90 00"), std::string::npos) << text;
    EXPECT_NE(text.find("<-- COMMAND RESPONSE (LE corrected): Reader does not support receiving so many data (max: "
                        "16)!!!<Error: "),
              std::string::npos)
        << text;
}

TEST(CardExchangeTrace, ConnectionAndTransactionEvents)
{
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    const std::uint16_t saved = defaultCardTraceFlags();
    // Has to be set before the connection is made, or the connect event would not be traced.
    setDefaultCardTraceFlags(SC_TRACE_CONNECTION | SC_TRACE_TRANSACTION);
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x90, 0x00}; });
    {
        Connection connection(model);
        // Restored ahead of the ASSERT, which leaves the test at once on failure and would
        // otherwise pass the changed flags on to later tests. The card goes on tracing its
        // transactions, so it holds flags of its own.
        setDefaultCardTraceFlags(saved);
        ASSERT_NE(connection.card, nullptr);
        EXPECT_EQ(exchange(*connection.card, 0xB0, 2).status, SC_OK);
        connection.reader.Disconnect(SC_CONNECT_LEAVE_CARD);
    }
    setDefaultCardTraceFlags(saved);
    const std::string text = trace.text();
    EXPECT_NE(text.find("Card connected: (connect flags: 0x"), std::string::npos) << text;
    EXPECT_NE(text.find("protocol: T=1, Card ATR: 3B 02 14 50"), std::string::npos) << text;
    EXPECT_NE(text.find("Transaction START"), std::string::npos) << text;
    EXPECT_NE(text.find("Transaction END"), std::string::npos) << text;
    EXPECT_NE(text.find("Card disconnected: (disconnect flags: 0x00001000)"), std::string::npos) << text;
}

}  // namespace
