// The process-wide PC/SC binding, its error mapping and its call trace.
#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_pcsc_binding.h"

#include "libutils/src/hexcodec.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

static_assert(std::is_same_v<LONG, long> && std::is_same_v<SCARDCONTEXT, long>,
              "the reader keeps PC/SC handles as long");

namespace {

bool g_trace = false;

const char *systemMessage(LONG code)
{
    return std::strerror(static_cast<int>(code));
}

const char *pcscText(LONG code)
{
    const ScPcscBinding &binding = pcscBinding();
    if (binding.api.stringifyError != nullptr)
        return binding.api.stringifyError(code);
    return systemMessage(code);
}

const ScCallTraceStyle kPcscStyle{"PC/SC", "", "ERR_NO_PCSC_LIBRARY", pcscText};

}  // namespace

ScPcscBinding &pcscBinding()
{
    static ScPcscBinding binding;
    return binding;
}

ScStatus SCReaderPcsc::LoadPcscFunctions(const char *libraryName)
{
    ScPcscBinding &binding = pcscBinding();
    if (binding.state == 1)
        return SC_OK;
    if (binding.state == 0)
        return SC_E_NO_READER_SUBSYSTEM;
    pcscTrace("SCReaderPcsc::LoadPcscFunctions", false, SCARD_S_SUCCESS, "Biblioteka: %s",
              libraryName != nullptr ? libraryName : "<default>");
    ScDynamicLibrary &lib = binding.library;
    ScPcscApi &api = binding.api;
    const std::string none;
    bool ok = lib.open(libraryName != nullptr ? libraryName : SC_PCSC_DEFAULT_LIBRARY);
    if (ok) {
        ok = bindEntry(lib, none, "SCardEstablishContext", api.establishContext) &&
             bindEntry(lib, none, "SCardReleaseContext", api.releaseContext) &&
             bindEntry(lib, none, "SCardConnect", api.connect, true) &&
             bindEntry(lib, none, "SCardReconnect", api.reconnect) &&
             bindEntry(lib, none, "SCardDisconnect", api.disconnect) &&
             bindEntry(lib, none, "SCardBeginTransaction", api.beginTransaction) &&
             bindEntry(lib, none, "SCardEndTransaction", api.endTransaction) &&
             bindEntry(lib, none, "SCardStatus", api.status, true) &&
             bindEntry(lib, none, "SCardGetStatusChange", api.getStatusChange, true) &&
             bindEntry(lib, none, "SCardControl", api.control) &&
             bindEntry(lib, none, "SCardTransmit", api.transmit) &&
             bindEntry(lib, none, "SCardListReaderGroups", api.listReaderGroups, true) &&
             bindEntry(lib, none, "SCardListReaders", api.listReaders, true) &&
             bindEntry(lib, none, "SCardCancel", api.cancel) &&
             bindEntry(lib, none, "SCardGetAttrib", api.getAttrib) &&
             bindEntry(lib, none, "SCardSetAttrib", api.setAttrib) &&
             bindEntry(lib, none, "g_rgSCardT0Pci", api.t0Pci) &&
             bindEntry(lib, none, "g_rgSCardT1Pci", api.t1Pci) &&
             bindEntry(lib, none, "g_rgSCardRawPci", api.rawPci);
    }
    if (!ok) {
        std::string error = lib.lastError();
        lib.close();
        api = ScPcscApi{};
        binding.loadError = error;
        binding.state = 0;
        pcscTrace("SCReaderPcsc::LoadPcscFunctions", true, SC_ERR_NO_LIBRARY, "%s", error.c_str());
        return SC_E_NO_READER_SUBSYSTEM;
    }
    bindEntry(lib, none, "pcsc_stringify_error", api.stringifyError);
    bindEntry(lib, none, "SCardCancelTransaction", api.cancelTransaction);
    bindEntry(lib, none, "SCardSetTimeout", api.setTimeout);
    bindEntry(lib, none, "SCardIsValidContext", api.isValidContext);
    binding.loadError.clear();
    binding.state = 1;
    pcscTrace("SCReaderPcsc::LoadPcscFunctions", true, SCARD_S_SUCCESS, nullptr);
    return SC_OK;
}

void SCReaderPcsc::UnloadPcscFunctions()
{
    ScPcscBinding &binding = pcscBinding();
    binding.library.close();
    binding.api = ScPcscApi{};
    binding.loadError.clear();
    binding.state = -1;
}

const char *getPcscLoadError()
{
    return pcscBinding().loadError.c_str();
}

bool scBindingContextValid(const ScPcscBinding &binding, long context)
{
    if (context == 0 || context == SC_INVALID_CONTEXT || binding.state != 1)
        return false;
    if (binding.api.isValidContext != nullptr &&
        binding.api.isValidContext(context) == SCARD_S_SUCCESS)
        return true;
    DWORD length = 0;
    const LONG rv = binding.api.listReaders(context, nullptr, nullptr, &length);
    return rv == SCARD_S_SUCCESS || rv == SCARD_E_NO_READERS_AVAILABLE ||
           rv == SCARD_E_INSUFFICIENT_BUFFER;
}

LONG scBindingListReaders(const ScPcscBinding &binding, char *buffer, std::uint32_t *length,
                          std::uint32_t scope)
{
    SCARDCONTEXT context = 0;
    const bool ownContext = scope != 3;
    if (ownContext) {
        const LONG rv = binding.api.establishContext(scope == 2 ? SCARD_SCOPE_SYSTEM : SCARD_SCOPE_USER,
                                                     nullptr, nullptr, &context);
        if (rv != SCARD_S_SUCCESS)
            return rv;
    }
    DWORD size = buffer != nullptr ? *length : 0;
    const LONG rv = binding.api.listReaders(context, nullptr, buffer, &size);
    *length = static_cast<std::uint32_t>(size);
    if (ownContext)
        binding.api.releaseContext(context);
    return rv;
}

LONG scBindingCardState(const ScPcscBinding &binding, long card, const char *readerName, std::uint8_t *atr,
                        std::uint32_t *atrLength, std::string *traceLine)
{
    char names[512];
    DWORD namesLength = sizeof names;
    DWORD state = 0;
    DWORD protocol = 0;
    unsigned char cardAtr[MAX_ATR_SIZE];
    DWORD cardAtrLength = sizeof cardAtr;
    LONG rv = binding.api.status(card, names, &namesLength, &state, &protocol, cardAtr, &cardAtrLength);
    if (rv == SCARD_S_SUCCESS && (namesLength > sizeof names || cardAtrLength > sizeof cardAtr))
        rv = SCARD_F_UNKNOWN_ERROR;
    if (rv == SCARD_S_SUCCESS && traceLine != nullptr) {
        std::string hex;
        binaryToHexString(cardAtr, static_cast<std::int32_t>(cardAtrLength), " ", hex);
        char head[700];
        std::snprintf(head, sizeof head, "CheckCardState(%s), names: %s, state: %d (%08x), protocol: %d, ATR [len=%ld]: ",
                      readerName, scJoinedNames(names, namesLength).c_str(), static_cast<int>(state), static_cast<unsigned>(state),
                      static_cast<int>(protocol), static_cast<long>(cardAtrLength));
        *traceLine = head + hex;
    }
    if (rv == SCARD_E_INSUFFICIENT_BUFFER)
        rv = SCARD_F_UNKNOWN_ERROR;
    if (rv == SCARD_S_SUCCESS && (state & SCARD_ABSENT))
        rv = SCARD_W_REMOVED_CARD;
    if (rv == SCARD_S_SUCCESS && atrLength != nullptr) {
        if (atr != nullptr) {
            if (*atrLength < cardAtrLength)
                rv = SCARD_E_INSUFFICIENT_BUFFER;
            else
                std::memcpy(atr, cardAtr, cardAtrLength);
        }
        *atrLength = static_cast<std::uint32_t>(cardAtrLength);
    }
    return rv;
}

bool isPcscContextValid(long context)
{
    return scBindingContextValid(pcscBinding(), context);
}

ScStatus pcscErrorToScStatus(long result)
{
    return scMapPcscError(result, true);
}

void setPcscTrace(bool on)
{
    g_trace = on;
}

bool pcscTraceEnabled()
{
    return g_trace;
}

void pcscTraceV(const char *function, bool complete, long result, const char *format, va_list args)
{
    if (g_trace)
        scWriteCallTrace(kPcscStyle, function, complete ? ScCallPhase::Complete : ScCallPhase::Start, result,
                         format, args);
}

void pcscTrace(const char *function, bool complete, long result, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    pcscTraceV(function, complete, result, format, args);
    va_end(args);
}
