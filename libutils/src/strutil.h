#pragma once

#include <string>
#include <string_view>
#include <vector>

// ASCII case mapping (the classic locale), in place.
void stringToLower(std::string &s);
void stringToUpper(std::string &s);
// Removes leading and trailing white space and zero bytes.
void trimString(std::string &s);
// Replaces every occurrence of `from` from left to right; inserted text is
// not searched again. An empty `from` changes nothing.
void replaceAll(std::string &s, const std::string &from, const std::string &to);
// The pieces between occurrences of `delim`, empty pieces dropped (an empty
// `delim` gives the whole text).
std::vector<std::string> splitString(const std::string &text, const std::string &delim);

// `text` as part of one log line: a line feed, carriage return and tab
// written \n, \r and \t, the other bytes below 0x20 and 0x7F as \xNN, so
// that outside text cannot start a line of its own. A backslash that would
// read as the start of such an escape (before n, r, t or x) is written
// \x5C; every other byte (UTF-8 too, other backslashes) stays as it is.
std::string escapeLogText(std::string_view text);
