#pragma once

// Scanning of name texts aware of double quotes and backslash escapes.

#include <string>
#include <vector>

// active[i]: the character at i stands outside quotes and is not escaped.
// A double quote not preceded by a backslash toggles the quoted state
// (except at the first position); outside quotes a backslash makes the
// next character ordinary.
std::vector<bool> nameActivePositions(const std::string &text);

// The parts of `text` separated by one of `separators`, each part holding
// at least one "=": a separator inside a value needs no escape as long as
// no "=" follows it before the real separator. False when a part has no "=".
bool nameSplitParts(const std::string &text, const std::string &separators, std::vector<std::string> &parts);

bool nameIsBlank(char c);
