#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_pcsc_binding.h"

#include "libutils/src/vidid.h"

#include <reader.h>

#include <cstring>
#include <new>
#include <string>

namespace {

bool stopsProbe(LONG result)
{
    return result == SCARD_E_SYSTEM_CANCELLED || result == SCARD_E_READER_UNAVAILABLE ||
           result == SCARD_E_READER_UNSUPPORTED || result == SCARD_E_NO_SERVICE ||
           result == SCARD_E_SERVICE_STOPPED;
}

ScStatus loadDefault()
{
    return SCReaderPcsc::LoadPcscFunctions(nullptr);
}

const ScBoundSubsystem kPcsc{"SCReaderPcsc",
                             "%s, PC/SC not loaded !!!",
                             "PC/SC: Niepoprawny protokol komunikacji z karta, flagi: %08lx",
                             pcscBinding,
                             loadDefault,
                             pcscErrorToScStatus,
                             pcscTraceEnabled,
                             pcscTraceV};

}  // namespace

SCReaderPcsc::SCReaderPcsc(const char *name) : SCReaderBound(name, kPcsc) {}

SCReaderPcsc::~SCReaderPcsc()
{
    Release();
}

const char *SCReaderPcsc::GetVendorName()
{
    return m_vendorName.empty() ? nullptr : m_vendorName.c_str();
}

std::uint32_t SCReaderPcsc::GetVendorVersion()
{
    return m_version;
}

ScStatus SCReaderPcsc::CheckContext()
{
    SCReader::CheckContext();
    return contextUsable("CheckContext", false) ? SC_E_UNSUPPORTED_FEATURE
                                                : SC_E_READER_SUBSYSTEM_RESTARTED;
}

ScStatus SCReaderPcsc::_Init(std::uint32_t *flags)
{
    const ScStatus rv = establishContext(flags);
    if (rv != SC_OK)
        return rv;
    m_vendorName.clear();
    if (*flags & SC_CONNECT_NO_PROBE)
        return SC_OK;
    return probeReader();
}

// A trial connection that reads the reader's vendor name and version. Only a
// reader or service that is not there fails it (the context is released).
ScStatus SCReaderPcsc::probeReader()
{
    const char *name = GetName();
    SCARDHANDLE card = 0;
    DWORD active = 0;
    auto connect = [&](DWORD share, DWORD protocols) {
        return traced("SCardConnect", api().connect(m_context, name, share, protocols, &card, &active));
    };
    trace("SCardConnect", false, SCARD_S_SUCCESS,
          "_Init (%s): sharemode: SCARD_SHARE_SHARED, protocol: SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1",
          name);
    LONG rv = connect(SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1);
    if (rv == SCARD_E_NO_SMARTCARD || rv == SCARD_W_REMOVED_CARD) {
        trace("SCardConnect", false, SCARD_S_SUCCESS,
              "_Init (%s): sharemode: SCARD_SHARE_DIRECT, protocols: 0", name);
        rv = connect(SCARD_SHARE_DIRECT, 0);
    } else if (rv == SCARD_E_INVALID_VALUE) {
        trace("SCardConnect", false, SCARD_S_SUCCESS,
              "_Init (%s): sharemode: SCARD_SHARE_DIRECT, protocol: SCARD_PROTOCOL_RAW", name);
        rv = connect(SCARD_SHARE_DIRECT, SCARD_PROTOCOL_RAW);
        if (rv == SCARD_E_INVALID_VALUE) {
            trace("SCardConnect", false, SCARD_S_SUCCESS,
                  "_Init (%s): sharemode: SCARD_SHARE_DIRECT, protocol: SCARD_PROTOCOL_RAW (other: %04x)",
                  name, 4u);
            rv = connect(SCARD_SHARE_DIRECT, 4);
        }
    } else if (rv == SCARD_E_SHARING_VIOLATION) {
        rv = connect(SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1);
    }
    if (rv != SCARD_S_SUCCESS) {
        if (!stopsProbe(rv))
            return SC_OK;
        api().releaseContext(m_context);
        m_context = 0;
        return pcscErrorToScStatus(rv);
    }
    trace("SCardGetAttrib", false, SCARD_S_SUCCESS, "_Init (%s): hCard: %08x, activeProtocol: %08lx",
          name, static_cast<unsigned>(card), static_cast<unsigned long>(active));
    unsigned char vendor[256];
    DWORD length = sizeof vendor;
    if (traced("SCardGetAttrib", api().getAttrib(card, SCARD_ATTR_VENDOR_NAME, vendor, &length)) ==
            SCARD_S_SUCCESS &&
        length > 0 && length <= sizeof vendor) {
        m_vendorName.assign(reinterpret_cast<const char *>(vendor),
                            strnlen(reinterpret_cast<const char *>(vendor), length));
        trace("SCardGetAttrib", false, SCARD_S_SUCCESS, "_Init (%s), vendor_name: %s", name,
              m_vendorName.c_str());
    }
    unsigned char version[4] = {};
    length = sizeof version;
    if (traced("SCardGetAttrib", api().getAttrib(card, SCARD_ATTR_VENDOR_IFD_VERSION, version, &length)) ==
            SCARD_S_SUCCESS &&
        length == sizeof version) {
        std::memcpy(&m_version, version, sizeof m_version);
        trace("SCardGetAttrib", false, SCARD_S_SUCCESS, "_Init (%s), version: %08lx", name,
              static_cast<unsigned long>(m_version));
    }
    trace("SCardDisconnect", false, SCARD_S_SUCCESS, "_Init (%s): SCARD_LEAVE_CARD", name);
    traced("SCardDisconnect", api().disconnect(card, SCARD_LEAVE_CARD));
    return SC_OK;
}

ScStatus SCReaderPcsc::_Release()
{
    m_vendorName.clear();
    m_version = 0;
    return SCReaderBound::_Release();
}

ScStatus SCReaderPcsc::_Connect(std::uint32_t *flags)
{
    checkConnectPreconditions("_Connect", flags, false);
    if (!contextUsable("_Connect", true))
        return SC_E_READER_SUBSYSTEM_RESTARTED;

    DWORD preferred = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
    if (*flags & SC_CONNECT_PROTO_MASK) {
        preferred = 0;
        if (*flags & SC_CONNECT_PROTO_T0)
            preferred |= SCARD_PROTOCOL_T0;
        if (*flags & SC_CONNECT_PROTO_T1)
            preferred |= SCARD_PROTOCOL_T1;
        if ((*flags & SC_CONNECT_PROTO_RAW) && preferred == 0)
            preferred = SCARD_PROTOCOL_RAW;
    }
    const bool exclusive = (*flags & SC_CONNECT_EXCLUSIVE) != 0;
    const DWORD share = exclusive ? SCARD_SHARE_EXCLUSIVE : SCARD_SHARE_SHARED;
    SCARDHANDLE card = 0;
    DWORD active = 0;
    trace("SCardConnect", false, SCARD_S_SUCCESS, "_Connect(%s), sharemode: %lu, protocols: %lu",
          GetName(), static_cast<unsigned long>(share), static_cast<unsigned long>(preferred));
    LONG rv = traced("SCardConnect", api().connect(m_context, GetName(), share, preferred, &card, &active));
    if (rv == SCARD_W_UNRESPONSIVE_CARD && preferred == (SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1)) {
        trace("SCardConnect", false, SCARD_S_SUCCESS,
              "_Connect(%s) failed with unresponsive card, retrying with proto T=0", GetName());
        rv = traced("SCardConnect",
                    api().connect(m_context, GetName(), share, SCARD_PROTOCOL_T0, &card, &active));
    }
    if (rv != SCARD_S_SUCCESS)
        return rv == SCARD_W_REMOVED_CARD ? SC_E_NO_SMARTCARD : pcscErrorToScStatus(rv);
    storeConnection(flags, exclusive, active, card);
    return SC_OK;
}

ScStatus SCReaderPcsc::_Reconnect(std::uint32_t *flags)
{
    checkConnectPreconditions("_Reconnect", flags, true);
    if (!contextUsable("_Reconnect", true))
        return SC_E_READER_SUBSYSTEM_RESTARTED;

    DWORD preferred = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
    if (*flags & SC_CONNECT_PROTO_T0)
        preferred = (*flags & SC_CONNECT_PROTO_T1) ? SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1 : SCARD_PROTOCOL_T0;
    else if (*flags & SC_CONNECT_PROTO_MASK)
        preferred = SCARD_PROTOCOL_T1;
    const bool exclusive = (connectFlags() & SC_CONNECT_EXCLUSIVE) != 0;
    DWORD initialisation = exclusive ? SCARD_RESET_CARD : SCARD_LEAVE_CARD;
    if (*flags & SC_CONNECT_UNPOWER_CARD)
        initialisation = SCARD_UNPOWER_CARD;
    else if (*flags & SC_CONNECT_RESET_CARD)
        initialisation = SCARD_RESET_CARD;
    else if (*flags & SC_CONNECT_LEAVE_CARD)
        initialisation = SCARD_LEAVE_CARD;
    const DWORD share = exclusive ? SCARD_SHARE_EXCLUSIVE : SCARD_SHARE_SHARED;
    DWORD active = 0;
    trace("SCardReconnect", false, SCARD_S_SUCCESS, nullptr);
    LONG rv = traced("SCardReconnect", api().reconnect(m_card, share, preferred, initialisation, &active));
    if (rv == SC_WIN_ERROR_UNRECOGNIZED_MEDIA) {
        trace("SCardReconnect", true, rv,
              "_Reconnect(%s) FAILED !!! - ERROR_UNRECOGNIZED_MEDIA; hCard: %08lx; Trying to "
              "reconnect (disconnect and connect)",
              GetName(), static_cast<unsigned long>(m_card));
        traced("SCardDisconnect", api().disconnect(m_card, initialisation));
        m_card = 0;
        SCARDHANDLE card = 0;
        rv = traced("SCardConnect", api().connect(m_context, GetName(), share, preferred, &card, &active));
        if (rv == SCARD_S_SUCCESS)
            m_card = card;
    }
    if (rv != SCARD_S_SUCCESS)
        return pcscErrorToScStatus(rv);
    storeConnection(flags, exclusive, active, m_card);
    return SC_OK;
}

ScStatus SCReaderPcsc::_Disconnect(const std::uint32_t *flags)
{
    VIDID_ASSERT(flags);
    if (m_card == 0)
        return SC_OK;
    if (!loaded())
        return notLoaded("_Disconnect");
    DWORD disposition = SCARD_LEAVE_CARD;
    if (*flags & SC_CONNECT_RESET_CARD)
        disposition = SCARD_RESET_CARD;
    else if (*flags & SC_CONNECT_UNPOWER_CARD)
        disposition = SCARD_UNPOWER_CARD;
    else if ((connectFlags() & SC_CONNECT_EXCLUSIVE) && (*flags & SC_CONNECT_DISPOSITION_MASK) == 0)
        disposition = SCARD_RESET_CARD;
    return disconnectWith(disposition);
}

// With the Windows service (no pcsc_stringify_error), an answer of an
// empty reader that changed is asked again at once and kept when the reader
// still shows empty.
long SCReaderPcsc::statusChange(std::uint32_t timeoutMs, unsigned long &state)
{
    const LONG rv = SCReaderBound::statusChange(timeoutMs, state);
    const unsigned long first = state;
    if (api().stringifyError != nullptr || rv != SCARD_S_SUCCESS || (first & SCARD_STATE_CHANGED) == 0 ||
        (first & SCARD_STATE_EMPTY) == 0)
        return rv;
    unsigned long again = first;
    const LONG rv2 = queryStatusChange(0, again);
    trace("SCardGetStatusChange", true, rv2, "GetStatusChange(%s)[2] newState: %08lx", GetName(), again);
    if ((rv2 == SCARD_S_SUCCESS || rv2 == SCARD_E_TIMEOUT) && (again & SCARD_STATE_EMPTY)) {
        trace("SCardGetStatusChange", true, rv2,
              "GetStatusChange(%s)[3],  - przywrocenie poprzedniego stanu %08x (win32 bug)", GetName(),
              static_cast<unsigned>(first));
        return rv;
    }
    state = again;
    return rv2;
}

int SCReaderPcsc::_WaitForChange(std::uint32_t timeoutMs, bool useLastState)
{
    unsigned long last = 0;
    int result = 0;
    if (startWait(timeoutMs, useLastState, last, result))
        return result;
    const unsigned long changedBit = SCARD_STATE_CHANGED;
    const bool byStateBits = (GetOptions() & SC_READER_OPT_STATE_BITS) != 0;
    const std::uint64_t start = scNowMs();
    for (;;) {
        std::uint32_t remaining = SC_INFINITE_TIMEOUT;
        if (timeoutMs != SC_INFINITE_TIMEOUT) {
            const std::uint64_t elapsed = scNowMs() - start;
            if (elapsed >= timeoutMs)
                return stateWord(last & ~changedBit);
            remaining = static_cast<std::uint32_t>(timeoutMs - elapsed);
        }
        unsigned long next = last;
        const LONG rv = statusChange(remaining, next);
        if (rv == SCARD_E_TIMEOUT) {
            m_lastState = next;
            return stateWord(next & ~changedBit);
        }
        if (rv != SCARD_S_SUCCESS)
            return mapError(rv);
        const unsigned long difference = (last ^ next) & ~changedBit;
        const bool changed = byStateBits
                                 ? (difference & 0xFFFFul & ~static_cast<unsigned long>(SC_STATE_IGNORED_BITS)) != 0
                                 : (difference & 0xFFFF0000ul) != 0;
        if (waitRoundEnds(changed, next, timeoutMs, start, result))
            return result;
        last = next;
    }
}

ScStatus pcscListReaders(char *buffer, std::uint32_t *length, std::uint32_t scope)
{
    VIDID_ASSERT(length);
    if (pcscBinding().state != 1) {
        ScStatus rv = SCReaderPcsc::LoadPcscFunctions(nullptr);
        if (rv != SC_OK)
            return rv;
    }
    const std::uint32_t capacity = *length;
    pcscTrace("SCardListReaders", false, SCARD_S_SUCCESS, nullptr);
    const LONG rv = scBindingListReaders(pcscBinding(), buffer, length, scope);
    pcscTrace("SCardListReaders", true, rv, nullptr);
    if (rv == SCARD_S_SUCCESS && buffer != nullptr && *length <= capacity)
        pcscTrace("SCardListReaders", true, rv, "%s", scJoinedNames(buffer, *length).c_str());
    return pcscErrorToScStatus(rv);
}

SCReader *createPcscReader(const char *name)
{
    return new (std::nothrow) SCReaderPcsc(name);
}
