/*
 * Turns bytes into hexadecimal text and back, and formats 16 bytes as GUID text. The public
 * encoders differ only in digit table and output kind; they all end in one routine that either
 * measures or writes, and the string forms call it for both. Decoding is a separate single pass
 * that holds at most one unpaired digit. No state outlives a call.
 */
#include "libutils/src/hexcodec.h"

#include <cstring>
#include <limits>

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

int nibbleOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A fixed set, independent of the locale and defined for negative char values, unlike
// std::isspace.
bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::int32_t encode(const char *digits, const void *data, std::int32_t count, char *out, const char *sep) {
    if (!data || count <= 0) return 0;
    const std::size_t sepLen = sep ? std::strlen(sep) : 0;
    // Worked out in 64 bits because twice a large count does not fit an int32. Three bytes with a
    // one-character separator give 2 * 3 + 1 * 2 = 8, as in 0A:1B:FF.
    const std::uint64_t total = 2 * static_cast<std::uint64_t>(count) + sepLen * (static_cast<std::uint64_t>(count) - 1);
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return 0;
    if (out) {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        for (std::int32_t i = 0; i < count; ++i) {
            if (i > 0 && sepLen) {
                std::memcpy(out, sep, sepLen);
                out += sepLen;
            }
            *out++ = digits[bytes[i] >> 4];
            *out++ = digits[bytes[i] & 0x0F];
        }
    }
    return static_cast<std::int32_t>(total);
}

// Built aside: `data` may be the contents of `out`.
void encodeString(const char *digits, const void *data, std::int32_t count, const char *sep, std::string &out) {
    // The first call has a null buffer and only measures; the second fills exactly that many
    // characters.
    std::string text(static_cast<std::size_t>(encode(digits, data, count, nullptr, sep)), '\0');
    if (!text.empty()) encode(digits, data, count, text.data(), sep);
    out.swap(text);
}

}  // namespace

std::int32_t binaryToHex(const void *data, std::int32_t count, char *out, const char *sep) {
    return encode(kUpperDigits, data, count, out, sep);
}

void binaryToHexString(const void *data, std::int32_t count, const char *sep, std::string &out) {
    encodeString(kUpperDigits, data, count, sep, out);
}

std::int32_t binaryToHexLower(const void *data, std::int32_t count, char *out, const char *sep) {
    return encode(kLowerDigits, data, count, out, sep);
}

void binaryToHexLowerString(const void *data, std::int32_t count, const char *sep, std::string &out) {
    encodeString(kLowerDigits, data, count, sep, out);
}

// White space ends a byte early: "1 23 4" gives 01 23 04, and "ABC" gives AB 0C. A null `out` only
// counts and never reports overflow. Bytes stored before an invalid character stay in `out`.
std::int32_t hexToBinary(const char *text, std::int32_t len, void *out, std::int32_t outSize) {
    if (!text) return 0;
    const std::size_t n = len < 0 ? std::strlen(text) : static_cast<std::size_t>(len);
    auto *bytes = static_cast<std::uint8_t *>(out);
    std::int64_t produced = 0;
    bool overflow = false;
    int high = -1;  // a pending first nibble
    auto emit = [&](int value) {
        if (bytes && produced < outSize)
            bytes[produced] = static_cast<std::uint8_t>(value);
        else if (bytes)
            overflow = true;
        // Counts past the end of the buffer too, so three bytes into a two-byte buffer store two
        // and return -3.
        ++produced;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const int nibble = nibbleOf(c);
        if (nibble >= 0) {
            if (high < 0) {
                high = nibble;
            } else {
                emit(high << 4 | nibble);
                high = -1;
            }
        } else if (isWhiteSpace(c)) {
            if (high >= 0) emit(high);
            high = -1;
        } else {
            return kHexInvalid;
        }
    }
    if (high >= 0) emit(high);
    // The limit also keeps -total apart from kHexInvalid, which is INT32_MIN.
    if (produced > std::numeric_limits<std::int32_t>::max()) return kHexInvalid;
    const auto total = static_cast<std::int32_t>(produced);
    return overflow ? -total : total;
}

std::string guidText(const std::uint8_t *bytes, GuidLayout layout, bool upperCase, bool braces) {
    static constexpr std::uint8_t kTextOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Text position i takes bytes[order[i]]: stored bytes 33 22 11 00 come out as 00112233.
    static constexpr std::uint8_t kStructureOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::uint8_t *order = layout == GuidLayout::WindowsStructure ? kStructureOrder : kTextOrder;
    const char *digits = upperCase ? kUpperDigits : kLowerDigits;
    std::string text;
    // 32 digits, 4 dashes and 2 braces.
    text.reserve(38);
    if (braces) text += '{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        const std::uint8_t b = bytes[order[i]];
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    if (braces) text += '}';
    return text;
}
