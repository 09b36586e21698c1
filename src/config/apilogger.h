#pragma once

// The engine's API call log. One output, chosen by the engine key's value
// LogOutput: 0 none, 1 the log service (another process, reached through
// named semaphores and a shared-memory area), 2 a text file (LogFileName),
// 3 the system event log. Levels: 0 INFO, 1 WARNING, 2 ERROR, 4 DEBUG.

#include <cstdint>
#include <fstream>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "eventlog/eventlog.h"
#include "ipc/namedsemaphore.h"
#include "src/quenzellibs/abs_sync.h"

class LogFieldList;

// Size of the log service's area: the pending flag (1 byte), the parked
// client count (u32 little-endian, unaligned) and the record's flat form.
inline constexpr std::size_t kLogServiceAreaSize = 131072;
inline constexpr std::size_t kLogServiceRecordOffset = 5;
// Object names of the log service, each followed by the service name.
inline constexpr const char *kLogServiceMutexName = "Global\\QuenzelLogServiceMutex_1_3";
inline constexpr const char *kLogServiceEventName = "Global\\QuenzelLogServiceDataInBuffEvent_1_3";
inline constexpr const char *kLogServiceParkingName = "Global\\QuenzelLogServiceParkingSemaphore_1_3";
inline constexpr const char *kLogServiceAreaName = "Global\\QuenzelLogServiceSharedMemFile_1_3";

// " Funkcja: <function>. <description>. " and, with parameters,
// "Parametry: <parameters>. ": the text of a record in the file and the event log.
std::string apiLogRecordText(const char *description, const char *function, const char *parameters);

// Information for level 0, warning for 1, error for any other.
orvalis::platform::EventType apiLogEventType(std::int32_t level);

class ApiLogger {
public:
    ApiLogger();
    ~ApiLogger() = default;
    ApiLogger(const ApiLogger &) = delete;
    ApiLogger &operator=(const ApiLogger &) = delete;

    // The logger of the process, configured with `sourceName` on every call.
    static ApiLogger &instance(const char *sourceName);
    bool isEnabled() const { return output_ != 0; }
    // Hands one record to the chosen output.
    void write(std::int32_t level, const char *description, const char *function, const char *parameters,
               const char *dataName, const void *data, std::int32_t length);

    // Reads the settings and opens the output; true once it has succeeded.
    bool configure(const char *sourceName);

    void writeLogService(std::int32_t level, const char *description, const LogFieldList &fields);
    void writeEventLog(std::int32_t level, const char *description, const char *function, const char *parameters,
                       const char *dataName, const void *data, std::int32_t length);
    void writeFile(std::int32_t level, const char *description, const char *function, const char *parameters,
                   const char *dataName, const void *data, std::int32_t length);

    std::int32_t output() const { return output_; }
    bool configured() const { return configured_; }
    // The registered event source of output 3, or null.
    const orvalis::platform::EventSource *eventSource() const { return eventSource_.get(); }

private:
    bool openLogService();

    std::string logFileName_;
    std::ofstream logFile_;
    QUENZELLIBS::Abs_Mutex fileLock_{true};
    std::string serviceName_ = "Orv39LogService";
    std::unique_ptr<orvalis::platform::NamedSemaphore> serviceMutex_;
    std::unique_ptr<orvalis::platform::NamedSemaphore> parkingSemaphore_;
    std::unique_ptr<orvalis::platform::NamedSemaphore> dataEvent_;
    std::unique_ptr<orvalis::platform::SharedMemory> sharedView_;
    std::unique_ptr<orvalis::platform::EventSource> eventSource_;
    // Configuration attempts of several threads run one at a time.
    std::mutex configureLock_;
    std::atomic<bool> configured_{false};
    std::atomic<std::int32_t> output_{0};
};
