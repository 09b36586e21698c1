#pragma once

// The "--help" answer of a window program: asked by the first argument,
// printed on stdout before any display is needed, after which the program
// ends with status 0.

#include <string>
#include <vector>

namespace orvalis::platform {

// One line of the switch list: an argument form and what it does (UTF-8).
struct HelpLine {
    const char *form;
    const char *meaning;
};

// Whether the first argument is exactly "--help".
bool helpRequested(int argc, const char *const *argv);

// "Użycie: " and `usage`, one line per entry (its form in a column of its
// own), the line of "--help" itself, then `closing` (whole lines, may be
// empty).
std::string helpText(const std::string &usage, const std::vector<HelpLine> &lines, const std::string &closing = {});

// When helpRequested: `text` on stdout and true, the caller then ends with 0.
bool answerHelp(int argc, const char *const *argv, const std::string &text);

}  // namespace orvalis::platform
