/*
 * Drives the SCReaderTrebun reader class against a simulated smart card subsystem. The fixture
 * opens the simulator library itself to add readers and to insert or remove card models, while the
 * reader class loads the same library by path and prefix; both must reach one simulator state.
 * Commands pass from transmit() through the reader and the simulator to the card model, and the
 * tests judge the status, the last status word and the response. Loaded functions outlive a single
 * reader object, and a failed load is remembered, so an unload has to come before the next
 * attempt.
 */
#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_simreader.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/simulator/scsim_control.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"

#include "testsupport/hex.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using orvalis::test::Bytes;
using orvalis::test::IsoCard;
using orvalis::test::ScriptedCard;
using orvalis::test::toHex;

namespace {

constexpr const char *kReader0 = "Sim Reader 0";
constexpr const char *kReader1 = "Sim Reader 1";

// The simulator loaded beside the reader binding, for handing it cards.
class SimulatorReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW makes unresolved symbols fail here and not in the middle of a test; RTLD_LOCAL
        // keeps the library's names out of global lookup, so they are fetched with dlsym.
        m_library = dlopen(SCSIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        m_addReader = reinterpret_cast<ScSimAddReaderFn>(dlsym(m_library, SCSIM_ADD_READER));
        m_insert = reinterpret_cast<ScSimInsertCardFn>(dlsym(m_library, SCSIM_INSERT_CARD));
        m_remove = reinterpret_cast<ScSimRemoveCardFn>(dlsym(m_library, SCSIM_REMOVE_CARD));
        m_clear = reinterpret_cast<ScSimClearFn>(dlsym(m_library, SCSIM_CLEAR));
        ASSERT_TRUE(m_addReader && m_insert && m_remove && m_clear);
        // Readers and cards left by an earlier test are dropped first, in case the library has
        // stayed loaded.
        m_clear();
        ASSERT_TRUE(m_addReader(kReader0));
        ASSERT_TRUE(m_addReader(kReader1));
        // Unloading first also clears a remembered load failure, which would make this load fail
        // too.
        SCReaderTrebun::UnloadTrebunFunctions();
        ASSERT_EQ(SCReaderTrebun::LoadTrebunFunctions(SCSIM_LIBRARY, SCSIM_PREFIX), SC_OK)
            << getTrebunLoadError();
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, hence the null checks. The clear call must
        // come before dlclose, as the pointer leads into the library.
        if (m_clear != nullptr)
            m_clear();
        SCReaderTrebun::UnloadTrebunFunctions();
        setReaderSubsystems(nullptr);
        if (m_library != nullptr)
            dlclose(m_library);
    }

    // The simulator is given the card's address, so the card must outlive its use; the tests
    // declare it before the reader that connects to it, and the reader is thus destroyed first. A
    // failed ASSERT leaves only this helper, not the test.
    void insert(const char *reader, ScSimCard &card) { ASSERT_TRUE(m_insert(reader, &card)); }
    void remove(const char *reader) { ASSERT_TRUE(m_remove(reader)); }

    // A reader initialised and connected to the card in kReader0.
    std::unique_ptr<SCReaderTrebun> connected(std::uint32_t flags)
    {
        auto reader = std::make_unique<SCReaderTrebun>(kReader0);
        EXPECT_EQ(reader->Init(SC_CONNECT_SCOPE_USER), SC_OK);
        EXPECT_EQ(reader->Connect(SC_CONNECT_ONLY | flags), SC_OK);
        return reader;
    }

    // Splits a hex command into the four header bytes and the data; the length byte is not written
    // in the string. "00 A4 00 00 2F 00" becomes CLA 00, INS A4, P1 and P2 00 and two data bytes.
    // A command needs at least four bytes. SC_OK means only that an answer came: card errors such
    // as 6A83 are read with GetLastSw().
    ScStatus transmit(SCReader &reader, const char *command, Bytes &response, std::uint32_t capacity = 256)
    {
        const Bytes apdu = orvalis::test::spacedHex(command);
        response.assign(capacity, 0);
        std::uint32_t length = capacity;
        const std::uint8_t *data = apdu.size() > 4 ? apdu.data() + 4 : nullptr;
        ScStatus rv = reader.TransmitApdu(apdu[0], apdu[1], apdu[2], apdu[3], data,
                                          static_cast<std::uint32_t>(apdu.size() - 4), response.data(), &length);
        // After a failure the response is emptied, so that the zero filling is not taken for data.
        response.resize(rv == SC_OK ? length : 0);
        return rv;
    }

private:
    void *m_library = nullptr;
    ScSimAddReaderFn m_addReader = nullptr;
    ScSimInsertCardFn m_insert = nullptr;
    ScSimRemoveCardFn m_remove = nullptr;
    ScSimClearFn m_clear = nullptr;
};

// The seven file bytes and the three tries return in the expected status words: 6C07 for the right
// length, 63C2 after one wrong PIN.
IsoCard personalisedCard(unsigned long protocol)
{
    IsoCard card(protocol);
    card.addTransparentFile(0x2F00, Bytes{0x61, 0x05, 0x4F, 0x03, 0xA0, 0x00, 0x01});
    card.setPin(0x81, Bytes{'1', '2', '3', '4'}, 3);
    return card;
}

}  // namespace

TEST_F(SimulatorReader, PrefixLongerThanSixtyCharactersFailsTheLoad)
{
    SCReaderTrebun::UnloadTrebunFunctions();
    const std::string prefix(61, 'p');
    EXPECT_EQ(SCReaderTrebun::LoadTrebunFunctions(SCSIM_LIBRARY, prefix.c_str()), SC_E_NO_READER_SUBSYSTEM);
    EXPECT_EQ(std::string(getTrebunLoadError()), "Function prefix too long: " + prefix);
    // A failed load stays failed until unloaded.
    EXPECT_EQ(SCReaderTrebun::LoadTrebunFunctions(SCSIM_LIBRARY, SCSIM_PREFIX), SC_E_NO_READER_SUBSYSTEM);
    SCReaderTrebun::UnloadTrebunFunctions();
    // Another prefix finds no entry points; the system's text names the first.
    EXPECT_EQ(SCReaderTrebun::LoadTrebunFunctions(SCSIM_LIBRARY, "Other_"), SC_E_NO_READER_SUBSYSTEM);
    EXPECT_NE(std::string(getTrebunLoadError()).find("Other_SCardEstablishContext"), std::string::npos)
        << getTrebunLoadError();
    SCReaderTrebun::UnloadTrebunFunctions();
    EXPECT_EQ(SCReaderTrebun::LoadTrebunFunctions(SCSIM_LIBRARY, SCSIM_PREFIX), SC_OK);
}

TEST_F(SimulatorReader, InitLoadsTheDefaultLibraryAfterAnUnload)
{
    SCReaderTrebun::UnloadTrebunFunctions();
    // The reader can be built while no functions are loaded; only Init needs them, and the same
    // object initialises once a load has succeeded.
    SCReaderTrebun reader(kReader0);
    // A load of the default library without a prefix is attempted (and fails
    // here: it is not on the search path, and the simulator's names are prefixed).
    EXPECT_EQ(reader.Init(SC_CONNECT_SCOPE_USER), SC_E_NO_READER_SUBSYSTEM);
    EXPECT_STRNE(getTrebunLoadError(), "");
    // The failed default load is remembered, so it has to be dropped before the simulator can be
    // loaded.
    SCReaderTrebun::UnloadTrebunFunctions();
    ASSERT_EQ(SCReaderTrebun::LoadTrebunFunctions(SCSIM_LIBRARY, SCSIM_PREFIX), SC_OK);
    EXPECT_EQ(reader.Init(SC_CONNECT_SCOPE_USER), SC_OK);
}

TEST_F(SimulatorReader, ListsAndCreatesReadersThroughTheSubsystemTable)
{
    // With only this subsystem active, readers of the machine's own PC/SC service cannot enter the
    // list.
    ASSERT_TRUE(setReaderSubsystems("TIRVA-SECK"));
    std::unique_ptr<char[]> names;
    ASSERT_EQ(listAllReaders(names, SC_CONNECT_SCOPE_USER), SC_OK);
    // Each name ends in a NUL and one more ends the list: 13 + 13 + 1 = 27 bytes. memcmp is used
    // since a string comparison would stop at the first NUL.
    const std::string expected = std::string(kReader0) + '\0' + kReader1 + '\0' + '\0';
    EXPECT_EQ(std::memcmp(names.get(), expected.data(), expected.size()), 0);

    std::unique_ptr<SCReader> reader;
    ASSERT_EQ(createReaderByName(kReader1, reader, SC_CONNECT_SCOPE_USER), SC_OK);
    EXPECT_STREQ(reader->GetName(), kReader1);
    // The common beginning of both names is not enough; a name has to match in full.
    EXPECT_EQ(createReaderByName("Sim Reader", reader, SC_CONNECT_SCOPE_USER), SC_E_READER_NOT_FOUND);

    // The length query of the list function itself.
    std::uint32_t length = 0;
    EXPECT_EQ(trebunListReaders(nullptr, &length, SC_CONNECT_SCOPE_USER), SC_OK);
    EXPECT_EQ(length, expected.size());
    char small[4];
    length = sizeof small;
    EXPECT_EQ(trebunListReaders(small, &length, SC_CONNECT_SCOPE_USER), SC_E_INSUFFICIENT_BUFFER);
}

TEST_F(SimulatorReader, ConnectionProtocols)
{
    struct Case {
        const char *name;
        unsigned long cardProtocols;
        // Protocol bits as in the connect flags; shifted right by 12 they take their place in the
        // reader options. With 0 the options are cleared and no preference is stated.
        std::uint32_t asked;
        std::uint32_t active;
    };
    const Case cases[] = {
        {"none asked", SCSIM_PROTOCOL_T0 | SCSIM_PROTOCOL_T1, 0, SC_CONNECT_PROTO_T0},
        {"raw alone is asked as T=1", SCSIM_PROTOCOL_T0 | SCSIM_PROTOCOL_T1, SC_CONNECT_PROTO_RAW, SC_CONNECT_PROTO_T1},
        {"T=1 card", SCSIM_PROTOCOL_T1, 0, SC_CONNECT_PROTO_T1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCard card(Bytes{0x3B, 0x00}, c.cardProtocols);
        insert(kReader0, card);
        SCReaderTrebun reader(kReader0);
        ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER), SC_OK);
        // Named protocols reach the subsystem only with option 0x8 and
        // preferred protocols; the raw bit is the preferred one here.
        reader.SetOptions(c.asked ? SC_READER_OPT_USE_PREFERRED | (c.asked >> 12) : 0);
        ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        EXPECT_EQ(reader.GetConnectFlags() & SC_CONNECT_PROTO_MASK, c.active);
        ASSERT_EQ(reader.Disconnect(SC_CONNECT_LEAVE_CARD), SC_OK);
        remove(kReader0);
    }

    ScriptedCard t1Only(Bytes{0x3B, 0x00}, SCSIM_PROTOCOL_T1);
    insert(kReader0, t1Only);
    SCReaderTrebun reader(kReader0);
    ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER), SC_OK);
    // The card speaks T=1 only, and the preference names a protocol it does not have.
    reader.SetOptions(SC_READER_OPT_USE_PREFERRED | 0x10);
    EXPECT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_E_COMM_FAILED);  // mismatch has no row here
    EXPECT_FALSE(reader.IsConnected());

    SCReaderTrebun empty(kReader1);
    ASSERT_EQ(empty.Init(SC_CONNECT_SCOPE_USER), SC_OK);
    EXPECT_EQ(empty.Connect(SC_CONNECT_ONLY), SC_E_NO_SMARTCARD);
}

TEST_F(SimulatorReader, IsoCardExchangesUnderT0)
{
    IsoCard card = personalisedCard(SCSIM_PROTOCOL_T0);
    insert(kReader0, card);
    auto reader = connected(0);
    Bytes response;

    // SELECT with FCI: 61xx completed by the reader's GET RESPONSE.
    ASSERT_EQ(transmit(*reader, "00 A4 00 00 2F 00", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x9000);
    // The file control data reads: 62 with 8 bytes, 80 02 giving the size 0007, and 83 02 giving
    // the identifier 2F00.
    EXPECT_EQ(toHex(response), "62088002000783022f00");

    // READ BINARY asking more than the file holds: the card's 6Cxx reaches the caller.
    ASSERT_EQ(transmit(*reader, "00 B0 00 00", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x6C07);
    // Asking for exactly the 7 bytes named by 6C07 succeeds; the reader does not repeat the
    // command by itself.
    ASSERT_EQ(transmit(*reader, "00 B0 00 00", response, 7), SC_OK);
    EXPECT_EQ(toHex(response), "61054f03a00001");

    // PIN, environment and signature.
    ASSERT_EQ(transmit(*reader, "00 20 00 81 31 32 33 35", response), SC_OK);
    // 63C2 counts the tries left: 2 of 3 after one wrong PIN. The correct PIN then brings the
    // counter back to 3.
    EXPECT_EQ(reader->GetLastSw(), 0x63C2);
    ASSERT_EQ(transmit(*reader, "00 20 00 81 31 32 33 34", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x9000);
    EXPECT_EQ(card.triesLeft(0x81), 3);
    // The signature needs the key chosen here and the PIN verified before;
    // IsoCardRecordsPinsAndConditions shows 6985 and 6982 when one of them is lacking.
    ASSERT_EQ(transmit(*reader, "00 22 41 B6 84 01 01", response), SC_OK);
    ASSERT_EQ(transmit(*reader, "00 2A 9E 9A DE AD BE EF", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x9000);
    EXPECT_EQ(response, IsoCard::signatureOf(Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST_F(SimulatorReader, IsoCardExchangesUnderT1)
{
    IsoCard card = personalisedCard(SCSIM_PROTOCOL_T1);
    insert(kReader0, card);
    auto reader = connected(0);
    ASSERT_EQ(reader->GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T1);
    Bytes response;
    ASSERT_EQ(transmit(*reader, "00 A4 00 00 2F 00", response), SC_OK);
    EXPECT_EQ(toHex(response), "62088002000783022f00");
    ASSERT_EQ(transmit(*reader, "00 84 00 00", response, 8), SC_OK);
    EXPECT_EQ(response.size(), 8u);

    // A reset loses the verified PIN.
    ASSERT_EQ(transmit(*reader, "00 20 00 81 31 32 33 34", response), SC_OK);
    // VERIFY without data asks for the state: 9000 while the PIN is verified, 63C3 after the
    // reset, with all three tries still left.
    ASSERT_EQ(transmit(*reader, "00 20 00 81", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x9000);
    ASSERT_EQ(reader->Reconnect(SC_CONNECT_RESET_CARD), SC_OK);
    ASSERT_EQ(transmit(*reader, "00 20 00 81", response), SC_OK);
    EXPECT_EQ(reader->GetLastSw(), 0x63C3);
}

// The simulator's calls are traced as the PC/SC ones are, under its own
// subsystem name and with the prefix before the function name.
TEST_F(SimulatorReader, TraceOfStateAndTransmitCalls)
{
    orvalis::test::TempDir dir;
    const auto file = dir.file("trace.txt");
    ASSERT_EQ(setCardTraceFile(file.c_str()), 0);
    setTrebunTrace(true);
    ScriptedCard card(Bytes{0x3B, 0x00}, SCSIM_PROTOCOL_T1);
    insert(kReader0, card);
    {
        auto reader = connected(0);
        EXPECT_GE(reader->GetState(false), 0);
        Bytes response;
        transmit(*reader, "00 B0 00 00", response);
    }
    setTrebunTrace(false);
    stopCardTrace();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    const std::string call = std::string("TIRVA-SECK: ") + SCSIM_PREFIX;
    // Only fragments are compared, because the context handle that follows the first one can
    // differ from run to run.
    for (const std::string &expected :
         {call + "SCardGetStatusChange() [start   ]: GetStatusChange(Sim Reader 0), hContext: ",
          std::string(", timeout: 0 ms, lastState: 00000000"), std::string("GetStatusChange(Sim Reader 0), newState: "),
          call + "SCardTransmit() [complete]: OK: _TransmitAPDU(Sim Reader 0), received: "}) {
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\n" << lines;
    }
}

TEST_F(SimulatorReader, DisconnectDisposition)
{
    struct Case {
        const char *name;
        std::uint32_t connectFlags;
        std::uint32_t disconnectFlags;
        int resets;
    };
    // No disposition leaves the card alone just as SC_CONNECT_LEAVE_CARD does, and unpowering
    // counts as a reset. The last row is the exception: after exclusive use the card is reset
    // although it was to be left.
    const Case cases[] = {
        {"shared, leave", 0, SC_CONNECT_LEAVE_CARD, 0},
        {"shared, no disposition", 0, 0, 0},
        {"shared, reset", 0, SC_CONNECT_RESET_CARD, 1},
        {"shared, unpower", 0, SC_CONNECT_UNPOWER_CARD, 1},
        {"exclusive, leave", SC_CONNECT_EXCLUSIVE, SC_CONNECT_LEAVE_CARD, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCard card(Bytes{0x3B, 0x00}, SCSIM_PROTOCOL_T0);
        insert(kReader0, card);
        // Inserting may itself reset the card, so counting starts afterwards. The count still
        // includes the connection: the rows with 0 show that connecting does not reset.
        const int atInsertion = card.resets();
        auto reader = connected(c.connectFlags);
        ASSERT_EQ(reader->Disconnect(c.disconnectFlags), SC_OK);
        EXPECT_EQ(card.resets() - atInsertion, c.resets);
        reader.reset();
        remove(kReader0);
    }
}

TEST_F(SimulatorReader, StateChanges)
{
    ScriptedCard card(Bytes{0x3B, 0x00}, SCSIM_PROTOCOL_T0);
    SCReaderTrebun reader(kReader0);
    ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER), SC_OK);
    EXPECT_EQ(reader.GetState(true) & SC_STATE_PRESENT, 0);
    EXPECT_EQ(reader.WaitForCardPresent(0), SC_E_TIMEOUT);

    insert(kReader0, card);
    // The reader compares with the state it saw last: the first look after the insertion reports
    // SC_STATE_CHANGED, the second finds nothing new and reports the card alone.
    const int inserted = reader.WaitForStateChange(0);
    EXPECT_EQ(inserted, SC_STATE_PRESENT | SC_STATE_CHANGED);
    EXPECT_EQ(reader.WaitForStateChange(0), SC_STATE_PRESENT);

    // Out and in again between two looks: only the event counter moved.
    remove(kReader0);
    insert(kReader0, card);
    EXPECT_EQ(reader.WaitForStateChange(5), SC_STATE_PRESENT);

    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY | SC_CONNECT_EXCLUSIVE), SC_OK);
    // The exclusive bit is shown but does not count as a change.
    EXPECT_EQ(reader.WaitForStateChange(0), SC_STATE_PRESENT | SC_STATE_EXCLUSIVE);
    std::uint8_t atr[33];
    std::uint32_t atrLength = sizeof atr;
    ASSERT_EQ(reader.GetAtr(atr, &atrLength), SC_OK);
    EXPECT_EQ(toHex(atr, atrLength), "3b00");
    // Too small a capacity still reports the length needed: 1 goes in, 2 comes back.
    atrLength = 1;
    EXPECT_EQ(reader.GetAtr(atr, &atrLength), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(atrLength, 2u);

    remove(kReader0);
    EXPECT_EQ(reader.CardState(), SC_E_CARD_REMOVED);
    Bytes response;
    EXPECT_EQ(transmit(reader, "00 B0 00 00", response), SC_E_CARD_REMOVED);
    EXPECT_EQ(reader.GetLastSw(), 0);
    EXPECT_EQ(reader.WaitForCardAbsent(0), SC_OK);
}

// The card model's own rules, as a driver sees them through the reader.
TEST_F(SimulatorReader, IsoCardRecordsPinsAndConditions)
{
    IsoCard card(SCSIM_PROTOCOL_T1);
    // Records may differ in length; they are numbered from 1, so 00 B2 02 04 returns the four
    // bytes of the second.
    card.addRecordFile(0x5031, {Bytes{0x30, 0x01, 0x01}, Bytes{0x30, 0x02, 0x02, 0x02}});
    card.setPin(0x81, Bytes{'1', '2', '3', '4'}, 2);
    insert(kReader0, card);
    auto reader = connected(0);
    Bytes response;
    struct Step {
        const char *command;
        std::uint16_t sw;
        const char *data;
    };
    // The steps share one connection and build on each other, so their order matters. With a
    // record file selected, a binary read fails with 6986; signing gives 6985 before a key is set
    // and 6982 before the PIN is verified. With two tries, the first wrong PIN gives 63C1 and the
    // second blocks it, after which even the right PIN gets 6983.
    const Step steps[] = {
        {"00 A4 00 0C 50 31", 0x9000, ""},
        {"00 B2 02 04", 0x9000, "30020202"},
        {"00 B2 03 04", 0x6A83, ""},
        {"00 B0 00 00", 0x6986, ""},
        {"00 2A 9E 9A 01 02", 0x6985, ""},
        {"00 22 41 B6 84 01 01", 0x9000, ""},
        {"00 2A 9E 9A 01 02", 0x6982, ""},
        {"00 20 00 81 39 39 39 39", 0x63C1, ""},
        {"00 20 00 81 39 39 39 39", 0x6983, ""},
        {"00 20 00 81 31 32 33 34", 0x6983, ""},
        {"00 A4 00 0C 50 32", 0x6A82, ""},
        {"80 A4 00 0C 50 31", 0x6E00, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_EQ(transmit(*reader, step.command, response), SC_OK);
        EXPECT_EQ(reader->GetLastSw(), step.sw);
        EXPECT_EQ(toHex(response), step.data);
    }
    EXPECT_EQ(card.triesLeft(0x81), 0);
}

// The lists of all active subsystems join into one; a subsystem that fails
// drops out; a subsystem taken out of the table is unloaded.
TEST_F(SimulatorReader, ReadersOfAllSubsystemsJoinIntoOneList)
{
    ASSERT_TRUE(setReaderSubsystems("PC/SC, TIRVA-SECK"));
    // Whatever was loaded or failed before is dropped, so that the list takes its PC/SC readers
    // from the fake library.
    SCReaderPcsc::UnloadPcscFunctions();
    ASSERT_EQ(SCReaderPcsc::LoadPcscFunctions(FAKE_PCSC_LIBRARY), SC_OK);
    std::unique_ptr<char[]> names;
    ASSERT_EQ(listAllReaders(names, SC_CONNECT_SCOPE_USER), SC_OK);
    std::string expected = std::string("Fake Reader") + '\0' + kReader0 + '\0' + kReader1 + '\0' + '\0';
    EXPECT_EQ(std::string(names.get(), expected.size()), expected);

    std::unique_ptr<SCReader> reader;
    ASSERT_EQ(createReaderByName(kReader1, reader, SC_CONNECT_SCOPE_USER), SC_OK);
    EXPECT_NE(dynamic_cast<SCReaderTrebun *>(reader.get()), nullptr);
    ASSERT_EQ(createReaderByName("Fake Reader", reader, SC_CONNECT_SCOPE_USER), SC_OK);
    EXPECT_NE(dynamic_cast<SCReaderPcsc *>(reader.get()), nullptr);
    // The PC/SC reader is destroyed while the functions it uses are still loaded.
    reader.reset();

    SCReaderPcsc::UnloadPcscFunctions();
    // The failure is remembered, so listAllReaders does not fall back on the system's library, and
    // PC/SC counts as failed.
    ASSERT_EQ(SCReaderPcsc::LoadPcscFunctions("liborvalis-no-such-pcsc.so"), SC_E_NO_READER_SUBSYSTEM);
    ASSERT_EQ(listAllReaders(names, SC_CONNECT_SCOPE_USER), SC_OK);
    expected = std::string(kReader0) + '\0' + kReader1 + '\0' + '\0';
    EXPECT_EQ(std::string(names.get(), expected.size()), expected);

    // Dropping PC/SC from the table unloads it: the next load is tried anew.
    ASSERT_TRUE(setReaderSubsystems("TIRVA-SECK"));
    EXPECT_EQ(SCReaderPcsc::LoadPcscFunctions(FAKE_PCSC_LIBRARY), SC_OK);
    // TearDown unloads only the Trebun functions, so the fake library is unloaded here.
    SCReaderPcsc::UnloadPcscFunctions();
}
