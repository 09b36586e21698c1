#include "libsmartcard/sc_pcsc_common.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_trace.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

bool ScDynamicLibrary::open(const char *name)
{
    close();
    m_handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char *text = dlerror();
        m_lastError = text != nullptr ? text : "dlopen failed";
        return false;
    }
    return true;
}

void ScDynamicLibrary::close()
{
    if (m_handle != nullptr)
        dlclose(m_handle);
    m_handle = nullptr;
}

void *ScDynamicLibrary::find(const std::string &prefix, const char *name, bool orAnsi) const
{
    if (m_handle == nullptr)
        return nullptr;
    std::string symbol = prefix + name;
    void *address = dlsym(m_handle, symbol.c_str());
    if (address == nullptr && orAnsi)
        address = dlsym(m_handle, (symbol + "A").c_str());
    if (address == nullptr) {
        const char *text = dlerror();
        m_lastError = text != nullptr ? text : "undefined symbol: " + symbol;
    }
    return address;
}

ScStatus scMapPcscError(LONG result, bool mediaRows)
{
    switch (result) {
    case SCARD_S_SUCCESS:
        return SC_OK;
    case SC_WIN_ERROR_INVALID_HANDLE:
    case SCARD_E_INVALID_HANDLE:
        return SC_E_READER_SUBSYSTEM_RESTARTED;
    case SC_WIN_ERROR_NOT_SUPPORTED:
    case SCARD_E_PROTO_MISMATCH:
        return mediaRows ? SC_E_CARD_PROTO_MISMATCH : SC_E_COMM_FAILED;
    case SC_WIN_ERROR_NO_MEDIA_IN_DRIVE:
    case SCARD_E_NO_SMARTCARD:
        return SC_E_NO_SMARTCARD;
    case SC_WIN_ERROR_UNRECOGNIZED_MEDIA:
        return mediaRows ? SC_E_CARD_UNSUPPORTED : SC_E_COMM_FAILED;
    case SCARD_E_UNKNOWN_CARD:
    case SCARD_E_INVALID_ATR:
    case SCARD_E_CARD_UNSUPPORTED:
    case SCARD_W_UNSUPPORTED_CARD:
    case SCARD_W_UNRESPONSIVE_CARD:
        return SC_E_CARD_UNSUPPORTED;
    case SCARD_E_NO_MEMORY:
        return SC_E_NO_MEMORY;
    case SCARD_E_INSUFFICIENT_BUFFER:
        return SC_E_INSUFFICIENT_BUFFER;
    case SCARD_E_UNKNOWN_READER:
        return SC_E_READER_NOT_FOUND;
    case SCARD_E_SHARING_VIOLATION:
        return SC_E_CARD_IS_USED;
    case SCARD_E_NOT_READY:
    case SCARD_E_READER_UNAVAILABLE:
    case SCARD_E_READER_UNSUPPORTED:
    case SCARD_E_DUPLICATE_READER:
    case SCARD_E_NO_READERS_AVAILABLE:
        return SC_E_READER_NOT_AVAILABLE;
    case SCARD_E_SYSTEM_CANCELLED:
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED:
        return SC_E_READER_SUBSYSTEM_NOT_RUNNING;
    case SCARD_F_COMM_ERROR:
        return SC_E_TRANSMISSION_FAILED;
    case SCARD_W_UNPOWERED_CARD:
    case SCARD_W_RESET_CARD:
        return SC_E_CARD_WAS_RESET;
    case SCARD_W_REMOVED_CARD:
        return SC_E_CARD_REMOVED;
    default:
        return SC_E_COMM_FAILED;
    }
}

namespace {

struct ResultName {
    LONG code;
    const char *name;
};

#define SC_RESULT_ROW(name) {static_cast<LONG>(name), #name}
// Searched in order; the first row is replaced by the subsystem's own name
// of SC_ERR_NO_LIBRARY.
const ResultName kResultNames[] = {
    SC_RESULT_ROW(SCARD_S_SUCCESS),
    {SC_ERR_NO_LIBRARY, nullptr},
    SC_RESULT_ROW(SCARD_E_CANCELLED),
    SC_RESULT_ROW(SCARD_E_CANT_DISPOSE),
    SC_RESULT_ROW(SCARD_E_CARD_UNSUPPORTED),
    SC_RESULT_ROW(SCARD_E_DUPLICATE_READER),
    SC_RESULT_ROW(SCARD_E_INSUFFICIENT_BUFFER),
    SC_RESULT_ROW(SCARD_E_INVALID_ATR),
    SC_RESULT_ROW(SCARD_E_INVALID_HANDLE),
    SC_RESULT_ROW(SCARD_E_INVALID_PARAMETER),
    SC_RESULT_ROW(SCARD_E_INVALID_TARGET),
    SC_RESULT_ROW(SCARD_E_INVALID_VALUE),
    SC_RESULT_ROW(SCARD_E_NOT_READY),
    SC_RESULT_ROW(SCARD_E_NOT_TRANSACTED),
    SC_RESULT_ROW(SCARD_E_NO_MEMORY),
    SC_RESULT_ROW(SCARD_E_NO_SERVICE),
    SC_RESULT_ROW(SCARD_E_NO_SMARTCARD),
    SC_RESULT_ROW(SCARD_E_PCI_TOO_SMALL),
    SC_RESULT_ROW(SCARD_E_PROTO_MISMATCH),
    SC_RESULT_ROW(SCARD_E_READER_UNAVAILABLE),
    SC_RESULT_ROW(SCARD_E_READER_UNSUPPORTED),
    SC_RESULT_ROW(SCARD_E_SERVICE_STOPPED),
    SC_RESULT_ROW(SCARD_E_SHARING_VIOLATION),
    SC_RESULT_ROW(SCARD_E_SYSTEM_CANCELLED),
    SC_RESULT_ROW(SCARD_E_TIMEOUT),
    SC_RESULT_ROW(SCARD_E_UNKNOWN_CARD),
    SC_RESULT_ROW(SCARD_E_UNKNOWN_READER),
    SC_RESULT_ROW(SCARD_F_COMM_ERROR),
    SC_RESULT_ROW(SCARD_F_INTERNAL_ERROR),
    SC_RESULT_ROW(SCARD_F_UNKNOWN_ERROR),
    SC_RESULT_ROW(SCARD_F_WAITED_TOO_LONG),
    SC_RESULT_ROW(SCARD_S_SUCCESS),
    SC_RESULT_ROW(SCARD_W_REMOVED_CARD),
    SC_RESULT_ROW(SCARD_W_RESET_CARD),
    SC_RESULT_ROW(SCARD_W_UNPOWERED_CARD),
    SC_RESULT_ROW(SCARD_W_UNRESPONSIVE_CARD),
    SC_RESULT_ROW(SCARD_W_UNSUPPORTED_CARD),
    SC_RESULT_ROW(SCARD_E_NO_READERS_AVAILABLE),
    {SC_WIN_ERROR_NO_MEDIA_IN_DRIVE, "ERROR_NO_MEDIA_IN_DRIVE"},
    {SC_WIN_ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE"},
    SC_RESULT_ROW(SCARD_E_UNSUPPORTED_FEATURE),
};
#undef SC_RESULT_ROW

constexpr std::size_t kTraceLineMax = 4094;

}  // namespace

const char *scPcscResultName(LONG result, const char *noLibraryName)
{
    for (const ResultName &row : kResultNames)
        if (row.code == result)
            return row.name != nullptr ? row.name : noLibraryName;
    return nullptr;
}

void scWriteCallTrace(const ScCallTraceStyle &style, const char *function, ScCallPhase phase,
                      LONG result, const char *format, va_list args)
{
    char line[kTraceLineMax + 2];
    if (phase == ScCallPhase::Start) {
        std::snprintf(line, sizeof line, "%s: %s%s() [start   ]", style.subsystem, style.prefix, function);
    } else if (result == SCARD_S_SUCCESS) {
        std::snprintf(line, sizeof line, "%s: %s%s() [complete]: OK", style.subsystem, style.prefix,
                      function);
    } else {
        char code[24];
        const char *name = scPcscResultName(result, style.noLibraryName);
        if (name == nullptr)
            std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(static_cast<std::uint32_t>(result)));
        const char *text = name;
        if (text == nullptr)
            text = style.stringify != nullptr ? style.stringify(result) : "";
        std::snprintf(line, sizeof line, "%s: %s%s() [error   ]: %s (%s)", style.subsystem,
                      style.prefix, function, name != nullptr ? name : code, text);
    }
    if (format == nullptr) {
        writeCardTraceLine(line);
        return;
    }
    if (std::strchr(format, '%') == nullptr) {
        std::string joined = std::string(line) + ": " + format;
        writeCardTraceLine(joined.c_str());
        return;
    }
    char details[kTraceLineMax + 2];
    std::vsnprintf(details, sizeof details, format, args);
    const std::size_t used = std::strlen(line);
    if (used + 2 + std::strlen(details) <= kTraceLineMax) {
        std::string joined = std::string(line) + ": " + details;
        writeCardTraceLine(joined.c_str());
    } else {
        std::string first = std::string(line) + "... \\";
        writeCardTraceLine(first.c_str());
        writeCardTraceLine(details);
    }
}

std::string scJoinedNames(const char *names, std::size_t length)
{
    std::string out;
    for (std::size_t i = 0; i < length && names[i] != '\0';) {
        const std::size_t n = strnlen(names + i, length - i);
        if (!out.empty())
            out += ',';
        out.append(names + i, n);
        i += n + 1;
    }
    return out;
}

int scReaderStateWord(DWORD eventState)
{
    if ((eventState & SCARD_STATE_PRESENT) == 0)
        return 0;
    int state = SC_STATE_PRESENT;
    if (eventState & SCARD_STATE_MUTE)
        state |= SC_STATE_MUTE;
    if (eventState & SCARD_STATE_EXCLUSIVE)
        state |= SC_STATE_EXCLUSIVE;
    else if (eventState & SCARD_STATE_INUSE)
        state |= SC_STATE_IN_USE;
    return state;
}
