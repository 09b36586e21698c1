#pragma once

// The text of the last failure an API function stored in the calling thread.
// Each thread has its own, so that a failure in one thread (a background
// download) never becomes the detail of another thread's result.

#include <string>

class LastErrorText {
public:
    // The calling thread's holder.
    static LastErrorText &instance();

    // A null text is ignored.
    void set(const char *text);
    void get(std::string &out);
    // The text, leaving it empty.
    std::string take();

private:
    LastErrorText() = default;

    std::string text_;
};
