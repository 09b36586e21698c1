#pragma once

// Keyword lookup in the engine's distinguished-name keyword table.

#include <map>
#include <string>

// Trims `keyword` in place and drops a leading "oid." or "OID.", then looks
// it up byte for byte. On a match stores the attribute code and returns
// true; otherwise returns false and leaves `code` unchanged.
bool lookupDnKeyword(const std::map<std::string, int> &codeOfKeyword, std::string &keyword, int &code);
