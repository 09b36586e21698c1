#include "src/config/apilogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "src/config/logfieldlist.h"
#include "src/config/universalconfmgr.h"

namespace {

using orvalis::platform::EventType;
using orvalis::platform::NamedSemaphore;
using orvalis::platform::SharedMemory;

constexpr const char *kEngineKey = "\\SOFTWARE\\QUENZEL\\ORVALIS\\3.9\\";
constexpr std::int64_t kServiceWaitMs = 3000;

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}

std::string timeText(const std::tm &t, char dateSeparator) {
    char text[40];
    std::snprintf(text, sizeof text, "%.4d%c%.2d%c%.2d %.2d:%.2d:%.2d", t.tm_year + 1900, dateSeparator, t.tm_mon + 1,
                  dateSeparator, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

const char *levelText(std::int32_t level) {
    switch (level) {
    case 0: return "INFO. ";
    case 1: return "WARNING. ";
    case 2: return "ERROR. ";
    case 4: return "DEBUG. ";
    default: return "";
    }
}

std::uint32_t readLe32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void writeLe32(std::uint8_t *p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// "Typ", "DataCzas" and "Opis" (left out when empty).
LogFieldList recordHead(std::int32_t level, const std::string &time, const std::string &description) {
    LogFieldList record;
    std::uint8_t type[4];
    writeLe32(type, static_cast<std::uint32_t>(level));
    record.addField("Typ", type, 4);
    record.addField("DataCzas", time.data(), static_cast<std::uint32_t>(time.size()));
    record.addField("Opis", description.data(), static_cast<std::uint32_t>(description.size()));
    return record;
}

}  // namespace

std::string apiLogRecordText(const char *description, const char *function, const char *parameters) {
    std::string text = " Funkcja: ";
    text += function ? function : "";
    text += ". ";
    text += description ? description : "";
    text += ". ";
    if (parameters) {
        text += "Parametry: ";
        text += parameters;
        text += ". ";
    }
    return text;
}

EventType apiLogEventType(std::int32_t level) {
    if (level == 0) return EventType::Information;
    if (level == 1) return EventType::Warning;
    return EventType::Error;
}

ApiLogger::ApiLogger() = default;

bool ApiLogger::configure(const char *sourceName) {
    if (configured_) return true;
    std::lock_guard<std::mutex> guard(configureLock_);
    if (configured_) return true;
    try {
        UniversalConfMgr settings;
        settings.loadFromRegistry(kEngineKey, true);
        std::int32_t output = 0;
        if (settings.getData("\\LogOutput", output) && output >= 0 && output <= 3) output_ = output;
        if (output_ == 1) settings.getData("\\LogServiceName", serviceName_);
        if (output_ == 2) settings.getData("\\LogFileName", logFileName_);
    } catch (const std::exception &) {
        // What was read until then applies.
    }
    switch (output_) {
    case 3:
        eventSource_ = orvalis::platform::EventSource::registerSource(sourceName ? sourceName : "ORVALIS");
        if (!eventSource_) return false;
        break;
    case 1:
        if (!openLogService()) return false;
        break;
    case 2:
        if (!logFile_.is_open()) {
            // A new log is readable by its owner only; an existing one keeps its mode.
            const int fd = ::open(logFileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) return false;
            ::close(fd);
            logFile_.open(logFileName_, std::ios::out | std::ios::app);
        }
        if (!logFile_.is_open()) return false;
        break;
    default: break;
    }
    configured_ = true;
    return true;
}

bool ApiLogger::openLogService() {
    if (!serviceMutex_) serviceMutex_ = NamedSemaphore::open(kLogServiceMutexName + serviceName_);
    if (!serviceMutex_) return false;
    if (!dataEvent_) dataEvent_ = NamedSemaphore::open(kLogServiceEventName + serviceName_);
    if (!dataEvent_) return false;
    if (!parkingSemaphore_) parkingSemaphore_ = NamedSemaphore::open(kLogServiceParkingName + serviceName_);
    if (!parkingSemaphore_) return false;
    if (!sharedView_) sharedView_ = SharedMemory::open(kLogServiceAreaName + serviceName_, kLogServiceAreaSize);
    return sharedView_ != nullptr;
}

void ApiLogger::writeLogService(std::int32_t level, const char *description, const LogFieldList &fields) {
    if (!configured_ || output_ != 1) return;
    const std::string time = timeText(localNow(), '.');
    LogFieldList record = recordHead(level, time, description ? description : "");
    record.append(fields);

    // A wait that fails is no hold of the mutex: posting it afterwards
    // would let two writers in.
    if (serviceMutex_->wait(kServiceWaitMs) != 0) return;
    std::uint8_t *area = sharedView_->data();
    while (area[0] == 1) {
        writeLe32(area + 1, readLe32(area + 1) + 1);
        serviceMutex_->post();
        if (parkingSemaphore_->wait(-1) != 0) return;
        if (serviceMutex_->wait(kServiceWaitMs) != 0) return;
    }
    std::uint8_t *body = area + kLogServiceRecordOffset;
    constexpr auto capacity = static_cast<std::uint32_t>(kLogServiceAreaSize - kLogServiceRecordOffset);
    const int rc = record.serialize(body, capacity);
    if (rc != 0) {
        const std::string text =
            "Blad funkcji workRecord.writeBuff() w usludze logu. Funkcja zwrocila " + std::to_string(rc);
        recordHead(2, time, text).serialize(body, capacity);
    }
    dataEvent_->post();
    area[0] = 1;
    serviceMutex_->post();
}

void ApiLogger::writeEventLog(std::int32_t level, const char *description, const char *function,
                              const char *parameters, const char *, const void *, std::int32_t) {
    if (!configured_ || output_ != 3) return;
    eventSource_->report(apiLogEventType(level), 1001, apiLogRecordText(description, function, parameters));
}

void ApiLogger::writeFile(std::int32_t level, const char *description, const char *function, const char *parameters,
                          const char *dataName, const void *data, std::int32_t length) {
    if (!configured_ || output_ != 2) return;
    fileLock_.lock();
    logFile_ << levelText(level) << timeText(localNow(), '-') << apiLogRecordText(description, function, parameters);
    if (dataName && data && length > 0) {
        const char *bytes = static_cast<const char *>(data);
        logFile_ << std::endl << dataName << ": " << std::endl;
        logFile_.write(bytes, static_cast<std::streamsize>(strnlen(bytes, static_cast<std::size_t>(length))));
        logFile_ << std::endl;
    }
    logFile_ << std::endl;
    fileLock_.unlock();
}
