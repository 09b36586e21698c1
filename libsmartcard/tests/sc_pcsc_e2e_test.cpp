// The PC/SC reader against a real pcscd with the vpcd virtual reader driver,
// whose two slots get their cards from card models over vpcd's TCP ports.
#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "libsmartcard/tests/vpcd/vpcd_client.h"

#include "testsupport/hex.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using orvalis::test::Bytes;
using orvalis::test::IsoCard;
using orvalis::test::PeerProcess;
using orvalis::test::ScriptedCard;
using orvalis::test::TempDir;
using orvalis::test::toHex;
using orvalis::test::VpcdClient;

namespace {

constexpr const char *kSlot0 = "Virtual PCD 00 00";
constexpr const char *kSlot1 = "Virtual PCD 00 01";
constexpr int kSlot0Port = 35963;
constexpr int kSlot1Port = 35964;
constexpr const char *kVpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
constexpr std::uint32_t kWaitMs = 10000;

constexpr const char *kPcscdSocket = "/run/pcscd/pcscd.comm";

// True when a process accepts connections on the Unix socket.
bool serviceAnswers(const char *path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const bool answers = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

bool listsBothSlots()
{
    std::unique_ptr<char[]> names;
    if (listAllReaders(names, SC_CONNECT_SCOPE_USER) != SC_OK)
        return false;
    bool slot0 = false, slot1 = false;
    for (const char *name = names.get(); *name != '\0'; name += std::strlen(name) + 1) {
        slot0 = slot0 || std::strcmp(name, kSlot0) == 0;
        slot1 = slot1 || std::strcmp(name, kSlot1) == 0;
    }
    return slot0 && slot1;
}

class PcscdEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_skip.clear();
        if (!std::filesystem::exists("/usr/sbin/pcscd") || !std::filesystem::exists(kVpcdDriver)) {
            s_skip = "pcscd or the vpcd driver is not installed (packages pcscd, vsmartcard-vpcd)";
            return;
        }
        if (serviceAnswers(kPcscdSocket)) {
            s_skip = std::string("another pcscd serves ") + kPcscdSocket;
            return;
        }
        s_config = std::make_unique<TempDir>();
        std::ofstream(s_config->file("vpcd")) << "FRIENDLYNAME \"Virtual PCD\"\n"
                                              << "DEVICENAME /dev/null:0x8C7B\n"
                                              << "LIBPATH " << kVpcdDriver << "\n"
                                              << "CHANNELID 0x8C7B\n";
        try {
            s_pcscd = std::make_unique<PeerProcess>(
                std::vector<std::string>{"pcscd", "--foreground", "--config", s_config->path().string()});
        } catch (const std::exception &e) {
            s_skip = std::string("pcscd cannot run here: ") + e.what();
            return;
        }
        SCReaderPcsc::UnloadPcscFunctions();
        setReaderSubsystems(nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!listsBothSlots()) {
            if (!s_pcscd->running() || std::chrono::steady_clock::now() > deadline) {
                s_skip = "pcscd did not show the vpcd readers: " + s_pcscd->out() + s_pcscd->err();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    static void TearDownTestSuite()
    {
        SCReaderPcsc::UnloadPcscFunctions();
        s_pcscd.reset();
        s_config.reset();
    }

    void SetUp() override
    {
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
        // pcscd polls its slots: a card taken out by the previous test may
        // still show for a moment.
        for (const char *slot : {kSlot0, kSlot1}) {
            SCReaderPcsc reader(slot);
            ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
            ASSERT_EQ(reader.WaitForCardAbsent(kWaitMs), SC_OK);
        }
    }

    static std::unique_ptr<SCReader> initialisedReader(const char *name)
    {
        std::unique_ptr<SCReader> reader;
        EXPECT_EQ(createReaderByName(name, reader, SC_CONNECT_SCOPE_USER), SC_OK);
        if (reader) {
            EXPECT_EQ(reader->Init(SC_CONNECT_SCOPE_USER), SC_OK);
        }
        return reader;
    }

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

    static inline std::unique_ptr<TempDir> s_config;
    static inline std::unique_ptr<PeerProcess> s_pcscd;
    static inline std::string s_skip;
};

}  // namespace

TEST_F(PcscdEndToEnd, DetectsCardAndRunsT0Exchanges)
{
    TempDir traceDir;
    ASSERT_EQ(setCardTraceFile(traceDir.file("trace.txt").c_str()), 0);
    setPcscTrace(true);
    auto reader = initialisedReader(kSlot0);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetState(false) & SC_STATE_PRESENT, 0);
    EXPECT_EQ(reader->WaitForCardPresent(0), SC_E_TIMEOUT);

    IsoCard card(SCSIM_PROTOCOL_T0);
    card.addTransparentFile(0x2F00, Bytes{0x61, 0x05, 0x4F, 0x03, 0xA0, 0x00, 0x01});
    card.setPin(0x81, Bytes{'1', '2', '3', '4'}, 3);
    VpcdClient client(card, kSlot0Port);
    ASSERT_TRUE(client.start());
    ASSERT_EQ(reader->WaitForCardPresent(kWaitMs), SC_OK);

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
    VpcdClient client(card, kSlot0Port);
    ASSERT_TRUE(client.start());
    auto reader = initialisedReader(kSlot0);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->WaitForCardPresent(kWaitMs), SC_OK);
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
    VpcdClient client(card, kSlot1Port);
    ASSERT_TRUE(client.start());
    auto reader = initialisedReader(kSlot1);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->WaitForCardPresent(kWaitMs), SC_OK);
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

    const int resetsBefore = client.resets() + client.powerOns();
    ASSERT_EQ(reader->Reconnect(SC_CONNECT_RESET_CARD), SC_OK);
    EXPECT_GT(client.resets() + client.powerOns(), resetsBefore);
    ASSERT_EQ(transmit(*reader, "00 20 00 81", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x63C3);
}

TEST_F(PcscdEndToEnd, RemovalIsSeen)
{
    IsoCard card(SCSIM_PROTOCOL_T0);
    auto client = std::make_unique<VpcdClient>(card, kSlot0Port);
    ASSERT_TRUE(client->start());
    auto reader = initialisedReader(kSlot0);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->WaitForCardPresent(kWaitMs), SC_OK);
    ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY), SC_OK);
    EXPECT_EQ(reader->CardState(), SC_OK);

    client->stop();
    ASSERT_EQ(reader->WaitForCardAbsent(kWaitMs), SC_OK);
    EXPECT_EQ(reader->CardState(), SC_E_CARD_REMOVED);
    Bytes response;
    EXPECT_LT(transmit(*reader, "00 B0 00 00", response), 0);
    EXPECT_EQ(reader->GetLastSw(), 0);
    reader->Disconnect(SC_CONNECT_LEAVE_CARD);

    ASSERT_TRUE(client->start());
    ASSERT_EQ(reader->WaitForCardPresent(kWaitMs), SC_OK);
    ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY), SC_OK);
    EXPECT_EQ(reader->CardState(), SC_OK);
}

TEST_F(PcscdEndToEnd, ExclusiveDisconnectResetsUnlessLeaveIsAsked)
{
    ScriptedCard card(Bytes{0x3B, 0x02, 0x14, 0x50}, SCSIM_PROTOCOL_T0);
    VpcdClient client(card, kSlot0Port);
    ASSERT_TRUE(client.start());
    auto reader = initialisedReader(kSlot0);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->WaitForCardPresent(kWaitMs), SC_OK);
    for (const auto &[flags, resets] : {std::pair{SC_CONNECT_EXCLUSIVE, true},
                                        std::pair{SC_CONNECT_EXCLUSIVE | SC_CONNECT_LEAVE_CARD, false}}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(reader->Connect(SC_CONNECT_ONLY | SC_CONNECT_EXCLUSIVE), SC_OK);
        const int before = client.resets() + client.powerOns();
        ASSERT_EQ(reader->Disconnect(flags), SC_OK);
        EXPECT_EQ(client.resets() + client.powerOns() > before, resets);
    }
}
