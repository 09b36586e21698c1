#include "csp/device/csptrace.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "lasterror/lasterror.h"
#include "libutils/src/hexcodec.h"

namespace csp {
namespace {

std::mutex traceMutex;
std::string tracePath;
int traceLevel = 0;
int depth = 0;

// The calling user's account name, else the numeric id.
std::string userName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return found->pw_name;
    return std::to_string(getuid());
}

void writeLine(const std::string &line) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d, %02d:%02d:%02d.%03d [%6lu, %6lu]: ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000), static_cast<unsigned long>(getpid()),
                  static_cast<unsigned long>(gettid()));
    const std::string text = prefix + line + "\n";
    int fd = 2;
    if (!tracePath.empty()) {
        fd = ::open(tracePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
    }
    if (::write(fd, text.data(), text.size()) < 0) {
    }
    if (fd != 2) ::close(fd);
}

int emit(int level, const char *function, const std::string &text) {
    const int low = level & 0xFF;
    const std::lock_guard<std::mutex> lock(traceMutex);
    if (low > traceLevel || traceLevel <= 0) return low;
    if ((level & kLogReset) && (level & (kLogStart | kLogEnd))) depth = 0;
    if ((level & kLogEnd) && depth > 0) --depth;
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    std::string line = userName() + ": " + indent + "[" + logLevelName(static_cast<unsigned>(level & 0xFFFF)) + "] ";
    if (function != nullptr) line += std::string(function) + "(): ";
    line += text;
    writeLine(line);
    if ((level & kLogStart) && depth < 30) ++depth;
    return low;
}

}  // namespace

void setTraceTarget(const std::string &path, int level) {
    const std::lock_guard<std::mutex> lock(traceMutex);
    tracePath = path;
    traceLevel = level;
}

int getLogLevel() {
    const std::lock_guard<std::mutex> lock(traceMutex);
    return traceLevel;
}

const char *logLevelName(unsigned level) {
    switch (level) {
    case 0: return "NONE ";
    case 1: return "FATAL";
    case 2: return "ERROR";
    case 3: return "WARN ";
    case 4: return "INFO ";
    case 5: return "DEBUG";
    case 6: return "DBG2 ";
    case 0x100: return "START";
    case 0x104: return "FUNC START";
    case 0x105: return "DEBUG START";
    case 0x200: return "END  ";
    case 0x201: return "FUNC FATAL";
    case 0x202: return "FUNC ERROR";
    case 0x203: return "FUNC WARN ";
    case 0x204: return "FUNC END  ";
    case 0x205: return "DEBUG END  ";
    case 0x1104: return "CSP START";
    case 0x1201: return "CSP FATAL";
    case 0x1202: return "CSP ERROR";
    case 0x1203: return "CSP WARN ";
    case 0x1204: return "CSP END  ";
    default: {
        static thread_local char text[32];
        std::snprintf(text, sizeof text, "LEVEL_%u", level);
        return text;
    }
    }
}

int logMessage(int level, const char *function, const char *format, ...) {
    const std::uint32_t lastError = orvalis::platform::GetLastError();
    const int low = level & 0xFF;
    if (low > getLogLevel()) return low;
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    std::vector<char> buffer(2048);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    while (n >= 0 && static_cast<std::size_t>(n) >= buffer.size()) {
        buffer.resize(buffer.size() * 2);
        std::va_list again;
        va_copy(again, copy);
        n = std::vsnprintf(buffer.data(), buffer.size(), format, again);
        va_end(again);
    }
    va_end(copy);
    const int result = emit(level, function, n >= 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : "");
    orvalis::platform::SetLastError(lastError);
    return result;
}

int logMessageData(int level, const char *function, const char *format, const void *data, const int *length) {
    const std::uint32_t lastError = orvalis::platform::GetLastError();
    const int low = level & 0xFF;
    if (low > getLogLevel()) return low;
    std::string hex;
    if (length == nullptr)
        hex = "pdataLen = <null>";
    else if (*length == -1)
        hex = "*pdatalen == -1";
    else if (data == nullptr)
        hex = "<null>";
    else if (*length == 0)
        hex = "''";
    else
        binaryToHexString(data, *length, " ", hex);
    std::string pattern = format != nullptr ? format : "[len=%d]: %s";
    if (pattern.find("%s") == std::string::npos) pattern += ": %s";
    // The text replaces the first "%s", the length the first "%d"; nothing
    // else of the format is interpreted.
    std::string text;
    bool textDone = false, lengthDone = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char k = pattern[i + 1];
            if (k == 's' && !textDone) {
                text += hex, textDone = true, ++i;
                continue;
            }
            if (k == 'd' && !lengthDone) {
                text += std::to_string(length != nullptr ? *length : 0), lengthDone = true, ++i;
                continue;
            }
            if (k == '%') {
                text += '%', ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    const int result = emit(level, function, text);
    orvalis::platform::SetLastError(lastError);
    return result;
}

}  // namespace csp
