#pragma once

// Text forms of option values: boolean words, integer text and binary text.
// Each returns true with the result when the text is valid.

#include <cstddef>
#include <cstdint>
#include <vector>

// "bool:" prefix (lower case) allowed; true words 1 y yes on t true tak, false
// words 0 n no off f false, any case, nothing around them.
bool CfgParseBool(const char *text, bool &out);
// "int:" prefix (lower case) allowed; C-style sign and base, saturating at the
// 32-bit limits; one optional K/k (x1024) or M/m (x1048576) suffix, wrapping.
bool CfgParseInt(const char *text, std::int32_t &out);
// Base64 ("base64:", "base-64:", "b64:") or hexadecimal ("binary:", "bin:",
// "hex:", "0x", "x" or no prefix) bytes.
bool CfgDecodeBinary(const char *text, std::vector<std::uint8_t> &out);
bool CfgHasNonZeroByte(const std::uint8_t *data, std::size_t length);

// The base and key of a keyed name ("base[key]") for the bracket pairs
// opening[i] / closing[i], tried in order, a later match replacing an earlier
// one; both parts trimmed of spaces and tabs. False when no pair matches.
bool CfgSplitKeyedName(const char *name, const char *opening, const char *closing, std::size_t &baseLength,
                       std::size_t &keyStart, std::size_t &keyLength);
