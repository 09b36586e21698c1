// The card simulator. Readers, contexts and connections live in one table
// under a lock; status-change queries answer at once (a time-out is reported
// when nothing changed) and never block.
#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/simulator/scsim_control.h"

#include <winscard.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Plays the PC/SC service inside the process: control functions fill a table of readers and card
// models, and the SCard functions answer from that same table. A session needs a reader, a card, a
// context and a connection, in that order; after that, status, transactions and APDUs go by the
// connection's handle alone. Each exported function locks the table before it touches it, and
// connectedCard decides whether a handle still reaches the card it was opened on. The macro gives
// the functions unmangled, visible names, so they can be looked up in the loaded library.
#define SCSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The card is borrowed, and null means an empty reader. The insertion and reset counters let a
// connection find out later that its card was swapped or reset.
struct Reader {
    std::string name;
    ScSimCard *card = nullptr;
    unsigned insertion = 0;   // changes with every insertion
    unsigned resets = 0;      // changes with every reset
    DWORD events = 0;         // event counter (insertions and removals)
    // 0 means no transaction; no connection has that handle, as numbering starts at 0x1000.
    SCARDHANDLE transactionHolder = 0;
};

// Names its reader instead of pointing to it, because the readers vector may move its elements
// when it grows. Both counters are copies of the reader's, as this connection last saw them.
struct Connection {
    std::string reader;
    DWORD protocol = 0;
    bool exclusive = false;
    unsigned insertion = 0;
    unsigned resets = 0;
};

struct Simulator {
    // Held during calls into the card model too, so a model must not call an exported function
    // from there: the mutex is not recursive.
    std::mutex lock;
    std::vector<Reader> readers;
    std::set<SCARDCONTEXT> contexts;
    std::map<SCARDHANDLE, Connection> connections;
    // Shared by contexts and connections and not set back by ScSim_Clear, so a handle from before
    // a clear does not match a new one.
    long nextHandle = 0x1000;
};

Simulator &sim()
{
    static Simulator instance;
    return instance;
}

// The result points into the readers vector: use it only under the lock, and not after a reader is
// added or the table is cleared.
Reader *findReader(Simulator &s, const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (Reader &reader : s.readers)
        if (reader.name == name)
            return &reader;
    return nullptr;
}

std::size_t connectionsOf(const Simulator &s, const std::string &reader, bool exclusiveOnly)
{
    return static_cast<std::size_t>(std::count_if(s.connections.begin(), s.connections.end(), [&](const auto &entry) {
        return entry.second.reader == reader && (!exclusiveOnly || entry.second.exclusive);
    }));
}

// The event counter sits above the state flags from bit 16 up, so a card swapped between two
// queries still shows. A first insertion without connections gives 0x10020, its removal 0x20010.
DWORD eventState(const Simulator &s, const Reader &reader)
{
    DWORD state = reader.events << 16;
    if (reader.card == nullptr)
        return state | SCARD_STATE_EMPTY;
    state |= SCARD_STATE_PRESENT;
    if (connectionsOf(s, reader.name, true) > 0)
        state |= SCARD_STATE_EXCLUSIVE;
    else if (connectionsOf(s, reader.name, false) > 0)
        state |= SCARD_STATE_INUSE;
    return state;
}

// The reader and card of a connection, or the error that ends the call.
LONG connectedCard(Simulator &s, SCARDHANDLE handle, Connection *&connection, Reader *&reader)
{
    auto found = s.connections.find(handle);
    if (found == s.connections.end())
        return SCARD_E_INVALID_HANDLE;
    connection = &found->second;
    reader = findReader(s, connection->reader.c_str());
    // Putting a card back does not revive a connection: one opened at insertion 1 fails once the
    // counter reads 2, even for the same card model.
    if (reader == nullptr || reader->card == nullptr || reader->insertion != connection->insertion)
        return SCARD_W_REMOVED_CARD;
    if (reader->resets != connection->resets) {
        // Takes over the counter before failing, so a connection hears of a reset once and its
        // next call goes through. Several resets between two calls are reported as one.
        connection->resets = reader->resets;
        return SCARD_W_RESET_CARD;
    }
    return SCARD_S_SUCCESS;
}

// Follows the PC/SC length convention: outLength brings the capacity in and takes the full size
// out, even on failure. A null out only asks for the size. Nothing is copied in part: 10 bytes for
// a buffer of 8 give SCARD_E_INSUFFICIENT_BUFFER and a length of 10.
LONG copyOut(const void *data, DWORD size, void *out, LPDWORD outLength)
{
    if (outLength == nullptr)
        return SCARD_E_INVALID_PARAMETER;
    const DWORD capacity = *outLength;
    *outLength = size;
    if (out == nullptr)
        return SCARD_S_SUCCESS;
    if (capacity < size)
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(out, data, size);
    return SCARD_S_SUCCESS;
}

}  // namespace

SCSIM_EXPORT bool ScSim_AddReader(const char *name)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    if (name == nullptr || *name == '\0' || findReader(s, name) != nullptr)
        return false;
    s.readers.push_back(Reader{name});
    return true;
}

SCSIM_EXPORT bool ScSim_InsertCard(const char *name, ScSimCard *card)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    Reader *reader = findReader(s, name);
    if (reader == nullptr || card == nullptr || reader->card != nullptr)
        return false;
    // Insertion powers the card on. This reset is not counted in resets, since connections to an
    // earlier card already fail on the insertion counter.
    card->Reset();
    reader->card = card;
    ++reader->insertion;
    ++reader->events;
    return true;
}

SCSIM_EXPORT bool ScSim_RemoveCard(const char *name)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    Reader *reader = findReader(s, name);
    if (reader == nullptr || reader->card == nullptr)
        return false;
    reader->card = nullptr;
    // The next card must not inherit a transaction. Connections stay in the table and get
    // SCARD_W_REMOVED_CARD until they are disconnected.
    reader->transactionHolder = 0;
    ++reader->events;
    return true;
}

SCSIM_EXPORT void ScSim_Clear()
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    s.readers.clear();
    s.contexts.clear();
    s.connections.clear();
}

SCSIM_EXPORT LONG ScSim_SCardEstablishContext(DWORD scope, LPCVOID, LPCVOID, LPSCARDCONTEXT context)
{
    if (context == nullptr)
        return SCARD_E_INVALID_PARAMETER;
    if (scope != SCARD_SCOPE_USER && scope != SCARD_SCOPE_SYSTEM)
        return SCARD_E_INVALID_VALUE;
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    *context = s.nextHandle++;
    s.contexts.insert(*context);
    return SCARD_S_SUCCESS;
}

SCSIM_EXPORT LONG ScSim_SCardReleaseContext(SCARDCONTEXT context)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.contexts.erase(context) == 1 ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

SCSIM_EXPORT LONG ScSim_SCardIsValidContext(SCARDCONTEXT context)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.contexts.count(context) == 1 ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

SCSIM_EXPORT LONG ScSim_SCardListReadersA(SCARDCONTEXT context, LPCSTR, LPSTR readers, LPDWORD length)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    // Unlike ScSim_SCardConnectA, this accepts a zero context, so readers can be listed before one
    // is established.
    if (context != 0 && s.contexts.count(context) == 0)
        return SCARD_E_INVALID_HANDLE;
    if (s.readers.empty())
        return SCARD_E_NO_READERS_AVAILABLE;
    // Each name ends in a NUL and one more NUL ends the list: readers A and B give A, NUL, B, NUL,
    // NUL, a length of 5.
    std::string names;
    for (const Reader &reader : s.readers) {
        names += reader.name;
        names += '\0';
    }
    names += '\0';
    return copyOut(names.data(), static_cast<DWORD>(names.size()), readers, length);
}

SCSIM_EXPORT LONG ScSim_SCardConnectA(SCARDCONTEXT context, LPCSTR name, DWORD share, DWORD protocols,
                                      LPSCARDHANDLE handle, LPDWORD active)
{
    if (handle == nullptr || active == nullptr)
        return SCARD_E_INVALID_PARAMETER;
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.contexts.count(context) == 0)
        return SCARD_E_INVALID_HANDLE;
    Reader *reader = findReader(s, name);
    if (reader == nullptr)
        return SCARD_E_UNKNOWN_READER;
    if (reader->card == nullptr)
        return SCARD_E_NO_SMARTCARD;
    const bool exclusive = share == SCARD_SHARE_EXCLUSIVE;
    // An open exclusive connection shuts out every newcomer, and an exclusive request also fails
    // while a shared connection is open.
    if (connectionsOf(s, reader->name, true) > 0 || (exclusive && connectionsOf(s, reader->name, false) > 0))
        return SCARD_E_SHARING_VIOLATION;
    const DWORD common = protocols & reader->card->Protocols();
    if (common == 0)
        return SCARD_E_PROTO_MISMATCH;
    Connection connection;
    connection.reader = reader->name;
    // T=0 wins when both protocols are possible, as its bit is tested first.
    connection.protocol = (common & SCARD_PROTOCOL_T0) ? SCARD_PROTOCOL_T0 : SCARD_PROTOCOL_T1;
    connection.exclusive = exclusive;
    // The counters are copied as they stand now, so resets from before this connection are not
    // reported to it.
    connection.insertion = reader->insertion;
    connection.resets = reader->resets;
    *handle = s.nextHandle++;
    *active = connection.protocol;
    s.connections[*handle] = connection;
    return SCARD_S_SUCCESS;
}

SCSIM_EXPORT LONG ScSim_SCardDisconnect(SCARDHANDLE handle, DWORD disposition)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    auto found = s.connections.find(handle);
    if (found == s.connections.end())
        return SCARD_E_INVALID_HANDLE;
    Reader *reader = findReader(s, found->second.reader.c_str());
    // A connection whose card has gone must not reset the card now in the reader; it is only
    // erased.
    if (reader != nullptr && reader->card != nullptr && reader->insertion == found->second.insertion) {
        if (disposition == SCARD_RESET_CARD || disposition == SCARD_UNPOWER_CARD) {
            reader->card->Reset();
            // Other connections to this card learn of the reset as SCARD_W_RESET_CARD from their
            // next connectedCard check.
            ++reader->resets;
        }
        if (reader->transactionHolder == handle)
            reader->transactionHolder = 0;
    }
    s.connections.erase(found);
    return SCARD_S_SUCCESS;
}

SCSIM_EXPORT LONG ScSim_SCardBeginTransaction(SCARDHANDLE handle)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    Connection *connection = nullptr;
    Reader *reader = nullptr;
    const LONG rv = connectedCard(s, handle, connection, reader);
    if (rv != SCARD_S_SUCCESS)
        return rv;
    // Does not wait for the holder: the caller gets an error and has to try again. Beginning twice
    // on one handle succeeds but is not counted, so a single end releases it.
    if (reader->transactionHolder != 0 && reader->transactionHolder != handle)
        return SCARD_E_SHARING_VIOLATION;
    reader->transactionHolder = handle;
    return SCARD_S_SUCCESS;
}

SCSIM_EXPORT LONG ScSim_SCardEndTransaction(SCARDHANDLE handle, DWORD)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    Connection *connection = nullptr;
    Reader *reader = nullptr;
    const LONG rv = connectedCard(s, handle, connection, reader);
    if (rv != SCARD_S_SUCCESS)
        return rv;
    if (reader->transactionHolder != handle)
        return SCARD_E_NOT_TRANSACTED;
    reader->transactionHolder = 0;
    return SCARD_S_SUCCESS;
}

SCSIM_EXPORT LONG ScSim_SCardStatusA(SCARDHANDLE handle, LPSTR names, LPDWORD namesLength, LPDWORD state,
                                     LPDWORD protocol, LPBYTE atr, LPDWORD atrLength)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    Connection *connection = nullptr;
    Reader *reader = nullptr;
    const LONG rv = connectedCard(s, handle, connection, reader);
    if (rv != SCARD_S_SUCCESS)
        return rv;
    if (state != nullptr)
        *state = SCARD_SPECIFIC;
    if (protocol != nullptr)
        *protocol = connection->protocol;
    std::string multi = reader->name;
    multi.append(2, '\0');
    // A null namesLength skips the name. A name buffer that is too small ends the call before the
    // ATR is written, with state and protocol already set.
    if (namesLength != nullptr) {
        const LONG copied = copyOut(multi.data(), static_cast<DWORD>(multi.size()), names, namesLength);
        if (copied != SCARD_S_SUCCESS)
            return copied;
    }
    if (atrLength == nullptr)
        return SCARD_S_SUCCESS;
    const std::vector<std::uint8_t> cardAtr = reader->card->Atr();
    return copyOut(cardAtr.data(), static_cast<DWORD>(std::min<std::size_t>(cardAtr.size(), MAX_ATR_SIZE)), atr,
                   atrLength);
}

SCSIM_EXPORT LONG ScSim_SCardGetStatusChange(SCARDCONTEXT context, DWORD, SCARD_READERSTATE *states, DWORD count)
{
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.contexts.count(context) == 0)
        return SCARD_E_INVALID_HANDLE;
    if (states == nullptr && count != 0)
        return SCARD_E_INVALID_PARAMETER;
    bool changed = false;
    for (DWORD i = 0; i < count; ++i) {
        // An unknown reader ends the whole call; the entries before it have been filled in by
        // then.
        const Reader *reader = findReader(s, states[i].szReader);
        if (reader == nullptr)
            return SCARD_E_UNKNOWN_READER;
        const DWORD now = eventState(s, *reader);
        // The changed bit is masked out so that a caller can pass the last dwEventState back as
        // dwCurrentState: 0x10022 becomes 0x10020 and matches. A current state of 0 counts as
        // changed, since the empty or the present flag is set in now.
        if (now != (states[i].dwCurrentState & ~static_cast<DWORD>(SCARD_STATE_CHANGED))) {
            states[i].dwEventState = now | SCARD_STATE_CHANGED;
            changed = true;
        } else {
            states[i].dwEventState = now;
        }
        const std::vector<std::uint8_t> atr = reader->card != nullptr ? reader->card->Atr()
                                                                      : std::vector<std::uint8_t>{};
        states[i].cbAtr = static_cast<DWORD>(std::min<std::size_t>(atr.size(), sizeof states[i].rgbAtr));
        // An empty vector's data() may be null, which memcpy must not be given.
        if (states[i].cbAtr > 0)
            std::memcpy(states[i].rgbAtr, atr.data(), states[i].cbAtr);
    }
    // One changed entry is enough for success; a count of 0 ends as a time-out.
    return changed ? SCARD_S_SUCCESS : SCARD_E_TIMEOUT;
}

SCSIM_EXPORT LONG ScSim_SCardTransmit(SCARDHANDLE handle, const SCARD_IO_REQUEST *sendPci, LPCBYTE command,
                                      DWORD commandLength, SCARD_IO_REQUEST *, LPBYTE response,
                                      LPDWORD responseLength)
{
    if (sendPci == nullptr || command == nullptr || response == nullptr || responseLength == nullptr)
        return SCARD_E_INVALID_PARAMETER;
    Simulator &s = sim();
    std::lock_guard<std::mutex> guard(s.lock);
    Connection *connection = nullptr;
    Reader *reader = nullptr;
    const LONG rv = connectedCard(s, handle, connection, reader);
    if (rv != SCARD_S_SUCCESS)
        return rv;
    // The caller must send with the protocol that ScSim_SCardConnectA returned in active.
    if (sendPci->dwProtocol != connection->protocol)
        return SCARD_E_PROTO_MISMATCH;
    // Another connection's transaction blocks the command; while none is open, shared connections
    // may interleave theirs.
    if (reader->transactionHolder != 0 && reader->transactionHolder != handle)
        return SCARD_E_SHARING_VIOLATION;
    const std::vector<std::uint8_t> answer = reader->card->Transmit(command, commandLength);
    return copyOut(answer.data(), static_cast<DWORD>(answer.size()), response, responseLength);
}
