#pragma once

#include "libsmartcard/sc_status.h"

#include <cstdint>
#include <memory>
#include <string>

class SCReader;

// Connection flags.
constexpr std::uint32_t SC_CONNECT_SCOPE_MASK = 0x7;
constexpr std::uint32_t SC_CONNECT_SCOPE_USER = 0x1;
constexpr std::uint32_t SC_CONNECT_SCOPE_SYSTEM = 0x2;
constexpr std::uint32_t SC_CONNECT_NO_PROBE = 0x8;
constexpr std::uint32_t SC_CONNECT_EXCLUSIVE = 0x10;
constexpr std::uint32_t SC_CONNECT_SHARED = 0x20;
constexpr std::uint32_t SC_CONNECT_ALLOW_GENERIC = 0x40;
constexpr std::uint32_t SC_CONNECT_ONLY = 0x80;
constexpr std::uint32_t SC_CONNECT_GENERIC_CARD = 0x100;
constexpr std::uint32_t SC_CONNECT_CARD_NOT_OWNED = 0x800;
constexpr std::uint32_t SC_CONNECT_LEAVE_CARD = 0x1000;
constexpr std::uint32_t SC_CONNECT_RESET_CARD = 0x2000;
constexpr std::uint32_t SC_CONNECT_UNPOWER_CARD = 0x4000;
constexpr std::uint32_t SC_CONNECT_DISPOSITION_MASK = 0x7000;
constexpr std::uint32_t SC_CONNECT_PROTO_T0 = 0x10000;
constexpr std::uint32_t SC_CONNECT_PROTO_T1 = 0x20000;
constexpr std::uint32_t SC_CONNECT_PROTO_RAW = 0x40000;
constexpr std::uint32_t SC_CONNECT_PROTO_TCL = 0x80000;
constexpr std::uint32_t SC_CONNECT_PROTO_MASK = 0xF0000;
// The bits a caller hands to Connect and Reconnect.
constexpr std::uint32_t SC_CONNECT_CALLER_MASK = 0xF03F0;

// Reader options.
constexpr std::uint32_t SC_READER_OPT_PINPAD_MASK = 0x3;
constexpr std::uint32_t SC_READER_OPT_PINPAD_DISABLED = 0x1;
constexpr std::uint32_t SC_READER_OPT_PINPAD_FORCED = 0x2;
constexpr std::uint32_t SC_READER_OPT_CONTEXT_CHECKED = 0x4;
constexpr std::uint32_t SC_READER_OPT_USE_PREFERRED = 0x8;
constexpr std::uint32_t SC_READER_OPT_PREFERRED_MASK = 0xF0;
constexpr std::uint32_t SC_READER_OPT_FORBIDDEN_MASK = 0xF00;
constexpr std::uint32_t SC_READER_OPT_MISMATCH_LEAVE = 0x1000;
constexpr std::uint32_t SC_READER_OPT_SHARE_FAIL_RECONNECT = 0x2000;
constexpr std::uint32_t SC_READER_OPT_MISMATCH_RESET = 0x4000;
constexpr std::uint32_t SC_READER_OPT_SHARE_FAIL_RESET = 0x8000;
constexpr std::uint32_t SC_READER_OPT_MISMATCH_ANY = 0x10000;
constexpr std::uint32_t SC_READER_OPT_STATE_BITS = 0x20000;
constexpr std::uint32_t SC_READER_OPT_NO_PROBE = 0x40000;

// Reader state word of the wait operations.
constexpr int SC_STATE_PRESENT = 0x1;
constexpr int SC_STATE_MUTE = 0x2;
constexpr int SC_STATE_IN_USE = 0x4;
constexpr int SC_STATE_EXCLUSIVE = 0xC;
constexpr int SC_STATE_CHANGED = 0x8000;

constexpr std::uint32_t SC_INFINITE_TIMEOUT = 0xFFFFFFFFu;

// Milliseconds of a steady clock (time-outs of the wait operations).
std::uint64_t scNowMs();

// How long a card in use by another program (pcsc-lite's sharing violation
// while that program holds a transaction) is waited for, and the pause
// between two tries.
constexpr std::uint64_t SC_CARD_IN_USE_WAIT_MS = 30000;
constexpr std::uint32_t SC_CARD_IN_USE_RETRY_MS = 10;

// The card side of a reader connection. The card layer derives its card
// class from it; the reader calls these hooks on connection events.
class SCReaderCard {
public:
    virtual ~SCReaderCard() = default;
    virtual ScStatus DetachReader() = 0;
    virtual ScStatus OnConnect(std::uint32_t flags) = 0;
    virtual void OnDisconnect(std::uint32_t flags) = 0;
    virtual ScStatus OnReconnect(std::uint32_t flags) = 0;
    virtual ScStatus OnTransactionStart(int depth) = 0;
    virtual void OnTransactionEnd(int depth) = 0;
    // Card trace flags, and the card's trace lines: the reader traces its GET
    // RESPONSE exchanges through the card, which masks what it keeps secret.
    virtual std::uint32_t GetTraceFlags() const = 0;
    virtual void TraceCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                              const std::uint8_t *data, int lc, int expectedLength, const char *prefix) = 0;
    virtual void TraceResponse(std::uint16_t sw, const std::uint8_t *data, int length, const char *prefix) = 0;
    virtual void TraceError(ScStatus code, const char *prefix) = 0;
};

// How a connection gets its card object: the card factory (which may fall
// back to the generic card) and the generic card. The card layer defines
// both; each attaches its card to the reader (SCReader::AttachCard) before
// returning it. The reader refers to them by name, so whatever links the
// reader links the card layer with them and every connection gets its card.
ScStatus createConnectionCard(SCReader &reader, SCReaderCard **card, bool allowGeneric);
SCReaderCard *createGenericConnectionCard(SCReader &reader);

struct SCReaderCardCreators {
    ScStatus (*createCard)(SCReader &reader, SCReaderCard **card, bool allowGeneric) = createConnectionCard;
    SCReaderCard *(*createGenericCard)(SCReader &reader) = createGenericConnectionCard;
};
// Replaces the card creators of all connections (tests attach cards of their
// own); a null entry, or SCReaderCardCreators{}, restores the card layer's.
void setReaderCardCreators(const SCReaderCardCreators &creators);

// The abstract card reader: one reader name, one card connection, the card
// bound to it, a transaction depth and the APDU buffers. Subsystem classes
// implement the protected operations.
class SCReader {
public:
    virtual ScStatus WaitForCardPresent(std::uint32_t timeoutMs);
    virtual ScStatus WaitForCardAbsent(std::uint32_t timeoutMs);
    virtual int WaitForStateChange(std::uint32_t timeoutMs);
    virtual ScStatus CheckContext();
    virtual ScStatus ReservedReaderOperation();
    virtual const char *GetVendorName();
    virtual std::uint32_t GetVendorVersion();
    virtual ~SCReader();

    SCReader(const SCReader &) = delete;
    SCReader &operator=(const SCReader &) = delete;

    const char *GetName() const { return m_name.c_str(); }
    SCReaderCard *GetCard() const { return m_card; }
    bool IsInitialized() const { return m_bInited; }
    bool IsConnected() const { return m_connected; }
    std::uint32_t GetConnectFlags() const { return m_flags; }
    std::uint16_t GetLastSw() const { return m_lastSw; }
    int GetTransactionDepth() const { return m_transactionDepth; }
    // A reset by another program acknowledged and not yet reported by
    // CardState; asking leaves it to be reported.
    bool WasResetByOther() const { return m_resetByOther; }
    // The commands this reader has sent that another program's reset kept
    // from the card (the reset reported, or the card's protocol lost), so
    // that a step whose failed reads are not answered can tell it was upset.
    std::uint32_t GetUpsetCommands() const { return m_upsetCommands; }

    ScStatus Init(std::uint32_t flags);
    ScStatus Release();
    ScStatus Connect(std::uint32_t flags);
    ScStatus Disconnect(std::uint32_t flags);
    ScStatus Reconnect(std::uint32_t flags);
    ScStatus CardState();
    ScStatus GetAtr(std::uint8_t *buffer, std::uint32_t *length);
    int GetState(bool useLastState);
    ScStatus BeginTransaction();
    ScStatus EndTransaction(bool force);
    // Builds, sends and completes one APDU; `responseLength` holds the
    // buffer's capacity on entry and the received data length on return.
    ScStatus TransmitApdu(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                          const std::uint8_t *data, std::uint32_t dataLength,
                          std::uint8_t *response, std::uint32_t *responseLength);
    std::uint32_t GetMaxResponseLength() const;
    std::uint32_t GetMaxCommandLength() const;

    // Binding of a card object (called by the card's attach and detach).
    void AttachCard(SCReaderCard *card, bool owned);
    void ClearCard() { m_card = nullptr; }

    // Options and limits per reader model (the module sets them).
    std::uint32_t GetOptions() const { return m_options; }
    void SetOptions(std::uint32_t options) { m_options = options; }
    void SetLimits(std::uint16_t maxCommandData, std::uint16_t maxResponseData,
                   std::uint16_t readerCommandLimit, std::uint16_t readerResponseLimit);

protected:
    explicit SCReader(const char *name);

    virtual ScStatus _Init(std::uint32_t *flags) = 0;
    virtual ScStatus _Release() = 0;
    virtual int _WaitForChange(std::uint32_t timeoutMs, bool useLastState) = 0;
    virtual ScStatus _Connect(std::uint32_t *flags) = 0;
    virtual ScStatus _Disconnect(const std::uint32_t *flags) = 0;
    virtual ScStatus _Reconnect(std::uint32_t *flags);
    virtual ScStatus _CardState(std::uint8_t *atr, std::uint32_t *atrLength) = 0;
    virtual ScStatus _Lock() = 0;
    virtual ScStatus _Unlock() = 0;
    virtual ScStatus _TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength,
                                   std::uint8_t *response, std::uint32_t *responseLength) = 0;

    // The flags of the current connection (subsystem classes read the
    // protocol and the exclusive bit from them).
    std::uint32_t &connectFlags() { return m_flags; }

private:
    ScStatus waitForCard(std::uint32_t timeoutMs, bool present);
    // The requested protocols of Connect/Reconnect (step 2); false when the
    // options forbid every protocol.
    bool chooseProtocols(std::uint32_t &flags) const;
    ScStatus connectMismatchFallback(std::uint32_t requested);
    ScStatus reconnectMismatchFallback(std::uint32_t &flags);
    ScStatus bindCard(std::uint32_t flags);
    void dropCard(std::uint32_t flags);
    bool ensureBuffers(std::uint32_t commandSize, std::uint32_t responseSize);
    ScStatus getResponseLoop(std::uint8_t *out, std::uint32_t capacity);
    void countUpset(ScStatus rv)
    {
        if (rv == SC_E_CARD_WAS_RESET || rv == SC_E_CARD_PROTO_MISMATCH)
            ++m_upsetCommands;
    }
    std::uint32_t maxCommandData() const;
    std::uint32_t maxResponseData() const;
    bool protocolIs(std::uint32_t protocol) const
    {
        return (m_flags & SC_CONNECT_PROTO_MASK) == protocol;
    }

    std::uint8_t m_cardAttached = 1;
    std::uint16_t m_lastSw = 0;
    std::unique_ptr<std::uint8_t[]> m_command;
    std::uint32_t m_commandSize = 0;
    std::unique_ptr<std::uint8_t[]> m_response;
    std::uint32_t m_responseSize = 0;
    std::uint32_t m_flags = 0;
    bool m_bInited = false;
    bool m_connected = false;
    std::string m_name;
    SCReaderCard *m_card = nullptr;
    int m_transactionDepth = 0;
    // A reset by another program, acknowledged when a transaction began and
    // not yet reported by CardState.
    bool m_resetByOther = false;
    std::uint32_t m_upsetCommands = 0;
    bool m_acknowledgingReset = false;
    std::uint32_t m_options = 0;
    std::uint16_t m_maxCommandData = 255;
    std::uint16_t m_maxResponseData = 256;
    std::uint16_t m_readerCommandLimit = 0xFFFF;
    std::uint16_t m_readerResponseLimit = 0xFFFF;
};

// The reader-subsystem table.
constexpr std::size_t SC_SUBSYSTEM_NAME_MAX = 31;
constexpr const char *SC_SUBSYSTEM_PCSC = "PC/SC";
constexpr const char *SC_SUBSYSTEM_SIMULATOR = "TIRVA-SECK";

bool setReaderSubsystems(const char *list);
bool isReaderSubsystemEnabled(const char *name);
// One multi-string of the readers of all active subsystems.
ScStatus listAllReaders(std::unique_ptr<char[]> &out, std::uint32_t scope);
ScStatus createReaderByName(const char *name, std::unique_ptr<SCReader> &out,
                            std::uint32_t scope);
void unloadReaderSubsystems();
