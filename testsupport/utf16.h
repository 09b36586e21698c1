#pragma once

#include <string>

namespace orvalis::test {

// UTF-16 of a UTF-8 text (characters outside the BMP as surrogate pairs);
// throws std::invalid_argument for text that is not valid UTF-8.
std::u16string utf16FromUtf8(const std::string &utf8);

}  // namespace orvalis::test
