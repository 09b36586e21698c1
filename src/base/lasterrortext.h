#pragma once

// The process-wide text of the last failure an API function stored.

#include <mutex>
#include <string>

class LastErrorText {
public:
    static LastErrorText &instance();

    // A null text is ignored.
    void set(const char *text);
    void get(std::string &out);
    // The text, leaving it empty.
    std::string take();

private:
    LastErrorText() = default;

    std::mutex lock_;
    std::string text_;
};
