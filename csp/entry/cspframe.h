#pragma once

// The frame of every CP* entry point: the provider mutex held for the whole
// call, the settings refreshed, the entry and exit traces, failures as FALSE
// with the last error set, escaping exceptions caught.

#include <cstdarg>
#include <exception>
#include <mutex>

#include "cryptoapi/cryptoapitypes.h"
#include "csp/device/csptrace.h"
#include "csp/entry/cspapp.h"

namespace csp {

inline constexpr int kCspStart = 0x1104;
inline constexpr int kCspEnd = 0x1204;
inline constexpr int kCspError = 0x1202;
inline constexpr int kCspWarn = 0x1203;
inline constexpr int kCspFatal = 0x1201;

class CspFrame {
public:
    explicit CspFrame(const char *function);
    const char *function;

    // Exit traces; fail sets the last error, failKept keeps the callee's.
    orvalis::platform::BOOL ok(const char *format, ...) __attribute__((format(printf, 2, 3)));
    orvalis::platform::BOOL fail(orvalis::platform::DWORD code, const char *format, ...)
        __attribute__((format(printf, 3, 4)));
    orvalis::platform::BOOL failKept(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // An end of an enumeration: traced as an end, ERROR_NO_MORE_ITEMS set.
    orvalis::platform::BOOL noMoreItems();
    orvalis::platform::BOOL fatal(const char *what);

private:
    orvalis::platform::BOOL leave(int level, orvalis::platform::DWORD code, const char *format, va_list args);
    std::unique_lock<std::recursive_mutex> lock_;
};

// Runs `work` (returning BOOL) in the frame, catching what escapes it.
// With `withText` a standard exception's text goes into the trace.
template <class Work>
orvalis::platform::BOOL runGuarded(CspFrame &frame, Work &&work, bool withText = false) {
    try {
        return work();
    } catch (const std::exception &e) {
        return frame.fatal(withText ? e.what() : nullptr);
    } catch (...) {
        return frame.fatal(nullptr);
    }
}

}  // namespace csp
