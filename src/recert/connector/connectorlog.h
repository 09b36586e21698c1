#pragma once

// The renewal connector's lines in the GUI log; "PARAMETERS" tags the lines
// that carry call parameters.

#include <string>

#include "src/qtgui/guilogger.h"

namespace recertlog {

// Written in place of session ids, renewal codes and install codes.
inline constexpr const char *kMask = "****";

inline void info(const std::string &text) { GuiLogger::instance().write(GuiLogger::Info, text.c_str(), nullptr); }
inline void warning(const std::string &text) { GuiLogger::instance().write(GuiLogger::Warning, text.c_str(), nullptr); }
inline void error(const std::string &text) { GuiLogger::instance().write(GuiLogger::Error, text.c_str(), nullptr); }
inline void parameters(const std::string &text) {
    GuiLogger::instance().write(GuiLogger::Info, text.c_str(), "PARAMETERS");
}

}  // namespace recertlog
