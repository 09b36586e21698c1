#include "libsmartcard/sc_simreader.h"
#include "libsmartcard/sc_pcsc_binding.h"

#include "libutils/src/vidid.h"

#include <cstring>
#include <new>
#include <string>

namespace {

struct TrebunBinding {
    ScPcscBinding pcsc;
    std::string prefix;
};

TrebunBinding &binding()
{
    static TrebunBinding instance;
    return instance;
}

bool g_trace = false;

const char *systemMessage(LONG code)
{
    return std::strerror(static_cast<int>(code));
}

void trebunTraceV(const char *function, bool complete, long result, const char *format, va_list args)
{
    if (!g_trace)
        return;
    const ScCallTraceStyle style{"TIRVA-SECK", binding().prefix.c_str(), "ERR_NO_TREBUN_LIBRARY", systemMessage};
    scWriteCallTrace(style, function, complete ? ScCallPhase::Complete : ScCallPhase::Start, result, format, args);
}

ScPcscBinding &trebunPcscBinding()
{
    return binding().pcsc;
}

ScStatus loadDefault()
{
    return SCReaderTrebun::LoadTrebunFunctions(nullptr, nullptr);
}

bool tracing()
{
    return g_trace;
}

const ScBoundSubsystem kTrebun{"SCReaderTrebun",
                               "%s, TIRVA-SECK not loaded !!!",
                               "Niepoprawny protokol komunikacji z karta",
                               trebunPcscBinding,
                               loadDefault,
                               trebunErrorToScStatus,
                               tracing,
                               trebunTraceV};

// The simulator exports no protocol control information: these stand for it.
const SCARD_IO_REQUEST kT0Pci{SCARD_PROTOCOL_T0, 8};
const SCARD_IO_REQUEST kT1Pci{SCARD_PROTOCOL_T1, 8};

}  // namespace

ScStatus SCReaderTrebun::LoadTrebunFunctions(const char *libraryName, const char *prefix)
{
    TrebunBinding &b = binding();
    if (b.pcsc.state == 1)
        return SC_OK;
    if (b.pcsc.state == 0)
        return SC_E_NO_READER_SUBSYSTEM;
    const char *name = libraryName != nullptr ? libraryName : SC_SIMULATOR_DEFAULT_LIBRARY;
    const std::string wanted = prefix != nullptr ? prefix : "";
    trebunTrace("SCReaderTrebun::LoadTrebunFunctions", false, SCARD_S_SUCCESS,
                "Biblioteka: %s, Prefiks: '%s'", name, wanted.c_str());
    ScDynamicLibrary &lib = b.pcsc.library;
    ScPcscApi &fn = b.pcsc.api;
    bool ok = false;
    if (wanted.size() > SC_SIMULATOR_PREFIX_MAX) {
        lib.setLastError("Function prefix too long: " + wanted);
    } else if (lib.open(name)) {
        ok = bindEntry(lib, wanted, "SCardEstablishContext", fn.establishContext) &&
             bindEntry(lib, wanted, "SCardReleaseContext", fn.releaseContext) &&
             bindEntry(lib, wanted, "SCardConnect", fn.connect, true) &&
             bindEntry(lib, wanted, "SCardDisconnect", fn.disconnect) &&
             bindEntry(lib, wanted, "SCardBeginTransaction", fn.beginTransaction) &&
             bindEntry(lib, wanted, "SCardEndTransaction", fn.endTransaction) &&
             bindEntry(lib, wanted, "SCardStatus", fn.status, true) &&
             bindEntry(lib, wanted, "SCardGetStatusChange", fn.getStatusChange, true) &&
             bindEntry(lib, wanted, "SCardTransmit", fn.transmit) &&
             bindEntry(lib, wanted, "SCardListReaders", fn.listReaders, true);
    }
    if (!ok) {
        const std::string error = lib.lastError();
        lib.close();
        fn = ScPcscApi{};
        b.pcsc.loadError = error;
        b.pcsc.state = 0;
        trebunTrace("SCReaderTrebun::LoadTrebunFunctions", true, SC_ERR_NO_LIBRARY, "%s", error.c_str());
        return SC_E_NO_READER_SUBSYSTEM;
    }
    bindEntry(lib, wanted, "SCardControl", fn.control);
    bindEntry(lib, wanted, "SCardGetAttrib", fn.getAttrib);
    bindEntry(lib, wanted, "SCardIsValidContext", fn.isValidContext);
    bindEntry(lib, wanted, "GetVersion", fn.getVersion);
    fn.t0Pci = &kT0Pci;
    fn.t1Pci = &kT1Pci;
    b.prefix = wanted;
    b.pcsc.loadError.clear();
    b.pcsc.state = 1;
    trebunTrace("SCReaderTrebun::LoadTrebunFunctions", true, SCARD_S_SUCCESS, nullptr);
    return SC_OK;
}

void SCReaderTrebun::UnloadTrebunFunctions()
{
    TrebunBinding &b = binding();
    b.pcsc.library.close();
    b.pcsc.api = ScPcscApi{};
    b.pcsc.loadError.clear();
    b.pcsc.state = -1;
    b.prefix.clear();
}

const char *getTrebunLoadError()
{
    return binding().pcsc.loadError.c_str();
}

bool isTrebunContextValid(long context)
{
    return scBindingContextValid(binding().pcsc, context);
}

ScStatus trebunErrorToScStatus(long result)
{
    return scMapPcscError(result, false);
}

void setTrebunTrace(bool on)
{
    g_trace = on;
}

void trebunTrace(const char *function, bool complete, long result, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    trebunTraceV(function, complete, result, format, args);
    va_end(args);
}

SCReaderTrebun::SCReaderTrebun(const char *name) : SCReaderBound(name, kTrebun) {}

SCReaderTrebun::~SCReaderTrebun()
{
    Release();
}

ScStatus SCReaderTrebun::_Init(std::uint32_t *flags)
{
    return establishContext(flags);
}

ScStatus SCReaderTrebun::_Connect(std::uint32_t *flags)
{
    checkConnectPreconditions("_Connect", flags, false);
    if (!contextUsable("_Connect", true))
        return SC_E_READER_SUBSYSTEM_RESTARTED;

    const std::uint32_t asked = *flags & SC_CONNECT_PROTO_MASK;
    DWORD preferred = SCARD_PROTOCOL_T1;
    if (asked == 0 || (asked & (SC_CONNECT_PROTO_T0 | SC_CONNECT_PROTO_T1)) ==
                          (SC_CONNECT_PROTO_T0 | SC_CONNECT_PROTO_T1))
        preferred = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
    else if (asked & SC_CONNECT_PROTO_T0)
        preferred = SCARD_PROTOCOL_T0;
    const bool exclusive = (*flags & SC_CONNECT_EXCLUSIVE) != 0;
    SCARDHANDLE card = 0;
    DWORD active = 0;
    trace("SCardConnect", false, SCARD_S_SUCCESS, "_Connect(%s), protocols: %lu", GetName(),
          static_cast<unsigned long>(preferred));
    const LONG rv = traced("SCardConnect", api().connect(m_context, GetName(),
                                                         exclusive ? SCARD_SHARE_EXCLUSIVE : SCARD_SHARE_SHARED,
                                                         preferred, &card, &active));
    if (rv != SCARD_S_SUCCESS)
        return trebunErrorToScStatus(rv);
    // The simulator knows no raw protocol.
    storeConnection(flags, exclusive, active == SCARD_PROTOCOL_RAW ? 0 : active, card);
    return SC_OK;
}

ScStatus SCReaderTrebun::_Disconnect(const std::uint32_t *flags)
{
    VIDID_ASSERT(flags);
    if (m_card == 0)
        return SC_OK;
    if (!loaded())
        return notLoaded("_Disconnect");
    DWORD disposition = SCARD_LEAVE_CARD;
    if ((connectFlags() & SC_CONNECT_EXCLUSIVE) || (*flags & SC_CONNECT_RESET_CARD))
        disposition = SCARD_RESET_CARD;
    else if (*flags & SC_CONNECT_UNPOWER_CARD)
        disposition = SCARD_UNPOWER_CARD;
    return disconnectWith(disposition);
}

// The state is polled with time-out 0, without sleeping, until it changes
// outside the ignored bits or the time-out runs out.
int SCReaderTrebun::_WaitForChange(std::uint32_t timeoutMs, bool useLastState)
{
    unsigned long last = 0;
    int result = 0;
    if (startWait(timeoutMs, useLastState, last, result))
        return result;
    const std::uint64_t start = scNowMs();
    for (;;) {
        unsigned long next = last;
        const LONG rv = statusChange(0, next);
        if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT)
            return mapError(rv);
        // Only the state bits count; the event counter (upper half) does not.
        const bool changed = ((last ^ next) & 0xFFFFul & ~static_cast<unsigned long>(SC_STATE_IGNORED_BITS)) != 0;
        if (waitRoundEnds(changed, next, timeoutMs, start, result))
            return result;
        last = next;
    }
}

ScStatus trebunListReaders(char *buffer, std::uint32_t *length, std::uint32_t scope)
{
    VIDID_ASSERT(length);
    if (binding().pcsc.state != 1) {
        ScStatus rv = SCReaderTrebun::LoadTrebunFunctions(nullptr, nullptr);
        if (rv != SC_OK)
            return rv;
    }
    trebunTrace("SCardListReaders", false, SCARD_S_SUCCESS, nullptr);
    const LONG rv = scBindingListReaders(binding().pcsc, buffer, length, scope);
    trebunTrace("SCardListReaders", true, rv, nullptr);
    return trebunErrorToScStatus(rv);
}

SCReader *createTrebunReader(const char *name)
{
    return new (std::nothrow) SCReaderTrebun(name);
}
