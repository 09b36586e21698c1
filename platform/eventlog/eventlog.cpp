#include "eventlog/eventlog.h"

#include <syslog.h>

#include <mutex>

namespace orvalis::platform {

int eventLogPriority(EventType type) {
    switch (type) {
    case EventType::Information: return LOG_INFO;
    case EventType::Warning: return LOG_WARNING;
    case EventType::Error: break;
    }
    return LOG_ERR;
}

std::unique_ptr<EventSource> EventSource::registerSource(const std::string &name) {
    if (name.empty()) return nullptr;
    return std::unique_ptr<EventSource>(new EventSource(name));
}

void EventSource::report(EventType type, unsigned eventId, const std::string &text) const {
    // The source is the entry's identity. openlog keeps one identity per
    // process, so each entry sets it under a lock and closelog drops it again.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    openlog(name_.c_str(), LOG_PID, LOG_USER);
    syslog(LOG_USER | eventLogPriority(type), "(%u) %s", eventId, text.c_str());
    closelog();
}

}  // namespace orvalis::platform
