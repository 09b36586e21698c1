/*
 * Writes levelled, time-stamped lines to a file, to standard error or to both, as a settings file
 * read once at construction decides. The public methods each pass a fixed level to one routine,
 * which drops lines above the configured severity, takes the time once and formats the line
 * separately for each target. A mutex guards the file stream only.
 */
#include "libutils/src/logger.h"

#include <cstdio>
#include <exception>

#include "libutils/src/fileconfiguration.h"
#include "libutils/src/productfolders.h"

namespace {

constexpr const char *kConfigFile = "logger.conf";

struct LevelStyle {
    const char *name;  // bracketed
    const char *colour;
};

LevelStyle styleOf(int level) {
    // Indexed by level, so the order must follow the kLog constants.
    static constexpr LevelStyle kStyles[] = {
        {"[FATAL]", "35"}, {"[ERROR]", "31"}, {"[WARNING]", "33"},
        {"[INFO]", "32"},  {"[DEBUG]", "34"}, {"[TRACE]", "36"},
    };
    return level >= kLogFatal && level <= kLogTrace ? kStyles[level] : LevelStyle{"[UNKNOWN]", nullptr};
}

std::string timeText(const std::tm &time) {
    char text[64];
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 prints 2024-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d ", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return text;
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

std::string formatLogFileLine(const std::tm &time, int level, const char *tag, const char *message) {
    std::string line = timeText(time) + styleOf(level).name + " ";
    if (tag) line.append("[").append(tag).append("] ");
    return line.append(message ? message : "");
}

std::string formatLogConsoleLine(const std::tm &time, int level, const char *tag, const char *message) {
    const LevelStyle style = styleOf(level);
    std::string line = timeText(time);
    // An unknown level has a null colour, which must not reach append.
    if (style.colour)
        line.append("\x1b[;").append(style.colour).append("m").append(style.name).append("\x1b[0m ");
    else
        line.append(style.name).append(" ");
    if (tag) line.append("\x1b[;97m[").append(tag).append("]\x1b[0m ");
    return line.append(message ? message : "");
}

Logger::Logger() {
    try {
        configure();
    } catch (const std::exception &) {
        enabled = false;
    }
}

// Sets `enabled` last, so every early return leaves the logger off: no settings file, a log file
// that cannot be opened (even if console output is wanted), or a severity outside 0 to 5.
void Logger::configure() {
    const std::string path = findSettingsFile(kConfigFile);
    FileConfiguration config;
    if (path.empty() || !config.load(path.c_str())) return;
    std::string file;
    if (config.getString("", "file", &file) && !file.empty()) {
        out.open(file, std::ios::out | std::ios::trunc);
        if (!out.is_open()) return;
    }
    int level = kLogInfo;
    if (config.getInt("", "severity", &level)) {
        if (level < kLogFatal || level > kLogTrace) return;
        severity = level;
    }
    bool toConsole = false;
    if (config.getBool("", "console", &toConsole)) console = toConsole;
    enabled = true;
}

void Logger::log(int level, const char *message, const char *tag) {
    // Larger numbers are less severe: with severity 3 a warning (2) passes and a debug line (4) is
    // dropped.
    if (!enabled || level > severity) return;
    const std::tm now = localNow();
    if (console) {
        // The line break is part of the string so that one fputs call writes the whole line.
        const std::string line = formatLogConsoleLine(now, level, tag, message) + "\n";
        std::fputs(line.c_str(), stderr);
    }
    std::lock_guard<std::mutex> lock(mutex);
    try {
        if (out.is_open()) out << formatLogFileLine(now, level, tag, message) << '\n' << std::flush;
    } catch (const std::exception &) {
        // The line is lost.
    }
}

void Logger::trace(const char *message, const char *tag) { log(kLogTrace, message, tag); }
void Logger::debug(const char *message, const char *tag) { log(kLogDebug, message, tag); }
void Logger::info(const char *message, const char *tag) { log(kLogInfo, message, tag); }
void Logger::warning(const char *message, const char *tag) { log(kLogWarning, message, tag); }
void Logger::error(const char *message, const char *tag) { log(kLogError, message, tag); }
void Logger::fatal(const char *message, const char *tag) { log(kLogFatal, message, tag); }

Logger *getLogger() {
    // Built on the first call, so it is ready for callers that run before main, whatever order the
    // source files are initialised in.
    static Logger logger;
    return &logger;
}
