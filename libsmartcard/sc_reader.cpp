/*
 * Runs one card connection from Init through Connect and nested transactions to Disconnect or
 * Release. The public methods check the state, settle protocols and flags, and leave the real work
 * to the underscore operations of a subsystem class. Connect also obtains a card object from the
 * card creators, and that object is then told of connection and transaction events through its
 * hooks. m_flags carries the scope, sharing mode, protocols and card ownership between calls, so
 * each method replaces only its own bits. Calls made before the needed Init or Connect mostly
 * throw VididException, while card and reader failures come back as status codes.
 */
#include "libsmartcard/sc_reader.h"

#include "libutils/src/vidid.h"

#include <chrono>
#include <thread>

namespace {

// bindCard reads this at each connection, so a replacement affects only cards bound later.
SCReaderCardCreators g_cardCreators;

constexpr const char *kNotInitialised = "Czytnik musi być wcześniej zainicjowany !!!";
constexpr const char *kConnectedTwice =
    "Karty nie można podłączać dwa razy bez jej zwalniania w międzyczasie !!!";
constexpr const char *kNotConnected = "Karta musi być wcześniej podłączona!!! ";

std::uint32_t withProtocols(std::uint32_t flags, std::uint32_t protocols)
{
    return (flags & ~SC_CONNECT_PROTO_MASK) | (protocols & SC_CONNECT_PROTO_MASK);
}

std::uint32_t withDisposition(std::uint32_t flags, std::uint32_t disposition)
{
    return (flags & ~SC_CONNECT_DISPOSITION_MASK) | disposition;
}

}  // namespace

std::uint64_t scNowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setReaderCardCreators(const SCReaderCardCreators &creators)
{
    // A default-constructed set names the card layer's functions, so each null entry falls back on
    // its own.
    const SCReaderCardCreators cardLayer;
    g_cardCreators.createCard = creators.createCard != nullptr ? creators.createCard : cardLayer.createCard;
    g_cardCreators.createGenericCard =
        creators.createGenericCard != nullptr ? creators.createGenericCard : cardLayer.createGenericCard;
}

SCReader::SCReader(const char *name) : m_name(name == nullptr ? "" : name) {}

// The subsystem part of the object is already destroyed here, so _Disconnect and _Release can no
// longer be called. Only an owned card is detached and deleted. Its pointer is copied first
// because detaching may clear m_card.
SCReader::~SCReader()
{
    if (m_card != nullptr && (m_flags & SC_CONNECT_CARD_NOT_OWNED) == 0) {
        SCReaderCard *card = m_card;
        card->DetachReader();
        m_card = nullptr;
        delete card;
    }
}

ScStatus SCReader::CheckContext()
{
    m_options &= ~SC_READER_OPT_CONTEXT_CHECKED;
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCReader::ReservedReaderOperation()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

const char *SCReader::GetVendorName()
{
    return nullptr;
}

std::uint32_t SCReader::GetVendorVersion()
{
    return 0;
}

void SCReader::SetLimits(std::uint16_t maxCommandData, std::uint16_t maxResponseData,
                         std::uint16_t readerCommandLimit, std::uint16_t readerResponseLimit)
{
    m_maxCommandData = maxCommandData;
    m_maxResponseData = maxResponseData;
    m_readerCommandLimit = readerCommandLimit;
    m_readerResponseLimit = readerResponseLimit;
}

void SCReader::AttachCard(SCReaderCard *card, bool owned)
{
    VIDID_ASSERT(card);
    m_card = card;
    m_cardAttached = 1;
    if (owned)
        m_flags &= ~SC_CONNECT_CARD_NOT_OWNED;
    else
        m_flags |= SC_CONNECT_CARD_NOT_OWNED;
}

ScStatus SCReader::Init(std::uint32_t flags)
{
    VIDID_ASSERT(!m_bInited);
    ScStatus rv = _Init(&flags);
    if (rv == SC_OK) {
        // _Init works on a local copy of the flags and may change it; only its scope bits are
        // kept, and only on success.
        m_flags = (m_flags & ~SC_CONNECT_SCOPE_MASK) | (flags & SC_CONNECT_SCOPE_MASK);
        m_bInited = true;
    }
    return rv;
}

ScStatus SCReader::Release()
{
    m_resetByOther = false;
    if (m_connected) {
        // The transaction ends while the card object is still bound, so that its hook runs, and
        // the card is dropped before the reader disconnects. The result of _Disconnect is ignored;
        // the caller gets that of _Release.
        if (m_transactionDepth != 0)
            EndTransaction(true);
        dropCard(0);
        m_connected = false;
        const std::uint32_t none = 0;
        _Disconnect(&none);
    }
    m_bInited = false;
    return _Release();
}

// The card hears of the disconnection while still attached, and is then detached and, when owned,
// deleted. A card that is not owned survives, and the bit is cleared so that it does not carry
// over to the next card.
void SCReader::dropCard(std::uint32_t flags)
{
    if (m_card == nullptr)
        return;
    SCReaderCard *card = m_card;
    card->OnDisconnect(flags);
    card->DetachReader();
    m_card = nullptr;
    if ((m_flags & SC_CONNECT_CARD_NOT_OWNED) == 0)
        delete card;
    else
        m_flags &= ~SC_CONNECT_CARD_NOT_OWNED;
}

bool SCReader::chooseProtocols(std::uint32_t &flags) const
{
    // The shift turns option bits into connection bits: a forbidden 0x100 becomes 0x10000 (T=0)
    // and leaves 0xE0000 allowed. With all four forbidden nothing is left and the connection is
    // refused.
    const std::uint32_t forbidden = (m_options & SC_READER_OPT_FORBIDDEN_MASK) << 8;
    if (forbidden != 0) {
        const std::uint32_t allowed = SC_CONNECT_PROTO_MASK & ~forbidden;
        if (allowed == 0)
            return false;
        flags = withProtocols(flags, allowed);
    } else if ((flags & SC_CONNECT_PROTO_MASK) != 0 || (m_options & SC_READER_OPT_USE_PREFERRED) != 0) {
        // Preferred bits sit 12 places below the connection bits, so 0x20 becomes 0x20000 (T=1).
        flags = withProtocols(flags, (m_options & SC_READER_OPT_PREFERRED_MASK) << 12);
    }
    return true;
}

ScStatus SCReader::Connect(std::uint32_t flags)
{
    if (!m_bInited)
        throw VididException(kNotInitialised);
    if (m_connected)
        throw VididException(kConnectedTwice);
    m_resetByOther = false;
    // Only this copy receives the chosen protocols; the choice of card object below goes by the
    // caller's own flags.
    std::uint32_t requested = flags;
    if (!chooseProtocols(requested))
        return SC_E_CARD_PROTO_MISMATCH;
    m_flags = (m_flags & ~SC_CONNECT_CALLER_MASK) | (requested & SC_CONNECT_CALLER_MASK);
    ScStatus rv = _Connect(&m_flags);
    if (rv == SC_E_CARD_PROTO_MISMATCH)
        rv = connectMismatchFallback(requested);
    if (rv != SC_OK)
        return rv;
    // Must be set before BeginTransaction, which throws on a shared reader that is not connected.
    // If bindCard then fails, the reader stays connected and needs a Disconnect before the next
    // Connect.
    m_connected = true;
    if (flags & SC_CONNECT_ONLY)
        return SC_OK;
    // The card is recognised inside one transaction, so that another
    // program's reset (its logout) cannot fall between the commands. The
    // card object, made inside it, sees it end as any other: what it knew
    // of the card's selection is then unknown.
    const bool locked = m_card == nullptr && BeginTransaction() == SC_OK;
    rv = bindCard(flags);
    // Tested again because the card code that ran in bindCard may have ended the connection.
    if (locked && m_connected)
        EndTransaction(false);
    return rv;
}

// Connection after a protocol mismatch. A card left connected with a
// protocol nobody asked for is disconnected and the mismatch reported.
ScStatus SCReader::connectMismatchFallback(std::uint32_t requested)
{
    const std::uint32_t wanted = requested & SC_CONNECT_PROTO_MASK;
    ScStatus rv = SC_E_CARD_PROTO_MISMATCH;
    bool connected = false;
    // Evaluated afresh at each use, and relies on _Connect and _Reconnect writing the protocol
    // obtained into m_flags. With T=1 wanted (0x20000) and T=0 obtained (0x10000) the AND is zero,
    // so the connection is unwanted.
    auto unwanted = [&] { return connected && wanted != 0 && (m_flags & wanted) == 0; };

    if (wanted != 0 && (m_options & (SC_READER_OPT_MISMATCH_LEAVE | SC_READER_OPT_MISMATCH_RESET))) {
        // Connects with no protocol named, since the reconnections below need an open connection
        // from which to switch to the wanted one.
        m_flags = withProtocols(m_flags, 0);
        rv = _Connect(&m_flags);
        if (rv != SC_OK)
            return rv;
        connected = true;
        if (!unwanted())
            return SC_OK;
    }
    if (unwanted() && (m_options & SC_READER_OPT_MISMATCH_LEAVE)) {
        const std::uint32_t saved = m_flags;
        m_flags = withDisposition(withProtocols(m_flags, wanted), SC_CONNECT_LEAVE_CARD);
        rv = _Reconnect(&m_flags);
        if (rv == SC_OK)
            return SC_OK;
        // The reset attempt must start from the flags of the connection as it was. An error other
        // than a mismatch ends the fallback, because another protocol would not cure it.
        m_flags = saved;
        if (rv != SC_E_CARD_PROTO_MISMATCH) {
            const std::uint32_t leave = SC_CONNECT_LEAVE_CARD;
            _Disconnect(&leave);
            return rv;
        }
    }
    if (unwanted() && (m_options & SC_READER_OPT_MISMATCH_RESET)) {
        m_flags = withDisposition(withProtocols(m_flags, wanted), SC_CONNECT_RESET_CARD);
        rv = _Reconnect(&m_flags);
        // The disposition served this reconnection only and must not linger in the connection's
        // flags.
        m_flags &= ~SC_CONNECT_DISPOSITION_MASK;
        if (rv == SC_OK)
            return SC_OK;
    }
    if (m_options & SC_READER_OPT_MISMATCH_ANY) {
        m_flags = withProtocols(m_flags, 0);
        rv = connected ? _Reconnect(&m_flags) : _Connect(&m_flags);
        if (rv == SC_OK)
            return SC_OK;
    }
    if (connected) {
        const std::uint32_t leave = SC_CONNECT_LEAVE_CARD;
        _Disconnect(&leave);
        if (rv == SC_OK)
            rv = SC_E_CARD_PROTO_MISMATCH;
    }
    return rv;
}

ScStatus SCReader::bindCard(std::uint32_t flags)
{
    // Taken before the creator runs, because AttachCard overwrites both m_card and the ownership
    // bit.
    SCReaderCard *previous = m_card;
    const bool previousOwned = (m_flags & SC_CONNECT_CARD_NOT_OWNED) == 0;
    SCReaderCard *card = nullptr;
    if (flags & SC_CONNECT_GENERIC_CARD) {
        card = g_cardCreators.createGenericCard(*this);
        if (card == nullptr)
            return SC_E_NO_MEMORY;
    } else {
        ScStatus rv = g_cardCreators.createCard(*this, &card, (flags & SC_CONNECT_ALLOW_GENERIC) != 0);
        if (rv != SC_OK)
            return rv;
        if (card == nullptr)
            return SC_E_BAD_USAGE;
        if (flags & SC_CONNECT_CARD_NOT_OWNED)
            m_flags |= SC_CONNECT_CARD_NOT_OWNED;
    }
    // The creator may return the card already bound, which must then not be deleted.
    if (previous != nullptr && previous != card) {
        previous->DetachReader();
        if (previousOwned)
            delete previous;
    }
    // Set after the old card is detached, since detaching may clear m_card.
    m_card = card;
    return card->OnConnect(m_flags);
}

ScStatus SCReader::Disconnect(std::uint32_t flags)
{
    m_resetByOther = false;
    // A single _Unlock suffices at any depth, because only the outermost BeginTransaction locks.
    // The card's hook runs before the lock is given up.
    if (m_transactionDepth != 0 && (m_flags & SC_CONNECT_SHARED)) {
        if (m_card != nullptr)
            m_card->OnTransactionEnd(1);
        _Unlock();
        m_transactionDepth = 0;
    }
    dropCard(flags);
    m_connected = false;
    return _Disconnect(&flags);
}

// Default for subsystems without a reconnection of their own: the disposition in the flags goes to
// the disconnection, and the connection is then made anew.
ScStatus SCReader::_Reconnect(std::uint32_t *flags)
{
    ScStatus rv = _Disconnect(flags);
    if (rv != SC_OK)
        return rv;
    return _Connect(flags);
}

ScStatus SCReader::Reconnect(std::uint32_t flags)
{
    if (!m_connected)
        throw VididException(kNotConnected);
    std::uint32_t requested = flags;
    if (!chooseProtocols(requested))
        return SC_E_CARD_PROTO_MISMATCH;
    // The disposition is passed to _Reconnect but not stored afterwards, as SC_CONNECT_CALLER_MASK
    // leaves it out. All changes stay in the local copy until success.
    constexpr std::uint32_t kTaken = SC_CONNECT_CALLER_MASK | SC_CONNECT_DISPOSITION_MASK;
    std::uint32_t local = (m_flags & ~kTaken) | (requested & kTaken);
    // A card another program holds in a transaction is waited for.
    const std::uint32_t asked = local;
    const std::uint64_t start = scNowMs();
    ScStatus rv = _Reconnect(&local);
    while (rv == SC_E_CARD_IS_USED && scNowMs() - start < SC_CARD_IN_USE_WAIT_MS) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SC_CARD_IN_USE_RETRY_MS));
        // A failed try may have altered the flags, so each one starts from those asked for.
        local = asked;
        rv = _Reconnect(&local);
    }
    if (rv == SC_E_CARD_PROTO_MISMATCH)
        rv = reconnectMismatchFallback(local);
    if (rv != SC_OK)
        return rv;
    m_flags = (m_flags & ~SC_CONNECT_CALLER_MASK) | (local & SC_CONNECT_CALLER_MASK);
    if (m_card != nullptr)
        return m_card->OnReconnect(flags);
    return SC_OK;
}

// Tries the gentlest way first: leaving the card as it is, then resetting it, then accepting any
// protocol. Each step runs only if its option is set.
ScStatus SCReader::reconnectMismatchFallback(std::uint32_t &flags)
{
    ScStatus rv = SC_E_CARD_PROTO_MISMATCH;
    if (m_options & SC_READER_OPT_MISMATCH_LEAVE) {
        const std::uint32_t saved = flags;
        flags = withDisposition(flags, SC_CONNECT_LEAVE_CARD);
        rv = _Reconnect(&flags);
        if (rv == SC_OK)
            return SC_OK;
        flags = saved;
        if (rv != SC_E_CARD_PROTO_MISMATCH)
            return rv;
    }
    if (m_options & SC_READER_OPT_MISMATCH_RESET) {
        flags = withDisposition(flags, SC_CONNECT_RESET_CARD);
        rv = _Reconnect(&flags);
        flags &= ~SC_CONNECT_DISPOSITION_MASK;
        if (rv == SC_OK)
            return SC_OK;
    }
    if (m_options & SC_READER_OPT_MISMATCH_ANY) {
        flags = withProtocols(flags, 0);
        rv = _Reconnect(&flags);
    }
    return rv;
}

ScStatus SCReader::CardState()
{
    if (!m_connected)
        throw VididException(kNotConnected);
    if (m_resetByOther) {
        // Cleared before returning, so the reset is reported once and the next call asks the
        // reader.
        m_resetByOther = false;
        return SC_E_CARD_WAS_RESET;
    }
    return _CardState(nullptr, nullptr);
}

ScStatus SCReader::GetAtr(std::uint8_t *buffer, std::uint32_t *length)
{
    if (!m_connected)
        throw VididException(kNotConnected);
    VIDID_ASSERT(length);
    return _CardState(buffer, length);
}

int SCReader::GetState(bool useLastState)
{
    if (!m_bInited)
        throw VididException(kNotInitialised);
    return _WaitForChange(0, useLastState);
}

int SCReader::WaitForStateChange(std::uint32_t timeoutMs)
{
    if (!m_bInited)
        throw VididException(kNotInitialised);
    return _WaitForChange(timeoutMs, true);
}

ScStatus SCReader::WaitForCardPresent(std::uint32_t timeoutMs)
{
    return waitForCard(timeoutMs, true);
}

ScStatus SCReader::WaitForCardAbsent(std::uint32_t timeoutMs)
{
    return waitForCard(timeoutMs, false);
}

ScStatus SCReader::waitForCard(std::uint32_t timeoutMs, bool present)
{
    if (!m_bInited)
        throw VididException(kNotInitialised);
    // A mute card does not count as present: state 0x3 fails, while 0x1 and 0x5 (present and in
    // use) pass. Absence looks at the present bit alone.
    auto reached = [present](int state) {
        return present ? (state & (SC_STATE_PRESENT | SC_STATE_MUTE)) == SC_STATE_PRESENT
                       : (state & SC_STATE_PRESENT) == 0;
    };
    // Asks for the current state without waiting, so a condition already met returns at once.
    // Negative values are error codes.
    int state = _WaitForChange(0, false);
    if (state < 0)
        return state;
    if (reached(state))
        return SC_OK;
    std::uint64_t start = scNowMs();
    for (;;) {
        state = WaitForStateChange(timeoutMs);
        if (state < 0)
            return state;
        if (reached(state))
            return SC_OK;
        if (timeoutMs == 0)
            return SC_E_TIMEOUT;
        if (timeoutMs != SC_INFINITE_TIMEOUT) {
            // The pause keeps a wait that returns immediately from spinning, and makes at least
            // one millisecond pass per round, so the time left always shrinks.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::uint64_t now = scNowMs();
            const std::uint64_t elapsed = now - start;
            if (elapsed > timeoutMs)
                return SC_E_TIMEOUT;
            // A state change that does not help uses up part of the time: of 5000 ms, a wake-up
            // after 1200 leaves 3800. The check above keeps this from going below zero, and
            // exactly zero allows one last poll.
            timeoutMs -= static_cast<std::uint32_t>(elapsed);
            start = now;
        }
    }
}

ScStatus SCReader::BeginTransaction()
{
    // Without sharing there is nothing to lock, so the call succeeds without counting, and
    // EndTransaction does likewise.
    if ((m_flags & SC_CONNECT_SHARED) == 0)
        return SC_OK;
    if (!m_connected)
        throw VididException(kNotConnected);
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        return SC_OK;
    }
    ScStatus rv = _Lock();
    // Reconnect calls the card's OnReconnect, which may begin a transaction itself; the flag stops
    // that inner call from starting another acknowledgement.
    if (rv == SC_E_CARD_WAS_RESET && !m_acknowledgingReset) {
        // Another program reset the card since our last command (its logout
        // does). The reset is acknowledged by a reconnection that leaves the
        // card as it is, the card locked again, and CardState reports it once.
        struct Acknowledging {
            bool &flag;
            // Clears the flag on every way out of the block, including an exception from
            // Reconnect.
            ~Acknowledging() { flag = false; }
        } acknowledging{m_acknowledgingReset};
        m_acknowledgingReset = true;
        rv = Reconnect((m_flags & (SC_CONNECT_EXCLUSIVE | SC_CONNECT_SHARED | SC_CONNECT_PROTO_MASK)) |
                       SC_CONNECT_LEAVE_CARD);
        if (rv == SC_OK) {
            m_resetByOther = true;
            rv = _Lock();
        }
    }
    if (rv != SC_OK)
        return rv;
    // Set before the hook, so that a transaction begun by the card inside it only raises the
    // depth. If the hook fails, the count and the lock are both undone.
    m_transactionDepth = 1;
    if (m_card != nullptr) {
        rv = m_card->OnTransactionStart(1);
        if (rv != SC_OK) {
            --m_transactionDepth;
            _Unlock();
            return rv;
        }
    }
    return SC_OK;
}

ScStatus SCReader::EndTransaction(bool force)
{
    if ((m_flags & SC_CONNECT_SHARED) == 0 || m_transactionDepth == 0)
        return SC_OK;
    // Inner levels only lower the count. Force ends all levels with one unlock: depth 3 goes
    // straight to 0.
    if (m_transactionDepth == 1 || force) {
        if (m_card != nullptr)
            m_card->OnTransactionEnd(force ? 1 : m_transactionDepth);
        ScStatus rv = _Unlock();
        if (force) {
            m_transactionDepth = 0;
            return rv;
        }
        // An unforced end whose unlock fails keeps the depth at 1, so the transaction still counts
        // as open and can be ended again. A forced end clears the depth whatever the result.
        if (rv != SC_OK)
            return rv;
    }
    --m_transactionDepth;
    return SC_OK;
}
