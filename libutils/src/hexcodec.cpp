#include "libutils/src/hexcodec.h"

#include <cstring>
#include <limits>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int nibbleOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::int32_t binaryToHex(const void *data, std::int32_t count, char *out, const char *sep) {
    if (!data || count <= 0) return 0;
    const std::size_t sepLen = sep ? std::strlen(sep) : 0;
    const std::uint64_t total = 2 * static_cast<std::uint64_t>(count) + sepLen * (static_cast<std::uint64_t>(count) - 1);
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return 0;
    if (out) {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        for (std::int32_t i = 0; i < count; ++i) {
            if (i > 0 && sepLen) {
                std::memcpy(out, sep, sepLen);
                out += sepLen;
            }
            *out++ = kHexDigits[bytes[i] >> 4];
            *out++ = kHexDigits[bytes[i] & 0x0F];
        }
    }
    return static_cast<std::int32_t>(total);
}

void binaryToHexString(const void *data, std::int32_t count, const char *sep, std::string &out) {
    out.assign(static_cast<std::size_t>(binaryToHex(data, count, nullptr, sep)), '\0');
    if (!out.empty()) binaryToHex(data, count, out.data(), sep);
}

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
    if (produced > std::numeric_limits<std::int32_t>::max()) return kHexInvalid;
    const auto total = static_cast<std::int32_t>(produced);
    return overflow ? -total : total;
}
