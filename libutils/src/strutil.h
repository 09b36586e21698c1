#pragma once

#include <string>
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
