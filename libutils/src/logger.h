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
enum LogLevel { LOG_FATAL = 0, LOG_ERROR = 1, LOG_WARNING = 2, LOG_INFO = 3, LOG_DEBUG = 4, LOG_TRACE = 5 };

// "YYYY-MM-DD hh:mm:ss [LEVEL] [tag] message" (the tag part only with a tag),
// without the line break.
std::string formatLogFileLine(const std::tm &time, int level, const char *tag, const char *message);
// The console form: the level and tag coloured with escape sequences.
std::string formatLogConsoleLine(const std::tm &time, int level, const char *tag, const char *message);

// Configured from "logger.conf" in the current directory: "file" (the log
// path, truncated), "severity" (0-5, default 3) and "console" (also write to
// standard error) in the unnamed section. Any configuration problem leaves
// it disabled; a line that cannot be written is lost.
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

    bool console = false;
    // Callers skip building a message when this is off.
    bool enabled = false;
    int severity = LOG_INFO;

private:
    void configure();
    void log(int level, const char *message, const char *tag);

    std::mutex mutex;
    std::ofstream out;
};

// The process-wide logger, made on first use.
Logger *getLogger();
