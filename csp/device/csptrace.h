#pragma once

// The provider's trace: one line per call of logMessage, appended to the
// configured file (standard error for an empty name) when the level does
// not exceed the configured trace level. The thread's last error is kept.

#include <cstdint>
#include <string>

namespace csp {

inline constexpr int kLogNone = 0;
inline constexpr int kLogFatal = 1;
inline constexpr int kLogError = 2;
inline constexpr int kLogWarn = 3;
inline constexpr int kLogInfo = 4;
inline constexpr int kLogDebug = 5;
inline constexpr int kLogDbg2 = 6;
// Flags: a start line raises the depth after it, an end line lowers it
// first; with kLogReset the depth first goes back to 0.
inline constexpr int kLogStart = 0x100;
inline constexpr int kLogEnd = 0x200;
inline constexpr int kLogReset = 0x1000;

// The target set by the settings refresh; a level of 0 writes nothing.
void setTraceTarget(const std::string &path, int level);
int getLogLevel();
const char *logLevelName(unsigned level);

// "%s: %s[%s] %s%s%s": user, indentation, level name, function and "(): ",
// text; the level's low byte is returned.
int logMessage(int level, const char *function, const char *format, ...) __attribute__((format(printf, 3, 4)));
// The bytes as upper-case hexadecimal separated by blanks at the format's
// "%s" (and the length at its "%d").
int logMessageData(int level, const char *function, const char *format, const void *data, const int *length);

}  // namespace csp
