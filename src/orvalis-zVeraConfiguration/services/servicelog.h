#pragma once

// The service managers' lines in the GUI log.

#include <string>

#include "src/qtgui/guilogger.h"

namespace zveralog {

inline void info(const std::string &text) { GuiLogger::instance().write(GuiLogger::Info, text.c_str(), nullptr); }
inline void error(const std::string &text) { GuiLogger::instance().write(GuiLogger::Error, text.c_str(), nullptr); }

}  // namespace zveralog
