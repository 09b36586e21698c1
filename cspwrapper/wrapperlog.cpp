#include "cspwrapper/wrapperlog.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "cspwrapper/csplibrary.h"
#include "cspwrapper/wrapperidentity.h"
#include "cspwrapper/wrappersettings.h"
#include "file/namedmutex.h"
#include "lasterror/lasterror.h"
#include "libsmartcard/sc_trace.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/strutil.h"

namespace cspwrapper {

using orvalis::platform::GetLastError;
using orvalis::platform::NamedMutex;
using orvalis::platform::SetLastError;

namespace {

// The log state; changed and used only under `lock`.
struct LogState {
    std::mutex lock;
    std::atomic<std::int32_t> level{0};
    std::unique_ptr<NamedMutex> mutex;
    bool hasTarget = false;
};

LogState &state() {
    static LogState *s = new LogState;  // outlives every static object that logs
    return *s;
}

// Keeps the thread's last error across a log operation.
class KeepLastError {
public:
    KeepLastError() : code_(GetLastError()) {}
    ~KeepLastError() { SetLastError(code_); }

private:
    std::uint32_t code_;
};

std::string formatV(const char *format, va_list args) {
    if (!format) return {};
    if (!std::strchr(format, '%')) return format;
    std::vector<char> buffer(2048, '\0');
    for (;;) {
        va_list copy;
        va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
#pragma GCC diagnostic pop
        va_end(copy);
        if (n < 0) {
            // An encoding the formatter cannot write: nothing more to gain.
            if (buffer.size() >= (1u << 24)) return {};
            buffer.assign(buffer.size() * 2, '\0');
            continue;
        }
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.assign(static_cast<std::size_t>(n) + 1, '\0');
    }
}

// One line: "<user>: <indent>[<kind>] <function><separator><text>". The
// text carries outside values (names, containers, parameters): control
// characters in it are escaped, so that one message stays one line.
void writeLine(std::uint32_t kind, const char *function, const char *separator, const std::string &text) {
    LogState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.hasTarget) return;
    if (s.mutex) s.mutex->acquire();
    const std::string user = WrapperLog::userName(false);
    const bool hasFunction = function && *function;
    const std::string line = escapeLogText(user + ": " + WrapperLog::indent(kind) + "[" + WrapperLog::kindText(kind) +
                                           "] " + (hasFunction ? function : "") + (hasFunction ? separator : "") + text);
    writeCardTraceLine(line.c_str());
    if (s.mutex) s.mutex->release();
}

std::string mutexNameOf(const std::string &pathname) {
    std::string name = pathname;
    for (char &c : name)
        if (c == '\\' || c == '/') c = '#';
    return name;
}

// Creates the file 0600; a regular file that exists with other bits is made
// 0600 as well (the log holds the calls' parameters).
bool touchFile(const char *pathname) {
    const int fd = ::open(pathname, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

}  // namespace

bool WrapperLog::isEnabled(std::uint32_t kind) {
    return (kind & 0xFF) <= (static_cast<std::uint32_t>(state().level.load()) & 0xFF) && state().level.load() != 0;
}

std::string WrapperLog::kindText(std::uint32_t kind) {
    switch (kind) {
    case LOG_NONE: return "NONE    ";
    case LOG_FATAL: return "FATAL   ";
    case LOG_ERROR: return "ERROR   ";
    case LOG_WARN: return "WARN    ";
    case LOG_INFO: return "INFO    ";
    case LOG_DEBUG: return "DEBUG   ";
    case LOG_START: return "START     ";
    case LOG_FUNC_START: return "FUNC START";
    case LOG_END: return "END       ";
    case LOG_FUNC_FATAL: return "FUNC FATAL";
    case LOG_FUNC_ERROR: return "FUNC ERROR";
    case LOG_FUNC_WARN: return "FUNC WARN ";
    case LOG_FUNC_END: return "FUNC END  ";
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "LEVEL_%u", static_cast<unsigned>(kind));
        return text;
    }
    }
}

const char *WrapperLog::indent(std::uint32_t kind) { return (kind & 0x300) ? "" : "  "; }

bool WrapperLog::messageV(std::uint32_t kind, const char *function, const char *format, va_list args) {
    if (!isEnabled(kind)) return false;
    KeepLastError keep;
    writeLine(kind, function, "(): ", formatV(format, args));
    return true;
}

bool WrapperLog::message(std::uint32_t kind, const char *function, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const bool enabled = messageV(kind, function, format, args);
    va_end(args);
    return enabled;
}

bool WrapperLog::text(std::uint32_t kind, const char *function, const char *text) {
    if (!isEnabled(kind)) return false;
    KeepLastError keep;
    writeLine(kind, function, ": ", text ? text : "");
    return true;
}

bool WrapperLog::dataAt(std::uint32_t kind, const char *function, const char *label, const void *data,
                        const std::uint32_t *length) {
    if (!isEnabled(kind)) return false;
    KeepLastError keep;
    const std::string name = label ? label : "";
    char head[64];
    std::string line;
    if (!length) {
        line = name + " <pLen = NULL>";
    } else if (!data) {
        std::snprintf(head, sizeof head, " (len: %lu): <null>", static_cast<unsigned long>(*length));
        line = name + head;
    } else if (*length == 0) {
        line = name + " (len: 0): <empty>";
    } else {
        std::snprintf(head, sizeof head, " (len: %lu): ", static_cast<unsigned long>(*length));
        std::string hex;
        // 2^31 bytes and more do not fit the hex writer: the first 1023 are shown.
        if (*length < 0x40000000u) {
            binaryToHexString(data, static_cast<std::int32_t>(*length), " ", hex);
        } else {
            binaryToHexString(data, 1023, " ", hex);
            hex += "...";
        }
        line = name + head + hex;
    }
    writeLine(kind, function, "(): ", line);
    return true;
}

bool WrapperLog::data(std::uint32_t kind, const char *function, const char *label, const void *data,
                      std::uint32_t length) {
    return dataAt(kind, function, label, data, &length);
}

bool WrapperLog::lengthOnly(std::uint32_t kind, const char *function, const char *label, std::int64_t length) {
    return message(kind, function, "%s (len: %lld): <not logged>", label ? label : "",
                   static_cast<long long>(length));
}

bool WrapperLog::open(const char *pathname, std::int32_t level) {
    LogState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.mutex) s.mutex->release();
    s.mutex.reset();
    if (level == 0 || !pathname || !*pathname) {
        stopCardTrace();
        s.hasTarget = false;
        s.level = 0;
        return true;
    }
    s.mutex = NamedMutex::create(mutexNameOf(pathname));
    if (s.mutex) s.mutex->acquire();
    if (!touchFile(pathname) || setCardTraceFile(pathname) != 0) {
        stopCardTrace();
        s.hasTarget = false;
        s.level = 0;
        if (s.mutex) s.mutex->release();
        s.mutex.reset();
        return false;
    }
    s.hasTarget = true;
    s.level = level;
    if (s.mutex) s.mutex->release();
    return true;
}

void WrapperLog::shutdown() {
    LogState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.hasTarget = false;
    s.level = 0;
    s.mutex.reset();
}

void WrapperLog::setLevel(std::int32_t level) {
    LogState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.level = level;
}

std::int32_t WrapperLog::level() { return state().level.load(); }

namespace {

std::string currentUserSid() { return "S-1-22-1-" + std::to_string(static_cast<unsigned long>(geteuid())); }

std::string currentUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return found->pw_name;
}

}  // namespace

std::string WrapperLog::userName(bool withSid) {
    const std::string name = currentUserName();
    if (name.empty()) return currentUserSid();
    return withSid ? name + " (" + currentUserSid() + ")" : name;
}

void writeLogHeader() {
    WrapperSettings &settings = theWrapperSettings;
    std::string library = loadedCspLibraryPath();
    if (library.empty()) library = settings.getCspLibrary();
    if (library.empty()) library = kBareCspLibraryName;
    std::string pathname = settings.getLogPathname();
    if (pathname.empty()) pathname = "<none>";
    std::string commandLine;
    if (FILE *cmdline = std::fopen("/proc/self/cmdline", "rb")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, cmdline)) > 0 && commandLine.size() < 65536)
            commandLine.append(chunk, n);
        std::fclose(cmdline);
        while (!commandLine.empty() && commandLine.back() == '\0') commandLine.pop_back();
        for (char &c : commandLine)
            if (c == '\0') c = ' ';
    }
    // Eight lines; the values in them are escaped as in every other line.
    const std::string header =
        std::string("Log start: ") + kWrapperProviderName + " " + kWrapperFullVersion + " (" + kWrapperBuildNumber +
        ")\n" + "Registry root: " + escapeLogText(settings.getRoot()) + "\n" +
        "User name:     " + escapeLogText(WrapperLog::userName(true)) + "\n" +
        "Loaded as:     " + escapeLogText(ownModulePath()) + "\n" + "Command line:  " + escapeLogText(commandLine) +
        "\n" + "CSP Library:   " + escapeLogText(library) + "\n" + "Log pathname:  " + escapeLogText(pathname) + "\n" +
        "Log level:     " + WrapperLog::kindText(static_cast<std::uint32_t>(settings.getLogLevel())) + "\n";
    KeepLastError keep;
    LogState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.hasTarget) return;
    if (s.mutex) s.mutex->acquire();
    writeCardTraceLine(header.c_str());
    if (s.mutex) s.mutex->release();
}

std::string lastErrorText() { return orvalis::platform::systemErrorText(GetLastError()); }

std::string errorText(std::uint32_t code) {
    const std::uint32_t before = GetLastError();
    std::string text = orvalis::platform::systemErrorText(code);
    if (before != 0) SetLastError(before);
    return text;
}

namespace {

bool utf16ToUtf8Strict(const char16_t *text, std::string &out) {
    out.clear();
    for (const char16_t *p = text; *p; ++p) {
        std::uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const std::uint32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

}  // namespace

std::string wideToAsciiEscaped(const char16_t *text) {
    std::string out;
    if (!text) return out;
    for (const char16_t *p = text; *p; ++p) {
        if (*p < 128) {
            out += static_cast<char>(*p);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "u%04X", static_cast<unsigned>(*p));
            out += escape;
        }
    }
    return out;
}

std::string wideToAnsi(const char16_t *text) {
    if (!text || !*text) return {};
    std::string out;
    if (utf16ToUtf8Strict(text, out)) return out;
    return wideToAsciiEscaped(text);
}

}  // namespace cspwrapper
