#include "libasn/asnsetl.h"

#include <algorithm>
#include <cstring>

int asnDerOrder(const std::uint8_t *a, int aLength, const std::uint8_t *b, int bLength) {
    const int common = std::min(aLength, bLength);
    const int c = common > 0 ? std::memcmp(a, b, common) : 0;
    if (c != 0) return c;
    const std::uint8_t *rest = aLength > bLength ? a : b;
    for (int i = common; i < std::max(aLength, bLength); ++i)
        if (rest[i] != 0) return aLength > bLength ? 1 : -1;
    return 0;
}

int asnWriteInDerOrder(const std::uint8_t *base, std::vector<std::pair<int, int>> &parts, GenericFile &out) {
    std::stable_sort(parts.begin(), parts.end(), [base](const std::pair<int, int> &x, const std::pair<int, int> &y) {
        return asnDerOrder(base + x.first, x.second, base + y.first, y.second) < 0;
    });
    for (const auto &part : parts)
        if (out.Write(part.second, base + part.first) != 0) return EASN_FILE;
    return 1;
}
