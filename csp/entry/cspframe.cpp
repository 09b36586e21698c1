#include "csp/entry/cspframe.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "csp/entry/cspnames.h"

namespace csp {

using namespace orvalis::platform;

namespace {

std::string vformat(const char *format, va_list args) {
    std::vector<char> buffer(2048);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(static_cast<std::size_t>(n) + 1);
    }
}

}  // namespace

CspFrame::CspFrame(const char *name) : function(name), lock_(cspApp().mutex()) { refreshLogSettings(); }

// The exit trace at `level`; a failure sets `code` as the last error.
BOOL CspFrame::leave(int level, DWORD code, const char *format, va_list args) {
    const std::string text = vformat(format, args);
    logMessage(level, function, "%s", text.c_str());
    if (level == kCspEnd) return TRUE;
    setCspLastError(code);
    return FALSE;
}

BOOL CspFrame::ok(const char *format, ...) {
    va_list args;
    va_start(args, format);
    const BOOL result = leave(kCspEnd, 0, format, args);
    va_end(args);
    return result;
}

BOOL CspFrame::fail(DWORD code, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const BOOL result = leave(kCspError, code, format, args);
    va_end(args);
    return result;
}

BOOL CspFrame::failKept(const char *format, ...) {
    va_list args;
    va_start(args, format);
    const BOOL result = leave(kCspError, getCspLastError(), format, args);
    va_end(args);
    return result;
}

BOOL CspFrame::noMoreItems() {
    logMessage(kCspEnd, function, "ERROR_NO_MORE_ITEMS: end of enumeration");
    setCspLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

BOOL CspFrame::fatal(const char *what) {
    if (what != nullptr)
        logMessage(kCspFatal, function, "NTE_FAIL: exception caught (%s)!!!", what);
    else
        logMessage(kCspFatal, function, "NTE_FAIL: exception caught !!!");
    setCspLastError(NTE_FAIL);
    return FALSE;
}

}  // namespace csp
