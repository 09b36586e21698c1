#pragma once

#include <ctime>
#include <fstream>
#include <mutex>
#include <string>

// The libraries' diagnostic log. Each operation takes a message and an
// optional tag (null: none).
class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void trace(const char *message, const char *tag = nullptr) = 0;
    virtual void debug(const char *message, const char *tag = nullptr) = 0;
    virtual void info(const char *message, const char *tag = nullptr) = 0;
    virtual void warning(const char *message, const char *tag = nullptr) = 0;
    virtual void error(const char *message, const char *tag = nullptr) = 0;
    virtual void fatal(const char *message, const char *tag = nullptr) = 0;
};

// Levels, most severe first.
inline constexpr int kLogFatal = 0;
inline constexpr int kLogError = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogInfo = 3;
inline constexpr int kLogDebug = 4;
inline constexpr int kLogTrace = 5;

// "YYYY-MM-DD hh:mm:ss [LEVEL] [tag] message" (the tag part only with a tag),
// without the line break.
std::string formatLogFileLine(const std::tm &time, int level, const char *tag, const char *message);
// The console form: the level and tag coloured with escape sequences.
std::string formatLogConsoleLine(const std::tm &time, int level, const char *tag, const char *message);

// Configured from "logger.conf" in the user's settings folder, else in the
// installation folder (findSettingsFile; never the working folder): "file"
// (the log path, truncated), "severity" (0-5, default 3) and "console" (also
// write to standard error) in the unnamed section. Any configuration problem
// leaves it disabled; a line that cannot be written is lost.
class Logger : public ILogger {
public:
    Logger();
    ~Logger() override = default;
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    void trace(const char *message, const char *tag = nullptr) override;
    void debug(const char *message, const char *tag = nullptr) override;
    void info(const char *message, const char *tag = nullptr) override;
    void warning(const char *message, const char *tag = nullptr) override;
    void error(const char *message, const char *tag = nullptr) override;
    void fatal(const char *message, const char *tag = nullptr) override;

    // On, with a severity that admits `level`.
    bool isLevelEnabled(int level) const { return enabled && severity >= level; }

    bool console = false;
    // Callers skip building a message when this is off.
    bool enabled = false;
    int severity = kLogInfo;

private:
    void configure();
    void log(int level, const char *message, const char *tag);

    std::mutex mutex;
    std::ofstream out;
};

// The process-wide logger, made on first use.
Logger *getLogger();
