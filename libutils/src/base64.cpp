#include "libutils/src/base64.h"

#include <array>
#include <cstring>
#include <limits>

#include "libutils/src/base64core.h"

namespace base64core {

namespace {

constexpr std::int8_t kInvalid = -1;

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(kInvalid);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto kDecodeTable = makeDecodeTable();

}  // namespace

void encodeGroup(const std::uint8_t *in, int n, char *out) {
    const std::uint32_t bits = std::uint32_t{in[0]} << 16 | (n > 1 ? std::uint32_t{in[1]} << 8 : 0) | (n > 2 ? in[2] : 0);
    out[0] = kAlphabet[bits >> 18 & 63];
    out[1] = kAlphabet[bits >> 12 & 63];
    out[2] = n > 1 ? kAlphabet[bits >> 6 & 63] : '=';
    out[3] = n > 2 ? kAlphabet[bits & 63] : '=';
}

int decodeGroup(const char *group, std::uint8_t *out) {
    int values[4];
    int count = 3;
    if (group[3] == '=') count = group[2] == '=' ? 1 : 2;
    for (int i = 0; i < 4; ++i) {
        values[i] = kDecodeTable[static_cast<unsigned char>(group[i])];
        if (i <= count && values[i] == kInvalid) return 0;
    }
    const std::uint32_t bits = std::uint32_t(values[0]) << 18 | std::uint32_t(values[1]) << 12 |
                               (count > 1 ? std::uint32_t(values[2]) << 6 : 0) | (count > 2 ? std::uint32_t(values[3]) : 0);
    if (out) {
        out[0] = static_cast<std::uint8_t>(bits >> 16);
        if (count > 1) out[1] = static_cast<std::uint8_t>(bits >> 8);
        if (count > 2) out[2] = static_cast<std::uint8_t>(bits);
    }
    return count;
}

}  // namespace base64core

std::int32_t base64Encode(const void *data, std::int32_t len, char *out) {
    if (!data) return 0;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    const std::size_t n = len < 0 ? std::strlen(static_cast<const char *>(data)) : static_cast<std::size_t>(len);
    const std::uint64_t total = 4 * ((static_cast<std::uint64_t>(n) + 2) / 3);
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return 0;
    if (out)
        for (std::size_t i = 0; i < n; i += 3, out += 4)
            base64core::encodeGroup(bytes + i, static_cast<int>(n - i < 3 ? n - i : 3), out);
    return static_cast<std::int32_t>(total);
}

std::int32_t base64Decode(const char *text, std::int32_t len, void *out) {
    if (!text) return 0;
    const std::size_t n = len < 0 ? std::strlen(text) : static_cast<std::size_t>(len);
    if (n % 4 != 0) return 0;
    auto *bytes = static_cast<std::uint8_t *>(out);
    std::size_t produced = 0;
    for (std::size_t i = 0; i < n; i += 4) {
        const int got = base64core::decodeGroup(text + i, bytes ? bytes + produced : nullptr);
        if (got == 0) return 0;
        produced += static_cast<std::size_t>(got);
    }
    return static_cast<std::int32_t>(produced);
}
