#pragma once

// A real pcscd with the vpcd virtual reader driver for the card tests: the
// suite starts pcscd (foreground, on the system socket) with a private
// configuration naming vpcd's two slots, plays card models into the slots
// over vpcd's loopback ports and stops pcscd at the end.
//
// A test program that uses it is named *_e2e_test.cpp: CTest then runs it
// under the resource lock `pcscd`, one at a time. Its tests skip only where
// pcscd cannot run here (packages missing, another pcscd serving the system
// socket); once pcscd runs, anything that goes wrong fails.
//
//     class MyCardE2E : public cardtest::PcscdTest {};
//     TEST_F(MyCardE2E, Signs)
//     {
//         MyCardModel model;
//         auto c = connectCard(model);  // slot 0, through the card factory
//         ASSERT_EQ(c.status, SC_OK);
//         ... c.card->ComputeSignature(...) ...
//     }

#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/tests/vpcd/vpcd_client.h"

#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace cardtest {

constexpr int kVpcdSlots = 2;
constexpr std::array<const char *, kVpcdSlots> kVpcdReaderNames{"Virtual PCD 00 00", "Virtual PCD 00 01"};
constexpr std::array<int, kVpcdSlots> kVpcdPorts{35963, 35964};
constexpr const char *kPcscdProgram = "/usr/sbin/pcscd";
constexpr const char *kVpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
constexpr const char *kPcscdSocket = "/run/pcscd/pcscd.comm";
// Time for pcscd to show a card inserted or removed, and to start.
constexpr std::uint32_t kPcscdWaitMs = 10000;
constexpr auto kPcscdStartTime = std::chrono::seconds(15);
// How long another test's pcscd (another build tree) may hold the socket.
constexpr auto kPcscdBusyTime = std::chrono::seconds(60);

// True when a process accepts connections on the Unix socket.
inline bool pcscdSocketAnswers()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, kPcscdSocket, sizeof address.sun_path - 1);
    const bool answers = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// True when some socket listens on TCP `port` (read from /proc, so that no
// connection inserts a card into vpcd).
inline bool tcpPortListens(int port)
{
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const std::size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::strtol(local.c_str() + colon + 1, nullptr, 16) == port)
                return true;
        }
    }
    return false;
}

// The reader name of each vpcd slot in our own reader listing.
inline bool readerListShowsVpcdSlots()
{
    std::unique_ptr<char[]> names;
    if (listAllReaders(names, SC_CONNECT_SCOPE_USER) != SC_OK)
        return false;
    int found = 0;
    for (const char *name = names.get(); *name != '\0'; name += std::strlen(name) + 1)
        for (const char *slot : kVpcdReaderNames)
            found += std::strcmp(name, slot) == 0 ? 1 : 0;
    return found == kVpcdSlots;
}

// A reader connected to a card model through the card factory.
struct PcscdConnection {
    ScStatus status = SC_E_NO_SMARTCARD;  // until the card is connected
    std::unique_ptr<SCReader> reader;
    SCCard *card = nullptr;  // owned by the reader
};

class PcscdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_skip.clear();
        s_failure.clear();
        if (!std::filesystem::exists(kPcscdProgram) || !std::filesystem::exists(kVpcdDriver)) {
            s_skip = "pcscd or the vpcd driver is not installed (packages pcscd, vsmartcard-vpcd)";
            return;
        }
        if (!waitWhileAnotherPcscdServes())
            return;
        s_config = std::make_unique<orvalis::test::TempDir>();
        std::ofstream(s_config->file("vpcd")) << "FRIENDLYNAME \"Virtual PCD\"\n"
                                              << "DEVICENAME /dev/null:0x8C7B\n"
                                              << "LIBPATH " << kVpcdDriver << "\n"
                                              << "CHANNELID 0x8C7B\n";
        try {
            s_pcscd = std::make_unique<orvalis::test::PeerProcess>(
                std::vector<std::string>{kPcscdProgram, "--foreground", "--config", s_config->path().string()});
        } catch (const std::exception &e) {
            s_skip = std::string("pcscd cannot run here: ") + e.what();
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kPcscdStartTime;
        while (!tcpPortListens(kVpcdPorts[0]) || !tcpPortListens(kVpcdPorts[1])) {
            if (!s_pcscd->running()) {
                // Another pcscd that came up in between keeps ours from starting.
                if (pcscdSocketAnswers())
                    s_skip = std::string("another pcscd serves ") + kPcscdSocket;
                else
                    s_failure = "pcscd ended: " + pcscdOutput();
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                s_failure = "vpcd does not listen on its ports: " + pcscdOutput();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        SCReaderPcsc::UnloadPcscFunctions();
        setReaderSubsystems(nullptr);
        // From here on pcscd and vpcd run: our reader list must show both slots.
        while (!readerListShowsVpcdSlots()) {
            if (!s_pcscd->running()) {
                s_failure = "pcscd ended: " + pcscdOutput();
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                s_failure = "the reader list does not show both vpcd slots: " + pcscdOutput();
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
        if (!s_failure.empty())
            FAIL() << s_failure;
        ASSERT_TRUE(s_pcscd->running()) << "pcscd ended: " << pcscdOutput();
        // pcscd polls its slots: a card taken out by the previous test may
        // still show for a moment.
        for (const char *slot : kVpcdReaderNames) {
            SCReaderPcsc reader(slot);
            ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
            ASSERT_EQ(reader.WaitForCardAbsent(kPcscdWaitMs), SC_OK) << slot;
        }
    }

    void TearDown() override
    {
        for (auto &client : m_clients)
            client.reset();
    }

    static const char *readerName(int slot = 0) { return kVpcdReaderNames.at(static_cast<std::size_t>(slot)); }
    static int slotPort(int slot = 0) { return kVpcdPorts.at(static_cast<std::size_t>(slot)); }

    // Inserts `card` into the slot: vpcd forwards the slot's traffic to it
    // (on a thread of its own) until removeCard or the end of the test.
    // Returns the client (power-on and reset counts), null when vpcd did not
    // take the connection (a failure is recorded).
    orvalis::test::VpcdClient *insertCard(ScSimCard &card, int slot = 0)
    {
        auto &client = m_clients.at(static_cast<std::size_t>(slot));
        client = std::make_unique<orvalis::test::VpcdClient>(card, slotPort(slot));
        if (!client->start()) {
            ADD_FAILURE() << "vpcd did not take the card on port " << slotPort(slot);
            client.reset();
        }
        return client.get();
    }

    void removeCard(int slot = 0) { m_clients.at(static_cast<std::size_t>(slot)).reset(); }

    // The slot's reader, created by name from the reader list and
    // initialised (user scope); null with a failure recorded otherwise.
    static std::unique_ptr<SCReader> openReader(int slot = 0)
    {
        std::unique_ptr<SCReader> reader;
        EXPECT_EQ(createReaderByName(readerName(slot), reader, SC_CONNECT_SCOPE_USER), SC_OK);
        if (reader && reader->Init(SC_CONNECT_SCOPE_USER) != SC_OK) {
            ADD_FAILURE() << "Init of " << readerName(slot) << " failed";
            reader.reset();
        }
        return reader;
    }

    // Inserts `card`, waits until pcscd shows it and connects with `flags`
    // (by default the card factory with the generic card as fall-back).
    PcscdConnection connectCard(ScSimCard &card, int slot = 0, std::uint32_t flags = SC_CONNECT_ALLOW_GENERIC)
    {
        PcscdConnection c;
        if (insertCard(card, slot) == nullptr)
            return c;
        c.reader = openReader(slot);
        if (!c.reader)
            return c;
        c.status = c.reader->WaitForCardPresent(kPcscdWaitMs);
        if (c.status != SC_OK) {
            char name[64];
            ADD_FAILURE() << readerName(slot) << " shows no card: " << scStatusName(c.status, name, sizeof name);
            return c;
        }
        c.status = c.reader->Connect(flags);
        c.card = dynamic_cast<SCCard *>(c.reader->GetCard());
        return c;
    }

    static std::string pcscdOutput() { return s_pcscd ? s_pcscd->out() + s_pcscd->err() : std::string(); }

private:
    // Waits while a pcscd that is not ours serves the system socket; false
    // (with the skip reason) when it still does after kPcscdBusyTime.
    static bool waitWhileAnotherPcscdServes()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPcscdBusyTime;
        while (pcscdSocketAnswers()) {
            if (std::chrono::steady_clock::now() > deadline) {
                s_skip = std::string("another pcscd serves ") + kPcscdSocket;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return true;
    }

    std::array<std::unique_ptr<orvalis::test::VpcdClient>, kVpcdSlots> m_clients;

    static inline std::unique_ptr<orvalis::test::TempDir> s_config;
    static inline std::unique_ptr<orvalis::test::PeerProcess> s_pcscd;
    static inline std::string s_skip;
    static inline std::string s_failure;
};

}  // namespace cardtest
