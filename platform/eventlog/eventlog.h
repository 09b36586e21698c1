#pragma once

// The system event log as syslog: a source is the identity of the entries,
// the event type chooses the priority.

#include <memory>
#include <string>

namespace orvalis::platform {

enum class EventType { Information, Warning, Error };

// LOG_INFO, LOG_WARNING and LOG_ERR.
int eventLogPriority(EventType type);

class EventSource {
public:
    // A source of that name; null for an empty name.
    static std::unique_ptr<EventSource> registerSource(const std::string &name);
    EventSource(const EventSource &) = delete;
    EventSource &operator=(const EventSource &) = delete;

    const std::string &name() const { return name_; }
    // One entry "(<id>) <text>" of the user facility with the source as its
    // identity and the process id, at the type's priority.
    void report(EventType type, unsigned eventId, const std::string &text) const;

private:
    explicit EventSource(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace orvalis::platform
