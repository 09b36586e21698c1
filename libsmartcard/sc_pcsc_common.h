#pragma once

// What the PC/SC reader and the simulator reader share: the entry-point
// table bound at run time, the library handle, the error mapping, the call
// trace and the reader-state conversion.

#include "libsmartcard/sc_status.h"

#include <winscard.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>

// Windows results that a PC/SC service may also answer.
constexpr LONG SC_WIN_ERROR_INVALID_HANDLE = 6;
constexpr LONG SC_WIN_ERROR_NOT_SUPPORTED = 50;
constexpr LONG SC_WIN_ERROR_NO_MEDIA_IN_DRIVE = 0x458;
constexpr LONG SC_WIN_ERROR_UNRECOGNIZED_MEDIA = 1785;
// The trace's code for "library not loaded".
constexpr LONG SC_ERR_NO_LIBRARY = static_cast<LONG>(0xFFFFFFFFu);

constexpr SCARDCONTEXT SC_INVALID_CONTEXT = static_cast<SCARDCONTEXT>(-1);
// Event-state bits that never count as a change of the reader state.
constexpr DWORD SC_STATE_IGNORED_BITS = 0x5C7;

// Entry points of a PC/SC-shaped library.
struct ScPcscApi {
    decltype(&::SCardEstablishContext) establishContext = nullptr;
    decltype(&::SCardReleaseContext) releaseContext = nullptr;
    decltype(&::SCardConnect) connect = nullptr;
    decltype(&::SCardReconnect) reconnect = nullptr;
    decltype(&::SCardDisconnect) disconnect = nullptr;
    decltype(&::SCardBeginTransaction) beginTransaction = nullptr;
    decltype(&::SCardEndTransaction) endTransaction = nullptr;
    decltype(&::SCardStatus) status = nullptr;
    decltype(&::SCardGetStatusChange) getStatusChange = nullptr;
    decltype(&::SCardControl) control = nullptr;
    decltype(&::SCardTransmit) transmit = nullptr;
    decltype(&::SCardListReaderGroups) listReaderGroups = nullptr;
    decltype(&::SCardListReaders) listReaders = nullptr;
    decltype(&::SCardCancel) cancel = nullptr;
    decltype(&::SCardGetAttrib) getAttrib = nullptr;
    decltype(&::SCardSetAttrib) setAttrib = nullptr;
    decltype(&::pcsc_stringify_error) stringifyError = nullptr;
    LONG (*cancelTransaction)(SCARDHANDLE) = nullptr;
    LONG (*setTimeout)(SCARDCONTEXT, DWORD) = nullptr;
    decltype(&::SCardIsValidContext) isValidContext = nullptr;
    long (*getVersion)() = nullptr;
    const SCARD_IO_REQUEST *t0Pci = nullptr;
    const SCARD_IO_REQUEST *t1Pci = nullptr;
    const SCARD_IO_REQUEST *rawPci = nullptr;
};

// A shared library opened by name; symbols looked up under a prefix.
class ScDynamicLibrary {
public:
    ScDynamicLibrary() = default;
    ~ScDynamicLibrary() { close(); }
    ScDynamicLibrary(const ScDynamicLibrary &) = delete;
    ScDynamicLibrary &operator=(const ScDynamicLibrary &) = delete;

    // False with the system's text in lastError() when it cannot be opened.
    bool open(const char *name);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    // prefix + name, then prefix + name + "A" when `orAnsi` is set; null with
    // the system's text in lastError() when neither is there.
    void *find(const std::string &prefix, const char *name, bool orAnsi = false) const;
    const std::string &lastError() const { return m_lastError; }
    void setLastError(std::string text) { m_lastError = std::move(text); }

private:
    void *m_handle = nullptr;
    mutable std::string m_lastError;
};

template <typename T>
bool bindEntry(const ScDynamicLibrary &library, const std::string &prefix, const char *name, T &entry,
               bool orAnsi = false)
{
    entry = reinterpret_cast<T>(library.find(prefix, name, orAnsi));
    return entry != nullptr;
}

// PC/SC or Windows result to a status code; `mediaRows` false drops the rows
// of ERROR_NOT_SUPPORTED, SCARD_E_PROTO_MISMATCH and ERROR_UNRECOGNIZED_MEDIA.
ScStatus scMapPcscError(LONG result, bool mediaRows);

// The trace name of a result, or null when it has none. `noLibraryName`
// names SC_ERR_NO_LIBRARY.
const char *scPcscResultName(LONG result, const char *noLibraryName);

enum class ScCallPhase { Start, Complete };

// How one subsystem writes its call trace.
struct ScCallTraceStyle {
    const char *subsystem;       // "PC/SC"
    const char *prefix;          // before the function name ("" for PC/SC)
    const char *noLibraryName;   // name of SC_ERR_NO_LIBRARY
    // Text of a code without a name: the library's own text when it has one,
    // else the system's message.
    const char *(*stringify)(LONG);
};

// One call-trace line (with details when `format` is not null), written to
// the card trace sink.
void scWriteCallTrace(const ScCallTraceStyle &style, const char *function, ScCallPhase phase,
                      LONG result, const char *format, va_list args);

// The names of a multi-string of at most `length` bytes, joined by commas.
std::string scJoinedNames(const char *names, std::size_t length);

// PC/SC event state to the reader state word (without the changed bit).
int scReaderStateWord(DWORD eventState);
