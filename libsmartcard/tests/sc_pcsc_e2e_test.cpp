// The PC/SC reader against a real pcscd with the vpcd virtual reader driver,
// whose two slots get their cards from card models over vpcd's TCP ports.
#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "libsmartcard/tests/pcscd_fixture.h"

#include "testsupport/hex.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

using cardtest::kPcscdWaitMs;
using orvalis::test::Bytes;
using orvalis::test::IsoCard;
using orvalis::test::ScriptedCard;
using orvalis::test::TempDir;
using orvalis::test::toHex;
using orvalis::test::VpcdClient;

namespace {

class PcscdEndToEnd : public cardtest::PcscdTest {
protected:
    static ScStatus transmit(SCReader &reader, const char *command, Bytes &response, std::uint32_t capacity = 256)
    {
        const Bytes apdu = orvalis::test::spacedHex(command);
        response.assign(capacity, 0);
        std::uint32_t length = capacity;
        const std::uint8_t *data = apdu.size() > 4 ? apdu.data() + 4 : nullptr;
        const ScStatus rv = reader.TransmitApdu(apdu[0], apdu[1], apdu[2], apdu[3], data,
                                                static_cast<std::uint32_t>(apdu.size() - 4), response.data(),
                                                &length);
        response.resize(rv == SC_OK ? length : 0);
        return rv;
    }
};

}  // namespace

TEST_F(PcscdEndToEnd, DetectsCardAndRunsT0Exchanges)
{
    TempDir traceDir;
    ASSERT_EQ(setCardTraceFile(traceDir.file("trace.txt").c_str()), 0);
    setPcscTrace(true);
    auto reader = openReader(0);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetState(false) & SC_STATE_PRESENT, 0);
    EXPECT_EQ(reader->WaitForCardPresent(0), SC_E_TIMEOUT);

    IsoCard card(SCSIM_PROTOCOL_T0);
    card.addTransparentFile(0x2F00, Bytes{0x61, 0x05, 0x4F, 0x03, 0xA0, 0x00, 0x01});
    card.setPin(0x81, Bytes{'1', '2', '3', '4'}, 3);
    ASSERT_NE(insertCard(card, 0), nullptr);
    ASSERT_EQ(reader->WaitForCardPresent(kPcscdWaitMs), SC_OK);

    ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY), SC_OK);
    EXPECT_EQ(reader->GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T0);
    std::uint8_t atr[33];
    std::uint32_t atrLength = sizeof atr;
    ASSERT_EQ(reader->GetAtr(atr, &atrLength), SC_OK);
    EXPECT_EQ(toHex(atr, atrLength), "3b021450");

    Bytes response;
    ASSERT_EQ(transmit(*reader, "00 A4 00 00 2F 00", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x9000);
    EXPECT_EQ(toHex(response), "62088002000783022f00");
    ASSERT_EQ(transmit(*reader, "00 B0 00 00", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x6C07);
    ASSERT_EQ(transmit(*reader, "00 B0 00 00", response, 7), SC_OK);
    EXPECT_EQ(toHex(response), "61054f03a00001");
    ASSERT_EQ(transmit(*reader, "00 20 00 81 31 32 33 34", response), SC_OK);
    ASSERT_EQ(transmit(*reader, "00 22 41 B6 84 01 01", response), SC_OK);
    ASSERT_EQ(transmit(*reader, "00 2A 9E 9A 01 02 03 04 05", response), SC_OK);
    EXPECT_EQ(response, IsoCard::signatureOf(Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(reader->Disconnect(SC_CONNECT_LEAVE_CARD), SC_OK);

    setPcscTrace(false);
    stopCardTrace();
    std::ifstream in(traceDir.file("trace.txt"));
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(trace.find("PC/SC: SCardConnect() [start   ]: _Init (Virtual PCD 00 00): sharemode: "
                         "SCARD_SHARE_SHARED, protocol: SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1"),
              std::string::npos);
    EXPECT_NE(trace.find("PC/SC: SCardTransmit() [complete]: OK"), std::string::npos);
    EXPECT_NE(trace.find("CheckCardState(Virtual PCD 00 00), names: Virtual PCD 00 00, state: "), std::string::npos);
    EXPECT_NE(trace.find("_Disconnect(Virtual PCD 00 00), hCard: "), std::string::npos);
}

// The exact TPDUs of a 61xx / 6Cxx completion as they reach the card.
TEST_F(PcscdEndToEnd, T0GetResponseOnTheWire)
{
    ScriptedCard card(Bytes{0x3B, 0x02, 0x14, 0x50}, SCSIM_PROTOCOL_T0);
    card.expect("00 88 00 00 02 AA BB", "61 10")
        .expect("00 C0 00 00 10", "6C 08")
        .expect("00 C0 00 00 08", "01 02 03 04 05 06 07 08 61 02")
        .expect("00 C0 00 00 02", "09 0A 90 00");
    ASSERT_NE(insertCard(card, 0), nullptr);
    auto reader = openReader(0);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->WaitForCardPresent(kPcscdWaitMs), SC_OK);
    ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY), SC_OK);
    Bytes response;
    ASSERT_EQ(transmit(*reader, "00 88 00 00 AA BB", response, 64), SC_OK)
        << (card.failures().empty() ? std::string() : card.failures().front());
    EXPECT_EQ(toHex(response), "0102030405060708090a");
    EXPECT_EQ(reader->GetLastSw(), 0x9000);
    EXPECT_TRUE(card.finished());
    EXPECT_TRUE(card.failures().empty()) << card.failures().front();
}

TEST_F(PcscdEndToEnd, T1ExchangesAndReset)
{
    IsoCard card(SCSIM_PROTOCOL_T1);
    card.addTransparentFile(0x2F00, Bytes(300, 0x5A));
    card.setPin(0x81, Bytes{'1', '2', '3', '4'}, 3);
    VpcdClient *client = insertCard(card, 1);
    ASSERT_NE(client, nullptr);
    auto reader = openReader(1);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->WaitForCardPresent(kPcscdWaitMs), SC_OK);
    ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY), SC_OK);
    EXPECT_EQ(reader->GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T1);

    Bytes response;
    ASSERT_EQ(transmit(*reader, "00 A4 00 00 2F 00", response), SC_OK);
    EXPECT_EQ(toHex(response), "62088002012c83022f00");
    ASSERT_EQ(transmit(*reader, "00 B0 00 10", response, 100), SC_OK);
    EXPECT_EQ(response, Bytes(100, 0x5A));
    ASSERT_EQ(transmit(*reader, "00 20 00 81 31 32 33 34", response), SC_OK);
    ASSERT_EQ(transmit(*reader, "00 20 00 81", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x9000);

    const int resetsBefore = client->resets() + client->powerOns();
    ASSERT_EQ(reader->Reconnect(SC_CONNECT_RESET_CARD), SC_OK);
    EXPECT_GT(client->resets() + client->powerOns(), resetsBefore);
    ASSERT_EQ(transmit(*reader, "00 20 00 81", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x63C3);
}

TEST_F(PcscdEndToEnd, RemovalIsSeen)
{
    IsoCard card(SCSIM_PROTOCOL_T0);
    ASSERT_NE(insertCard(card, 0), nullptr);
    auto reader = openReader(0);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->WaitForCardPresent(kPcscdWaitMs), SC_OK);
    ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY), SC_OK);
    EXPECT_EQ(reader->CardState(), SC_OK);

    removeCard(0);
    ASSERT_EQ(reader->WaitForCardAbsent(kPcscdWaitMs), SC_OK);
    EXPECT_EQ(reader->CardState(), SC_E_CARD_REMOVED);
    Bytes response;
    EXPECT_LT(transmit(*reader, "00 B0 00 00", response), 0);
    EXPECT_EQ(reader->GetLastSw(), 0);
    reader->Disconnect(SC_CONNECT_LEAVE_CARD);

    ASSERT_NE(insertCard(card, 0), nullptr);
    ASSERT_EQ(reader->WaitForCardPresent(kPcscdWaitMs), SC_OK);
    ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY), SC_OK);
    EXPECT_EQ(reader->CardState(), SC_OK);
}

TEST_F(PcscdEndToEnd, ExclusiveDisconnectResetsUnlessLeaveIsAsked)
{
    ScriptedCard card(Bytes{0x3B, 0x02, 0x14, 0x50}, SCSIM_PROTOCOL_T0);
    VpcdClient *client = insertCard(card, 0);
    ASSERT_NE(client, nullptr);
    auto reader = openReader(0);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->WaitForCardPresent(kPcscdWaitMs), SC_OK);
    for (const auto &[flags, resets] : {std::pair{SC_CONNECT_EXCLUSIVE, true},
                                        std::pair{SC_CONNECT_EXCLUSIVE | SC_CONNECT_LEAVE_CARD, false}}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY | SC_CONNECT_EXCLUSIVE), SC_OK);
        const int before = client->resets() + client->powerOns();
        ASSERT_EQ(reader->Disconnect(flags), SC_OK);
        EXPECT_EQ(client->resets() + client->powerOns() > before, resets);
    }
}

// Both slots at once, each card object made by the card factory on connect.
TEST_F(PcscdEndToEnd, FactoryCardsOnBothSlots)
{
    IsoCard t0(SCSIM_PROTOCOL_T0), t1(SCSIM_PROTOCOL_T1);
    t0.addTransparentFile(0x2F00, Bytes{0x01, 0x02, 0x03});
    t1.addTransparentFile(0x2F00, Bytes(300, 0x5A));
    auto first = connectCard(t0, 0);
    auto second = connectCard(t1, 1);
    for (auto *c : {&first, &second}) {
        ASSERT_EQ(c->status, SC_OK);
        ASSERT_NE(c->card, nullptr);
        EXPECT_STREQ(c->card->GetCardName(), "Generic Card");
    }
    const std::uint8_t fid[2] = {0x2F, 0x00};
    for (auto *c : {&first, &second}) {
        Bytes fcp(32);
        std::uint16_t length = 32;
        EXPECT_EQ(c->card->ExchangeApdu(0x00, 0xA4, 0x00, 0x00, fid, 2, fcp.data(), &length), SC_OK);
        EXPECT_EQ(c->card->GetLastSw(), 0x9000);
    }
    Bytes content(3);
    std::uint16_t length = 3;
    ASSERT_EQ(first.card->ExchangeApdu(0x00, 0xB0, 0x00, 0x00, nullptr, 0, content.data(), &length), SC_OK);
    EXPECT_EQ(toHex(content.data(), length), "010203");
    content.assign(256, 0);
    length = 256;
    ASSERT_EQ(second.card->ExchangeApdu(0x00, 0xB0, 0x00, 0x00, nullptr, 0, content.data(), &length), SC_OK);
    EXPECT_EQ(content, Bytes(256, 0x5A));
}
