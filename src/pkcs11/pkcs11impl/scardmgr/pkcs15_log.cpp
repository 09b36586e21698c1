/*
 * Formats the PKCS#15 lines of the card trace. The two result-bearing functions differ only in
 * where the options word comes from and share one helper that frames the caller's format.
 * Arguments are not formatted here: prefix and result name are joined to the format text, and the
 * trace writer expands the whole with the argument list.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "app/tokendesk.h"
#include "libsmartcard/sc_trace.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"

namespace {

constexpr std::size_t kLineLimit = 1200;
constexpr const char *kPrefix = "PKCS#15: ";

void writeLine(std::uint32_t options, ScStatus code, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

void writeLine(std::uint32_t options, ScStatus code, const char *format, va_list args)
{
    if (!(options & kPkcs15Logging) || !format) return;
    char buffer[81];
    const char *name = ScPkcs15ErrorName(code, buffer, sizeof buffer);
    const std::size_t nameLength = std::strlen(name);
    // The 4 leaves room for " (", ")" and the closing NUL, so format and result name together must
    // stay below 1200 - 9 - 4 = 1187 characters. A longer format goes out bare, without prefix or
    // result.
    const std::size_t limit = kLineLimit - std::strlen(kPrefix) - 4;
    if (nameLength < limit && std::strlen(format) < limit - nameLength) {
        const std::string framed = std::string(kPrefix) + format + " (" + name + ")";
        writeCardTraceFormatV(framed.c_str(), args);
    } else {
        writeCardTraceFormatV(format, args);
    }
}

} // namespace

void Pkcs15LogWith(std::uint32_t options, ScStatus code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(options, code, format, args);
    va_end(args);
}

void Pkcs15Log(ScStatus code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(static_cast<std::uint32_t>(STokenDesk::Instance().GetPkcs15Flags()), code, format, args);
    va_end(args);
}

void Pkcs15Note(const char *format, ...)
{
    if (!(static_cast<std::uint32_t>(STokenDesk::Instance().GetPkcs15Flags()) & kPkcs15Logging) || !format) return;
    const std::string framed = std::string(kPrefix) + format;
    va_list args;
    va_start(args, format);
    writeCardTraceFormatV(framed.c_str(), args);
    va_end(args);
}
