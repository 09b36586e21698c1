#pragma once

// Path rules shared by the option tree's stores.

#include <string>

namespace ucm {

// Each byte through toupper.
std::string upper(std::string text);

// Whether `stored` lies at or under `path`: it begins with it and they are
// equal, or `path` ends with a backslash, or a backslash follows the prefix.
// Either path empty throws "Niepoprawna sciezka".
bool atOrUnder(const std::string &stored, const std::string &path);

}  // namespace ucm
