/*
 * Carries out context, connection, transaction, transmit and status operations through a table of
 * PC/SC functions bound at run time. A context comes first, then a card handle, and _Release drops
 * both; a zero handle means there is none. Calls made in the wrong order throw VididException,
 * while library results go through the subsystem's mapError and are returned. Library calls are
 * traced before and after they run. The event state kept between waits lets the next wait start
 * from what was last seen.
 */
#include "libsmartcard/sc_reader_bound.h"
#include "libsmartcard/sc_pcsc_binding.h"

#include "libutils/src/vidid.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

// Only a reference to the subsystem is kept, so it must outlive the reader.
SCReaderBound::SCReaderBound(const char *name, const ScBoundSubsystem &subsystem) : SCReader(name), m_subsystem(subsystem)
{
}

// The binding is asked anew each time, so a library loaded or unloaded by others shows at the next
// call.
bool SCReaderBound::loaded() const
{
    return m_subsystem.binding().state == 1;
}

const ScPcscApi &SCReaderBound::api() const
{
    return m_subsystem.binding().api;
}

void SCReaderBound::trace(const char *function, bool complete, long result, const char *format, ...) const
{
    // Returns before the argument list is opened, but callers have already evaluated their
    // arguments. `format` may be null when there is only a result to report.
    if (!m_subsystem.tracing())
        return;
    va_list args;
    va_start(args, format);
    m_subsystem.trace(function, complete, result, format, args);
    va_end(args);
}

// The library call is written as the `result` argument, so it has finished by the time this
// traces. The raw code is passed through for the caller to map or compare.
long SCReaderBound::traced(const char *function, long result) const
{
    trace(function, true, result, nullptr);
    return result;
}

ScStatus SCReaderBound::notLoaded(const char *operation) const
{
    trace(operation, true, SC_ERR_NO_LIBRARY, m_subsystem.notLoadedFormat, operation);
    return SC_E_NO_READER_SUBSYSTEM;
}

void SCReaderBound::fail(const char *operation, const char *text) const
{
    throw VididException(std::string(m_subsystem.className) + "::" + operation + "(): " + text);
}

// The lost mark is not zero, so establishContext keeps refusing until _Release has cleared it.
// Callers report false as SC_E_READER_SUBSYSTEM_RESTARTED.
bool SCReaderBound::contextUsable(const char *operation, bool handleText)
{
    if (scBindingContextValid(m_subsystem.binding(), m_context))
        return true;
    // Only a context that exists is marked lost; none stays none for _Init.
    if (m_context != 0)
        m_context = SC_INVALID_CONTEXT;
    trace(operation, true, SCARD_E_INVALID_HANDLE,
          handleText ? "%s(%s): INVALID CONTEXT HANDLE!!!" : "%s(%s), Card Context INVALID!!!", operation,
          GetName());
    return false;
}

ScStatus SCReaderBound::establishContext(std::uint32_t *flags)
{
    VIDID_ASSERT(flags);
    if (!loaded()) {
        const ScStatus rv = m_subsystem.loadDefault();
        if (rv != SC_OK)
            return rv;
    }
    // A second context would overwrite the handle of the first, which could then no longer be
    // released.
    if (m_context != 0)
        return SC_E_BAD_USAGE;
    // Any scope other than system is treated as user scope. The scope really used is written back
    // to the flags, but only on success.
    const bool system = (*flags & SC_CONNECT_SCOPE_MASK) == SC_CONNECT_SCOPE_SYSTEM;
    SCARDCONTEXT context = 0;
    trace("SCardEstablishContext", false, SCARD_S_SUCCESS, nullptr);
    const LONG rv = traced("SCardEstablishContext",
                           api().establishContext(system ? SCARD_SCOPE_SYSTEM : SCARD_SCOPE_USER, nullptr, nullptr,
                                                  &context));
    if (rv != SCARD_S_SUCCESS)
        return mapError(rv);
    *flags = (*flags & ~SC_CONNECT_SCOPE_MASK) | (system ? SC_CONNECT_SCOPE_SYSTEM : SC_CONNECT_SCOPE_USER);
    m_context = context;
    return SC_OK;
}

// Can be called repeatedly: without a context it does nothing and returns SC_OK.
ScStatus SCReaderBound::_Release()
{
    if (m_context == 0)
        return SC_OK;
    ScStatus result = SC_OK;
    // An invalid context is only traced, not handed to the library, and the release still counts
    // as successful.
    if (!scBindingContextValid(m_subsystem.binding(), m_context)) {
        trace("SCardReleaseContext", true, SCARD_E_INVALID_HANDLE, "_Release( %s), hContext: %08x: INVALID !!!",
              GetName(), static_cast<unsigned>(m_context));
    } else {
        trace("SCardReleaseContext", false, SCARD_S_SUCCESS, nullptr);
        result = mapError(traced("SCardReleaseContext", api().releaseContext(m_context)));
    }
    // Cleared even when the library reports an error, so a new context can be established. The
    // zero state makes the next wait read the reader afresh.
    m_context = 0;
    m_card = 0;
    m_lastState = 0;
    return result;
}

// `connected` says what the operation needs, not what is the case: true demands a card handle,
// false demands that there is none. Once this returns, `flags` can be dereferenced.
void SCReaderBound::checkConnectPreconditions(const char *operation, const std::uint32_t *flags,
                                              bool connected) const
{
    if (!loaded())
        fail(operation, "Biblioteka PC/SC powinna być wcześniej załadowana !!!");
    if (m_context == 0)
        fail(operation, "Należy najpierw zainicjować klasę czytnika!!!");
    if (!connected && m_card != 0)
        fail(operation, "Nie można podłączyć karty drugi raz bez wcześniejszego jej odłączenia !!!");
    if (connected && m_card == 0)
        fail(operation, "Karta musi być wcześniej podłączona!!! ");
    if (*GetName() == '\0')
        fail(operation, "Należy najpierw wybrać nazwę czytnika !!!");
    if (flags == nullptr)
        fail(operation, "Błędne parametry (NULL)!!!");
}

void SCReaderBound::storeConnection(std::uint32_t *flags, bool exclusive, unsigned long activeProtocol, long card)
{
    // An active protocol that is none of the three leaves no protocol bit in the flags. The old
    // bits are cleared first, so a request for T=0 or T=1 ends up with just the one in use.
    std::uint32_t protocol = 0;
    if (activeProtocol == SCARD_PROTOCOL_T0)
        protocol = SC_CONNECT_PROTO_T0;
    else if (activeProtocol == SCARD_PROTOCOL_T1)
        protocol = SC_CONNECT_PROTO_T1;
    else if (activeProtocol == SCARD_PROTOCOL_RAW)
        protocol = SC_CONNECT_PROTO_RAW;
    *flags = (*flags & ~(SC_CONNECT_EXCLUSIVE | SC_CONNECT_SHARED | SC_CONNECT_PROTO_MASK)) |
             (exclusive ? SC_CONNECT_EXCLUSIVE : SC_CONNECT_SHARED) | protocol;
    m_card = card;
}

ScStatus SCReaderBound::disconnectWith(unsigned long disposition)
{
    trace("SCardDisconnect", false, SCARD_S_SUCCESS, "_Disconnect(%s), hCard: %08x, %s", GetName(),
          static_cast<unsigned>(m_card), disposition == SCARD_LEAVE_CARD ? "leave card" : "reset card");
    const LONG rv = traced("SCardDisconnect", api().disconnect(m_card, disposition));
    // The handle is given up even if the call failed; otherwise checkConnectPreconditions would
    // refuse the next connection.
    m_card = 0;
    return mapError(rv);
}

ScStatus SCReaderBound::_CardState(std::uint8_t *atr, std::uint32_t *atrLength)
{
    if (m_card == 0)
        fail("_CardState", "Karta musi być wcześniej podłączona!!! ");
    if (!loaded())
        return notLoaded("_CardState");
    // pcsc-lite answers a shared connection with a sharing violation while
    // another program holds a transaction on the card: the card is there and
    // in use, so its status is asked again until that transaction ends.
    const std::uint64_t start = scNowMs();
    for (;;) {
        trace("SCardStatus", false, SCARD_S_SUCCESS, nullptr);
        std::string line;
        // The text is collected only while tracing. When `line` stays empty the trace gets a null
        // format.
        const LONG rv = scBindingCardState(m_subsystem.binding(), m_card, GetName(), atr, atrLength,
                                           tracing() ? &line : nullptr);
        trace("SCardStatus", true, rv, line.empty() ? nullptr : "%s", line.c_str());
        // The status is asked at least once. When the waiting time is used up, the sharing
        // violation itself is mapped and returned. The calling thread sleeps between attempts.
        if (rv != SCARD_E_SHARING_VIOLATION || scNowMs() - start >= SC_CARD_IN_USE_WAIT_MS)
            return mapError(rv);
        std::this_thread::sleep_for(std::chrono::milliseconds(SC_CARD_IN_USE_RETRY_MS));
    }
}

ScStatus SCReaderBound::_TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength,
                                     std::uint8_t *response, std::uint32_t *responseLength)
{
    if (m_card == 0)
        fail("_TransmitAPDU", "Karta musi być wcześniej podłączona!!! ");
    if (!loaded())
        return notLoaded("_TransmitAPDU");
    // The masked bits must equal exactly one protocol. No bit or several bits match nothing, leave
    // `pci` null and end in the exception below.
    const std::uint32_t protocol = connectFlags() & SC_CONNECT_PROTO_MASK;
    const SCARD_IO_REQUEST *pci = nullptr;
    if (protocol == SC_CONNECT_PROTO_T1)
        pci = api().t1Pci;
    else if (protocol == SC_CONNECT_PROTO_T0)
        pci = api().t0Pci;
    else if (protocol == SC_CONNECT_PROTO_RAW)
        pci = api().rawPci;
    if (pci == nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, m_subsystem.badProtocolFormat, static_cast<unsigned long>(connectFlags()));
        throw VididException(text);
    }
    if (!contextUsable("_TransmitAPDU", false))
        return SC_E_READER_SUBSYSTEM_RESTARTED;
    trace("SCardTransmit", false, SCARD_S_SUCCESS, "_TransmitAPDU(%s), hCard: %08x, cmdsize: %d, expected: %s",
          GetName(), static_cast<unsigned>(m_card), static_cast<int>(commandLength),
          std::to_string(*responseLength).c_str());
    // A separate DWORD is needed because its width differs between platforms. It goes in as the
    // room in `response` and comes back as the bytes received, status word included; on failure
    // the caller gets 0.
    DWORD received = *responseLength;
    const LONG rv = traced("SCardTransmit",
                           api().transmit(m_card, pci, command, commandLength, nullptr, response, &received));
    *responseLength = rv == SCARD_S_SUCCESS ? static_cast<std::uint32_t>(received) : 0;
    trace("SCardTransmit", true, rv, "_TransmitAPDU(%s), received: %s", GetName(),
          std::to_string(*responseLength).c_str());
    return mapError(rv);
}

ScStatus SCReaderBound::_Lock()
{
    if (m_card == 0)
        fail("_Lock", "Karta musi być wcześniej podłączona!!! ");
    if (!loaded())
        return notLoaded("_Lock");
    trace("SCardBeginTransaction", false, SCARD_S_SUCCESS, nullptr);
    // Blocks while another program holds a transaction on the card.
    return mapError(traced("SCardBeginTransaction", api().beginTransaction(m_card)));
}

ScStatus SCReaderBound::_Unlock()
{
    if (m_card == 0)
        fail("_Unlock", "Karta musi być wcześniej podłączona!!! ");
    if (!loaded())
        return notLoaded("_Unlock");
    trace("SCardEndTransaction", false, SCARD_S_SUCCESS, nullptr);
    // Leaving the card as it is, without a reset, keeps its state, such as a verified PIN, for the
    // next transaction.
    return mapError(traced("SCardEndTransaction", api().endTransaction(m_card, SCARD_LEAVE_CARD)));
}

long SCReaderBound::statusChange(std::uint32_t timeoutMs, unsigned long &state)
{
    char timeout[32];
    if (timeoutMs == SC_INFINITE_TIMEOUT)
        std::snprintf(timeout, sizeof timeout, "infinite");
    else
        std::snprintf(timeout, sizeof timeout, "%lu ms", static_cast<unsigned long>(timeoutMs));
    // The incoming state is traced here because the query below overwrites `state`.
    trace("SCardGetStatusChange", false, SCARD_S_SUCCESS, "GetStatusChange(%s), hContext: %p, timeout: %s, lastState: %08lx",
          GetName(), reinterpret_cast<void *>(m_context), timeout, state & ~static_cast<unsigned long>(SCARD_STATE_CHANGED));
    const LONG rv = queryStatusChange(timeoutMs, state);
    trace("SCardGetStatusChange", true, rv, "GetStatusChange(%s), newState: %08lx", GetName(), state);
    return rv;
}

long SCReaderBound::queryStatusChange(std::uint32_t timeoutMs, unsigned long &state)
{
    // Zero-initialised, so `state` becomes 0 if the library fails without filling in the event
    // state.
    SCARD_READERSTATE query{};
    query.szReader = GetName();
    // The changed bit belongs to answers only. `state` often comes from an earlier answer, so the
    // bit is stripped before it goes back as the current state.
    query.dwCurrentState = state & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
    const LONG rv = api().getStatusChange(m_context, timeoutMs == SC_INFINITE_TIMEOUT ? INFINITE : timeoutMs,
                                          &query, 1);
    state = query.dwEventState;
    return rv;
}

int SCReaderBound::stateWord(unsigned long eventState) const
{
    int word = scReaderStateWord(eventState);
    // An otherwise zero word with a card handle held stays 0 even if the library reported a
    // change.
    if ((eventState & SCARD_STATE_CHANGED) && (word != 0 || m_card == 0))
        word |= SC_STATE_CHANGED;
    return word;
}

bool SCReaderBound::waitRoundEnds(bool changed, unsigned long next, std::uint32_t timeoutMs, std::uint64_t startMs,
                                  int &result)
{
    // With a time-out of 500 ms and a start at 1000, a round ending at 1400 without a change goes
    // on and one ending at 1500 stops. A time-out of 0 ends after the first round.
    if (!changed && (timeoutMs == SC_INFINITE_TIMEOUT || scNowMs() - startMs < timeoutMs))
        return false;
    const unsigned long changedBit = SCARD_STATE_CHANGED;
    m_lastState = next;
    // The changed bit is forced to agree with `changed`, whatever the library left in `next`.
    result = stateWord(changed ? next | changedBit : next & ~changedBit);
    return true;
}

// `result` receives either a state word or an error code.
bool SCReaderBound::startWait(std::uint32_t timeoutMs, bool useLastState, unsigned long &last, int &result)
{
    if (m_context == 0)
        fail("_WaitForChange", "Należy najpierw zainicjować (z powodzeniem) klasę czytnika!!!");
    if (*GetName() == '\0')
        fail("_WaitForChange", "Należy najpierw wybrać nazwę czytnika !!!");
    if (!loaded()) {
        result = notLoaded("_WaitForChange");
        return true;
    }
    if (!contextUsable("_WaitForChange", true)) {
        result = SC_E_READER_SUBSYSTEM_RESTARTED;
        return true;
    }
    last = useLastState ? m_lastState : 0;
    // A remembered state is enough to wait from, so no first read is made, even with a time-out of
    // 0.
    if (last != 0)
        return false;
    unsigned long current = 0;
    // A current state of 0 tells PC/SC that the caller knows nothing, so it reports the present
    // state at once.
    const LONG rv = statusChange(0, current);
    // A time-out is no failure here, since the call was made with no waiting time.
    if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT) {
        trace("SCardGetStatusChange", true, rv, "_WaitForChange(%s): rvPcsc not SCARD_S_SUCCESS or SCARD_E_TIMEOUT!",
              GetName());
        result = mapError(rv);
        return true;
    }
    last = current;
    // With a time-out of 0 the state just read is the answer. It is remembered only for callers
    // that use the last state; the others leave m_lastState alone.
    if (timeoutMs != 0)
        return false;
    if (useLastState)
        m_lastState = current;
    result = stateWord(current);
    return true;
}
