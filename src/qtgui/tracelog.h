#pragma once

// The diagnostic log of the trusted-list settings: it accepts lines and keeps none.

#include <string>

class TraceLog {
public:
    static TraceLog &instance();
    void write(int level, const std::string &message);

private:
    TraceLog() = default;
};
