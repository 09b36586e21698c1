#pragma once

// The wrapper's call log: one line per message, written through the card
// trace writer to the log file, serialised across processes by a named
// mutex of the file and inside the process by the log lock. Every message,
// text and dump operation keeps the thread's last error as it found it.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "certstore/usercertstore.h"

namespace cspwrapper {

// The low byte is the level; 0x100 marks a call's first line, 0x200 its last.
enum LogMessageKind : std::uint32_t {
    LOG_NONE = 0,
    LOG_FATAL = 1,
    LOG_ERROR = 2,
    LOG_WARN = 3,
    LOG_INFO = 4,
    LOG_DEBUG = 5,
    LOG_START = 0x100,
    LOG_FUNC_START = 0x104,
    LOG_END = 0x200,
    LOG_FUNC_FATAL = 0x201,
    LOG_FUNC_ERROR = 0x202,
    LOG_FUNC_WARN = 0x203,
    LOG_FUNC_END = 0x204,
};

// A certificate as the log describes it: its encoding and the store
// properties it may carry.
struct CertificateContext {
    std::vector<std::uint8_t> encoded;
    std::optional<orvalis::platform::CertKeyLink> keyProvInfo;
    // Seconds since 1970 (UTC) when the certificate was added to its store.
    std::optional<std::int64_t> dateStamp;
};

class WrapperLog {
public:
    static bool isEnabled(std::uint32_t kind);
    static std::string kindText(std::uint32_t kind);
    static const char *indent(std::uint32_t kind);

    static bool message(std::uint32_t kind, const char *function, const char *format, ...)
        __attribute__((format(printf, 3, 4)));
    static bool messageV(std::uint32_t kind, const char *function, const char *format, va_list args)
        __attribute__((format(printf, 3, 0)));
    static bool text(std::uint32_t kind, const char *function, const char *text);
    static bool data(std::uint32_t kind, const char *function, const char *label, const void *data,
                     std::uint32_t length);
    static bool dataAt(std::uint32_t kind, const char *function, const char *label, const void *data,
                       const std::uint32_t *length);
    // A line with the label and the length only (secrets, plaintext).
    static bool lengthOnly(std::uint32_t kind, const char *function, const char *label, std::int64_t length);
    static bool certificate(std::uint32_t kind, const char *function, const char *label, const void *encoded,
                            std::uint32_t length);

    // Switches the log to the file (created 0600) or off (level 0 or no
    // pathname); false when the file cannot be opened for appending.
    static bool open(const char *pathname, std::int32_t level);
    // At unload: no more lines, the mutex closed; the trace writer, which may
    // be gone already, is left alone.
    static void shutdown();
    static void setLevel(std::int32_t level);
    static std::int32_t level();

    // "user", or "user (S-1-22-1-<uid>)" with the SID; the SID alone when
    // the name is not known.
    static std::string userName(bool withSid);
};

bool describeCertificate(std::uint32_t kind, const char *function, const char *label,
                         const CertificateContext &context);

// Writes the header block (the settings and the library as they stand).
void writeLogHeader();

// System texts of last-error codes; "(null)" is how a missing text is shown.
std::string lastErrorText();
// The text of `code`; the thread's last error is set back afterwards when
// it was not 0.
std::string errorText(std::uint32_t code);

// The certificates of a certificate-store handle (platform's
// OpenCertStore) in enumeration order, each with the key-container link of
// its file when the file holds it alone; none for a null handle or one that
// designates no open store.
std::vector<CertificateContext> certificatesInStore(const void *store);
int countCertificatesInStore(const void *store);

// UTF-16 text for the log: UTF-8 (our code page), or "u%04X" escapes when
// it does not convert.
std::string wideToAnsi(const char16_t *text);
std::string wideToAsciiEscaped(const char16_t *text);

}  // namespace cspwrapper
