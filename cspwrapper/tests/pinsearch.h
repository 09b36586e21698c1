#pragma once

// Whether a wrapper log shows a PIN, without false alarms from what the log
// rightly holds: pointers and handles in hex, and certificates dumped whole
// (their validity times are digits, so their bytes may spell the PIN's).

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

namespace wrappertest {

// `pin` as text standing alone (not among other hex digits), or the hex of
// its bytes outside a certificate's dump.
inline bool logShowsPin(const std::string &log, const std::string &pin) {
    const std::regex asText("(^|[^0-9A-Fa-f])" + pin + "([^0-9A-Fa-f]|$)");
    std::string asBytes;
    char cell[4];
    for (const char c : pin) {
        std::snprintf(cell, sizeof cell, asBytes.empty() ? "%02X" : " %02X", static_cast<unsigned char>(c));
        asBytes += cell;
    }
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, asText)) return true;
        if (line.find("KP_CERTIFICATE") == std::string::npos && line.find(asBytes) != std::string::npos) return true;
    }
    return false;
}

}  // namespace wrappertest
