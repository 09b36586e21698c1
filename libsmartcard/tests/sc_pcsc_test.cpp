#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_pcsc_binding.h"
#include "libsmartcard/sc_pcsc_common.h"
#include "libsmartcard/sc_simreader.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/simulator/scsim_control.h"
#include "libsmartcard/tests/fakepcsc/fake_pcsc.h"

#include "libutils/src/vidid.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PcscBinding : public ::testing::Test {
protected:
    void SetUp() override { SCReaderPcsc::UnloadPcscFunctions(); }
    void TearDown() override
    {
        SCReaderPcsc::UnloadPcscFunctions();
        setPcscTrace(false);
        stopCardTrace();
    }
};

}  // namespace

TEST(PcscErrors, MappingToStatusCodes)
{
    struct Row {
        LONG result;
        ScStatus pcsc;
        ScStatus simulator;
    };
    const Row rows[] = {
        {SCARD_S_SUCCESS, SC_OK, SC_OK},
        {SC_WIN_ERROR_INVALID_HANDLE, SC_E_READER_SUBSYSTEM_RESTARTED, SC_E_READER_SUBSYSTEM_RESTARTED},
        {SCARD_E_INVALID_HANDLE, SC_E_READER_SUBSYSTEM_RESTARTED, SC_E_READER_SUBSYSTEM_RESTARTED},
        {SC_WIN_ERROR_NOT_SUPPORTED, SC_E_CARD_PROTO_MISMATCH, SC_E_COMM_FAILED},
        {SCARD_E_PROTO_MISMATCH, SC_E_CARD_PROTO_MISMATCH, SC_E_COMM_FAILED},
        {SC_WIN_ERROR_UNRECOGNIZED_MEDIA, SC_E_CARD_UNSUPPORTED, SC_E_COMM_FAILED},
        {SC_WIN_ERROR_NO_MEDIA_IN_DRIVE, SC_E_NO_SMARTCARD, SC_E_NO_SMARTCARD},
        {SCARD_W_UNRESPONSIVE_CARD, SC_E_CARD_UNSUPPORTED, SC_E_CARD_UNSUPPORTED},
        {SCARD_E_INSUFFICIENT_BUFFER, SC_E_INSUFFICIENT_BUFFER, SC_E_INSUFFICIENT_BUFFER},
        {SCARD_E_UNKNOWN_READER, SC_E_READER_NOT_FOUND, SC_E_READER_NOT_FOUND},
        {SCARD_E_SHARING_VIOLATION, SC_E_CARD_IS_USED, SC_E_CARD_IS_USED},
        {SCARD_E_NO_READERS_AVAILABLE, SC_E_READER_NOT_AVAILABLE, SC_E_READER_NOT_AVAILABLE},
        {SCARD_E_NO_SERVICE, SC_E_READER_SUBSYSTEM_NOT_RUNNING, SC_E_READER_SUBSYSTEM_NOT_RUNNING},
        {SCARD_F_COMM_ERROR, SC_E_TRANSMISSION_FAILED, SC_E_TRANSMISSION_FAILED},
        {SCARD_W_RESET_CARD, SC_E_CARD_WAS_RESET, SC_E_CARD_WAS_RESET},
        {SCARD_W_UNPOWERED_CARD, SC_E_CARD_WAS_RESET, SC_E_CARD_WAS_RESET},
        {SCARD_W_REMOVED_CARD, SC_E_CARD_REMOVED, SC_E_CARD_REMOVED},
        {SCARD_E_TIMEOUT, SC_E_COMM_FAILED, SC_E_COMM_FAILED},
        {0x12345, SC_E_COMM_FAILED, SC_E_COMM_FAILED},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.result);
        EXPECT_EQ(pcscErrorToScStatus(row.result), row.pcsc);
        EXPECT_EQ(trebunErrorToScStatus(row.result), row.simulator);
    }
}

TEST_F(PcscBinding, FailedLoadStaysFailedUntilUnloaded)
{
    EXPECT_EQ(SCReaderPcsc::LoadPcscFunctions("liborvalis-no-such-pcsc.so"), SC_E_NO_READER_SUBSYSTEM);
    EXPECT_NE(std::string(getPcscLoadError()).find("liborvalis-no-such-pcsc.so"), std::string::npos);
    EXPECT_EQ(SCReaderPcsc::LoadPcscFunctions(nullptr), SC_E_NO_READER_SUBSYSTEM);
    std::uint32_t length = 0;
    EXPECT_EQ(pcscListReaders(nullptr, &length, SC_CONNECT_SCOPE_USER), SC_E_NO_READER_SUBSYSTEM);

    SCReaderPcsc reader("Any Reader");
    EXPECT_EQ(reader.Init(SC_CONNECT_NO_PROBE), SC_E_NO_READER_SUBSYSTEM);

    SCReaderPcsc::UnloadPcscFunctions();
    EXPECT_STREQ(getPcscLoadError(), "");
    EXPECT_EQ(SCReaderPcsc::LoadPcscFunctions(nullptr), SC_OK) << getPcscLoadError();
    EXPECT_EQ(SCReaderPcsc::LoadPcscFunctions("liborvalis-no-such-pcsc.so"), SC_OK);  // already loaded
}

TEST_F(PcscBinding, LibraryWithoutTheEntryPointsIsRefused)
{
    // The simulator exports its functions under a prefix only.
    EXPECT_EQ(SCReaderPcsc::LoadPcscFunctions(SCSIM_LIBRARY), SC_E_NO_READER_SUBSYSTEM);
    // The system's text names the first missing entry point.
    EXPECT_NE(std::string(getPcscLoadError()).find("SCardEstablishContext"), std::string::npos) << getPcscLoadError();
    EXPECT_FALSE(isPcscContextValid(1));
}

TEST_F(PcscBinding, CallTraceLines)
{
    orvalis::test::TempDir dir;
    const auto file = dir.file("trace.txt");
    ASSERT_EQ(setCardTraceFile(file.c_str()), 0);
    pcscTrace("SCardConnect", false, SCARD_S_SUCCESS, nullptr);
    setPcscTrace(true);
    pcscTrace("SCardConnect", false, SCARD_S_SUCCESS, nullptr);
    pcscTrace("SCardConnect", true, SCARD_S_SUCCESS, "_Connect(%s), protocols: %d", "R", 3);
    pcscTrace("SCardConnect", true, SCARD_E_NO_SMARTCARD, "no conversion");
    pcscTrace("SCardConnect", true, SC_ERR_NO_LIBRARY, nullptr);
    pcscTrace("SCardTransmit", true, 0x1234ABCD, nullptr);
    stopCardTrace();
    const std::string text = readFile(file);
    EXPECT_EQ(text.find("PC/SC: SCardConnect() [start   ]"), text.rfind("PC/SC: SCardConnect() [start   ]"))
        << "the line before the switch was on must not be written";
    EXPECT_NE(text.find("PC/SC: SCardConnect() [complete]: OK: _Connect(R), protocols: 3"), std::string::npos);
    EXPECT_NE(text.find("PC/SC: SCardConnect() [error   ]: SCARD_E_NO_SMARTCARD (SCARD_E_NO_SMARTCARD): no conversion"),
              std::string::npos);
    EXPECT_NE(text.find("[error   ]: ERR_NO_PCSC_LIBRARY (ERR_NO_PCSC_LIBRARY)"), std::string::npos);
    EXPECT_NE(text.find("PC/SC: SCardTransmit() [error   ]: 1234abcd ("), std::string::npos);
}

// Without SCardIsValidContext a reader-list call on the context decides.
TEST(PcscContextCheck, ReaderListDecidesWithoutIsValidContext)
{
    ScPcscBinding binding;
    ASSERT_TRUE(binding.library.open(SCSIM_LIBRARY)) << binding.library.lastError();
    ASSERT_TRUE(bindEntry(binding.library, SCSIM_PREFIX, "SCardEstablishContext", binding.api.establishContext));
    ASSERT_TRUE(bindEntry(binding.library, SCSIM_PREFIX, "SCardReleaseContext", binding.api.releaseContext));
    ASSERT_TRUE(bindEntry(binding.library, SCSIM_PREFIX, "SCardListReaders", binding.api.listReaders, true));
    binding.state = 1;
    SCARDCONTEXT context = 0;
    ASSERT_EQ(binding.api.establishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), SCARD_S_SUCCESS);
    EXPECT_TRUE(scBindingContextValid(binding, context));
    ASSERT_EQ(binding.api.releaseContext(context), SCARD_S_SUCCESS);
    EXPECT_FALSE(scBindingContextValid(binding, context));
    EXPECT_FALSE(scBindingContextValid(binding, 0));
    EXPECT_FALSE(scBindingContextValid(binding, SC_INVALID_CONTEXT));
}

namespace {

// The PC/SC reader over the scripted library (which exports the five text
// functions under their A names only: its load shows the fallback).
class PcscReaderScripted : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_library = dlopen(FAKE_PCSC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        auto stateOf = reinterpret_cast<FakePcscStateFn>(dlsym(m_library, FAKE_PCSC_STATE));
        ASSERT_NE(stateOf, nullptr);
        state = stateOf();
        *state = FakePcscState{};
        SCReaderPcsc::UnloadPcscFunctions();
        ASSERT_EQ(SCReaderPcsc::LoadPcscFunctions(FAKE_PCSC_LIBRARY), SC_OK) << getPcscLoadError();
    }
    void TearDown() override
    {
        SCReaderPcsc::UnloadPcscFunctions();
        if (m_library != nullptr)
            dlclose(m_library);
    }

    FakePcscState *state = nullptr;

private:
    void *m_library = nullptr;
};

using Connects = std::vector<std::pair<DWORD, DWORD>>;
constexpr DWORD kAny = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;

}  // namespace

// The trial connection of Init and what ends it.
TEST_F(PcscReaderScripted, InitProbesTheReader)
{
    struct Case {
        const char *name;
        std::vector<LONG> answers;
        ScStatus result;
        Connects connects;
        bool vendorRead;
    };
    const Case cases[] = {
        {"card present", {}, SC_OK, {{SCARD_SHARE_SHARED, kAny}}, true},
        {"no card: direct", {SCARD_E_NO_SMARTCARD}, SC_OK,
         {{SCARD_SHARE_SHARED, kAny}, {SCARD_SHARE_DIRECT, 0}}, true},
        {"invalid value twice: raw, then 4", {SCARD_E_INVALID_VALUE, SCARD_E_INVALID_VALUE}, SC_OK,
         {{SCARD_SHARE_SHARED, kAny}, {SCARD_SHARE_DIRECT, SCARD_PROTOCOL_RAW}, {SCARD_SHARE_DIRECT, 4}}, true},
        {"shared elsewhere: once more", {SCARD_E_SHARING_VIOLATION}, SC_OK,
         {{SCARD_SHARE_SHARED, kAny}, {SCARD_SHARE_SHARED, kAny}}, true},
        {"other failures still succeed", {SCARD_E_NO_SMARTCARD, SCARD_E_PROTO_MISMATCH}, SC_OK,
         {{SCARD_SHARE_SHARED, kAny}, {SCARD_SHARE_DIRECT, 0}}, false},
        {"service stopped", {SCARD_E_SERVICE_STOPPED}, SC_E_READER_SUBSYSTEM_NOT_RUNNING,
         {{SCARD_SHARE_SHARED, kAny}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *state = FakePcscState{};
        state->connectResults = c.answers;
        SCReaderPcsc reader(FAKE_PCSC_READER);
        EXPECT_EQ(reader.Init(SC_CONNECT_SCOPE_USER), c.result);
        EXPECT_EQ(state->connects, c.connects);
        EXPECT_EQ(reader.GetVendorName() != nullptr, c.vendorRead);
        if (c.vendorRead) {
            EXPECT_STREQ(reader.GetVendorName(), "Fake Vendor");
        }
        EXPECT_EQ(reader.IsInitialized(), c.result == SC_OK);
        EXPECT_EQ(state->released, c.result == SC_OK ? 0 : 1);
    }
}

TEST_F(PcscReaderScripted, UnresponsiveCardIsRetriedWithT0Once)
{
    struct Case {
        const char *name;
        std::uint32_t options;
        std::vector<LONG> answers;
        ScStatus result;
        Connects connects;
    };
    const Connects retried{{SCARD_SHARE_SHARED, kAny}, {SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0}};
    const Case cases[] = {
        {"T=0 or T=1 asked", 0, {SCARD_W_UNRESPONSIVE_CARD}, SC_OK, retried},
        {"at most one retry", 0, {SCARD_W_UNRESPONSIVE_CARD, SCARD_W_UNRESPONSIVE_CARD}, SC_E_CARD_UNSUPPORTED,
         retried},
        {"T=1 alone asked", SC_READER_OPT_USE_PREFERRED | 0x20, {SCARD_W_UNRESPONSIVE_CARD},
         SC_E_CARD_UNSUPPORTED, {{SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *state = FakePcscState{};
        SCReaderPcsc reader(FAKE_PCSC_READER);
        ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
        reader.SetOptions(c.options);
        state->connectResults = c.answers;
        EXPECT_EQ(reader.Connect(SC_CONNECT_ONLY), c.result);
        EXPECT_EQ(state->connects, c.connects);
    }
}

TEST_F(PcscReaderScripted, ConnectionStateAndDisposition)
{
    SCReaderPcsc reader(FAKE_PCSC_READER);
    ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);

    state->connectResults = {SCARD_W_REMOVED_CARD};
    EXPECT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_E_NO_SMARTCARD);

    state->activeProtocol = SCARD_PROTOCOL_RAW;
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY | SC_CONNECT_EXCLUSIVE), SC_OK);
    EXPECT_EQ(reader.GetConnectFlags() & (SC_CONNECT_PROTO_MASK | SC_CONNECT_EXCLUSIVE | SC_CONNECT_SHARED),
              SC_CONNECT_PROTO_RAW | SC_CONNECT_EXCLUSIVE);
    EXPECT_EQ(reader.CardState(), SC_OK);
    state->cardState = SCARD_ABSENT;
    EXPECT_EQ(reader.CardState(), SC_E_CARD_REMOVED);

    for (const auto &[flags, disposition] : {std::pair{SC_CONNECT_EXCLUSIVE, SCARD_RESET_CARD},
                                             std::pair{SC_CONNECT_EXCLUSIVE | SC_CONNECT_LEAVE_CARD, SCARD_LEAVE_CARD},
                                             std::pair{SC_CONNECT_UNPOWER_CARD, SCARD_UNPOWER_CARD}}) {
        SCOPED_TRACE(flags);
        if (!reader.IsConnected()) {
            ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY | SC_CONNECT_EXCLUSIVE), SC_OK);
        }
        ASSERT_EQ(reader.Disconnect(flags), SC_OK);
        EXPECT_EQ(state->dispositions.back(), static_cast<DWORD>(disposition));
    }

    // A shared connection is left as it is unless a disposition is asked.
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    ASSERT_EQ(reader.Disconnect(0), SC_OK);
    EXPECT_EQ(state->dispositions.back(), static_cast<DWORD>(SCARD_LEAVE_CARD));
}

TEST_F(PcscReaderScripted, ReconnectOfUnrecognisedMediaConnectsAgain)
{
    SCReaderPcsc reader(FAKE_PCSC_READER);
    ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
    state->reconnectResult = SC_WIN_ERROR_UNRECOGNIZED_MEDIA;
    state->activeProtocol = SCARD_PROTOCOL_T1;
    ASSERT_EQ(reader.Reconnect(SC_CONNECT_RESET_CARD), SC_OK);
    EXPECT_EQ(state->dispositions, std::vector<DWORD>{SCARD_RESET_CARD});
    EXPECT_EQ(state->connects.size(), 2u);
    EXPECT_EQ(reader.GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T1);
}

// pcsc-lite's answers while another program holds the card in a transaction
// (sharing violation) or has reset it: the status and a reconnection wait for
// the card, a transaction acknowledges the reset and CardState reports it once.
TEST_F(PcscReaderScripted, CardOfAnotherProgramIsWaitedFor)
{
    SCReaderPcsc reader(FAKE_PCSC_READER);
    ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
    ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);

    state->statusResults = {SCARD_E_SHARING_VIOLATION, SCARD_E_SHARING_VIOLATION};
    EXPECT_EQ(reader.CardState(), SC_OK);
    EXPECT_TRUE(state->statusResults.empty());

    state->reconnectResults = {SCARD_E_SHARING_VIOLATION};
    EXPECT_EQ(reader.Reconnect(SC_CONNECT_LEAVE_CARD), SC_OK);
    EXPECT_EQ(state->reconnects, 2);

    state->reconnectInits.clear();
    state->lockResults = {SCARD_W_RESET_CARD};
    ASSERT_EQ(reader.BeginTransaction(), SC_OK);
    EXPECT_EQ(reader.GetTransactionDepth(), 1);
    EXPECT_EQ(state->reconnectInits, std::vector<DWORD>{SCARD_LEAVE_CARD});
    EXPECT_EQ(reader.EndTransaction(false), SC_OK);
    EXPECT_EQ(reader.CardState(), SC_E_CARD_WAS_RESET);
    EXPECT_EQ(reader.CardState(), SC_OK);

    // A reset that stays: the transaction fails with it after one acknowledgement.
    state->reconnectInits.clear();
    state->lockResults = {SCARD_W_RESET_CARD, SCARD_W_RESET_CARD};
    EXPECT_EQ(reader.BeginTransaction(), SC_E_CARD_WAS_RESET);
    EXPECT_EQ(reader.GetTransactionDepth(), 0);
    EXPECT_EQ(state->reconnectInits.size(), 1u);
}

// The library has no SCardIsValidContext: the reader-list probe finds the
// context gone, and the reader reports the restarted service.
TEST_F(PcscReaderScripted, LostContextIsReportedAsRestartedService)
{
    // A reader without a context has nothing to mark as lost: Init still works.
    SCReaderPcsc fresh(FAKE_PCSC_READER);
    EXPECT_EQ(fresh.CheckContext(), SC_E_READER_SUBSYSTEM_RESTARTED);
    EXPECT_EQ(fresh.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);

    SCReaderPcsc reader(FAKE_PCSC_READER);
    ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
    EXPECT_EQ(reader.CheckContext(), SC_E_UNSUPPORTED_FEATURE);
    state->contextsValid = false;
    EXPECT_EQ(reader.CheckContext(), SC_E_READER_SUBSYSTEM_RESTARTED);
    EXPECT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_E_READER_SUBSYSTEM_RESTARTED);
    EXPECT_EQ(reader.GetState(false), SC_E_READER_SUBSYSTEM_RESTARTED);
    // The invalid context is not released, and Init may start again after Release.
    EXPECT_EQ(reader.Release(), SC_OK);
    EXPECT_EQ(state->released, 0);
    state->contextsValid = true;
    EXPECT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
}

// How a state answer counts as a change: the event counter (upper half) by
// default, the state bits outside 0x5C7 with option 0x20000.
TEST_F(PcscReaderScripted, WaitForChangeModes)
{
    constexpr DWORD kPresent = SCARD_STATE_PRESENT | 0x10000;
    constexpr DWORD kChanged = SCARD_STATE_CHANGED;
    struct Case {
        const char *name;
        std::uint32_t options;
        std::vector<std::pair<LONG, DWORD>> answers;  // after the first read of kPresent
        int result;
    };
    const Case cases[] = {
        {"counter: in-use bit alone is no change", 0,
         {{SCARD_S_SUCCESS, kChanged | kPresent | SCARD_STATE_INUSE}}, SC_STATE_PRESENT | SC_STATE_IN_USE},
        {"counter: a new count is a change", 0,
         {{SCARD_S_SUCCESS, kChanged | kPresent | SCARD_STATE_INUSE},
          {SCARD_S_SUCCESS, kChanged | SCARD_STATE_PRESENT | 0x30000}},
         SC_STATE_PRESENT | SC_STATE_CHANGED},
        {"state bits: a new count alone is no change", SC_READER_OPT_STATE_BITS,
         {{SCARD_S_SUCCESS, kChanged | SCARD_STATE_PRESENT | 0x30000}}, SC_STATE_PRESENT},
        {"state bits: mute is a change", SC_READER_OPT_STATE_BITS,
         {{SCARD_S_SUCCESS, kChanged | kPresent | SCARD_STATE_MUTE}},
         SC_STATE_PRESENT | SC_STATE_MUTE | SC_STATE_CHANGED},
        {"an error of the wait", 0, {{SCARD_E_NO_SERVICE, 0}}, SC_E_READER_SUBSYSTEM_NOT_RUNNING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *state = FakePcscState{};
        SCReaderPcsc reader(FAKE_PCSC_READER);
        ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
        reader.SetOptions(c.options);
        state->statusChanges = {{SCARD_S_SUCCESS, kChanged | kPresent}};
        state->statusChanges.insert(state->statusChanges.end(), c.answers.begin(), c.answers.end());
        EXPECT_EQ(reader.WaitForStateChange(60000), c.result);
        // The first read starts from nothing; every later wait from the last answer.
        ASSERT_GE(state->currentStates.size(), 2u);
        EXPECT_EQ(state->currentStates[0], 0u);
        EXPECT_EQ(state->currentStates[1], kPresent);
    }
}

TEST_F(PcscReaderScripted, StateReadOnceAndStored)
{
    SCReaderPcsc reader(FAKE_PCSC_READER);
    ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
    state->statusChanges = {{SCARD_S_SUCCESS, SCARD_STATE_CHANGED | SCARD_STATE_PRESENT | 0x10000}};
    EXPECT_EQ(reader.GetState(true), SC_STATE_PRESENT | SC_STATE_CHANGED);
    EXPECT_EQ(state->currentStates.size(), 1u);
    EXPECT_EQ(reader.WaitForStateChange(0), SC_STATE_PRESENT);
    EXPECT_EQ(state->currentStates.size(), 1u) << "a zero time-out on a stored state asks nothing";
}

// Without pcsc_stringify_error (the Windows service), an empty-and-changed
// answer is asked again at once and kept when the reader is still empty.
TEST_F(PcscReaderScripted, EmptyChangedAnswerIsConfirmed)
{
    struct Case {
        const char *name;
        std::pair<LONG, DWORD> second;
        int result;
    };
    const Case cases[] = {
        {"still empty: first answer kept", {SCARD_E_TIMEOUT, SCARD_STATE_EMPTY | 0x20000}, SC_STATE_CHANGED},
        {"present after all: second answer taken",
         {SCARD_S_SUCCESS, SCARD_STATE_CHANGED | SCARD_STATE_PRESENT | 0x30000}, SC_STATE_PRESENT | SC_STATE_CHANGED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *state = FakePcscState{};
        SCReaderPcsc reader(FAKE_PCSC_READER);
        ASSERT_EQ(reader.Init(SC_CONNECT_SCOPE_USER | SC_CONNECT_NO_PROBE), SC_OK);
        state->statusChanges = {{SCARD_S_SUCCESS, SCARD_STATE_CHANGED | SCARD_STATE_PRESENT | 0x10000},
                                {SCARD_S_SUCCESS, SCARD_STATE_CHANGED | SCARD_STATE_EMPTY | 0x20000},
                                c.second};
        ASSERT_EQ(reader.GetState(true), SC_STATE_PRESENT | SC_STATE_CHANGED);
        EXPECT_EQ(reader.WaitForStateChange(60000), c.result);
        EXPECT_EQ(state->currentStates.size(), 3u);
    }
}
