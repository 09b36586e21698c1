#include "eventlog/eventlog.h"

#include <syslog.h>
#include <unistd.h>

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
    // The identity goes into the message itself: openlog keeps one identity
    // per process and sources of one process may differ.
    syslog(LOG_USER | eventLogPriority(type), "%s[%d]: (%u) %s", name_.c_str(), static_cast<int>(getpid()), eventId,
           text.c_str());
}

}  // namespace orvalis::platform
