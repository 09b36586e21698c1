#include "libasn/asnsetl.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "libutils/src/vidid.h"

int asnDerOrder(const std::uint8_t *a, int aLength, const std::uint8_t *b, int bLength) {
    const int common = std::min(aLength, bLength);
    const int c = common > 0 ? std::memcmp(a, b, common) : 0;
    if (c != 0) return c;
    const std::uint8_t *rest = aLength > bLength ? a : b;
    for (int i = common; i < std::max(aLength, bLength); ++i)
        if (rest[i] != 0) return aLength > bLength ? 1 : -1;
    return 0;
}

int asnWriteInDerOrder(const std::vector<ASNobject *> &elements, int len, GenericFile &out) {
    // Every element is encoded once into one buffer; a table of (position,
    // length) pairs is sorted instead of the elements.
    MemFile buffer;
    std::vector<std::pair<int, int>> parts;
    try {
        parts.reserve(elements.size());
    } catch (const std::bad_alloc &) {
        return EASN_MEM;
    }
    if (!buffer.SetSize(len)) return EASN_MEM;
    buffer.Seek(0);
    int totallen = 0;
    for (ASNobject *element : elements) {
        const int partlen = element->write(buffer);
        VIDID_ASSERT(partlen > 0);
        parts.emplace_back(totallen, partlen);
        totallen += partlen;
    }
    VIDID_ASSERT(totallen == len);
    const std::uint8_t *base = buffer.GetPointer(0);
    std::stable_sort(parts.begin(), parts.end(), [base](const std::pair<int, int> &x, const std::pair<int, int> &y) {
        return asnDerOrder(base + x.first, x.second, base + y.first, y.second) < 0;
    });
    for (const auto &part : parts)
        if (out.Write(part.second, base + part.first) != 0) return EASN_FILE;
    return 1;
}

void asnCheckSetElement(const ASNobject *i) { VIDID_ASSERT(i->tag != TAG_ANY); }
