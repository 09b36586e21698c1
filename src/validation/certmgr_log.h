#pragma once

// The certificate manager's log lines. A trace line is composed only when
// the logger admits DEBUG and is written at INFO.

#include <string>

#include "libutils/src/logger.h"

namespace certmgrlog {

inline bool tracing() { return getLogger()->isLevelEnabled(kLogDebug); }

inline void trace(const std::string &text) {
    if (tracing()) getLogger()->info(text.c_str());
}

inline void debug(const std::string &text) {
    if (tracing()) getLogger()->debug(text.c_str());
}

inline void info(const std::string &text) {
    if (getLogger()->isLevelEnabled(kLogInfo)) getLogger()->info(text.c_str());
}

inline void warning(const std::string &text) {
    if (getLogger()->isLevelEnabled(kLogWarning)) getLogger()->warning(text.c_str());
}

}  // namespace certmgrlog
