#pragma once

// The value conventions of profile attributes: getAttr/setAttr forms of
// texts, bytes, booleans and integers, answering CommonError codes.

#include <cstdint>
#include <string>
#include <vector>

namespace profileattr {

// How an integer answers a null buffer.
enum class IntGet {
    SizeQuery,         // stores 4 in *len
    KeepLen,           // leaves *len as it is
    BufferRequired,    // 33
    BufferRequiredLenUntouched,  // 33; *len is not written at all
};

// *len must be given and not negative as a signed number.
bool badLen(const unsigned *len);

// Bytes of a text or byte value; with `storeNeeded` a short buffer also
// receives the needed size. `noValueIfEmpty`: 38 for an empty value, also
// to a size query.
int getBytes(const void *value, std::size_t size, void *out, unsigned *len, bool storeNeeded,
             bool noValueIfEmpty = false);
int getText(const std::string &value, void *out, unsigned *len, bool storeNeeded, bool noValueIfEmpty = false);
int getBool(bool value, void *out, unsigned *len);
int getInt(std::int32_t value, void *out, unsigned *len, IntGet mode);

// A text of at most `maxLen` bytes (len 0 gives an empty text).
int setText(std::string &target, const void *data, int len, int maxLen = 255);
// A value of one byte or more.
int setPositive(std::string &target, const void *data, int len);
int setPositive(std::vector<std::uint8_t> &target, const void *data, int len);
int setBool(bool &target, const void *data, int len);
int setInt(std::int32_t &target, const void *data, int len);
// A decimal number, the whole text; false for anything else.
bool parseDecimal(const std::string &text, std::int32_t &out);

std::string upperCase(std::string text);

}  // namespace profileattr
