// Table-driven GHASH: one 64 KiB table per H turns each multiplication into
// 16 look-ups and XORs.

#include <cstring>

#include "lahash/ghash128_kernels.h"
#include "lahash/laendian.h"

namespace {

// A field element as a 128-bit number, octet 0 most significant: bit 127
// is the coefficient of x^0.
struct Element {
    std::uint64_t hi, lo;
};

Element load(const LaOctet *p) { return {laLoadBE64(p), laLoadBE64(p + 8)}; }

// V * x: one bit towards the low end, reduced by x^128 = x^7 + x^2 + x + 1
// (0xE1 in the top octet) when a bit leaves.
Element timesX(Element v) {
    const std::uint64_t carry = v.lo & 1;
    v.lo = (v.lo >> 1) | (v.hi << 63);
    v.hi = (v.hi >> 1) ^ (carry ? 0xE100000000000000ull : 0);
    return v;
}

void storeEntry(std::uint64_t *entry, Element e) {
    LaOctet octets[16];
    laStoreBE64(octets, e.hi);
    laStoreBE64(octets + 8, e.lo);
    std::memcpy(entry, octets, 16);
}

void portableSetKey(LaGhashTable &table, const LaOctet *h) {
    Element v = load(h);
    for (auto &row : table.entries) {
        // bit k of b (weight 2^(7-k)) stands for v * x^k; the sums are made
        // in the stored (block) order, which XOR keeps, straight in the row.
        row[0][0] = row[0][1] = 0;
        for (int k = 0; k < 8; ++k) {
            storeEntry(row[0x80 >> k], v);
            v = timesX(v);
        }
        for (int b = 1; b < 256; ++b) {
            const int low = b & -b;
            if (low == b) continue;
            row[b][0] = row[low][0] ^ row[b ^ low][0];
            row[b][1] = row[low][1] ^ row[b ^ low][1];
        }
    }
}

void portableAbsorb(const LaGhashTable &table, LaOctet *y, const LaOctet *blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 16) {
        for (int i = 0; i < 16; ++i) y[i] ^= blocks[i];
        laGhashMulH(table, y);
    }
}

const LaGhashKernels PORTABLE = {"table", portableSetKey, portableAbsorb};

}  // namespace

void laGhashMulH(const LaGhashTable &table, LaOctet *x) {
    std::uint64_t r0 = 0, r1 = 0;
    for (int j = 0; j < 16; ++j) {
        const std::uint64_t *e = table.entries[j][x[j]];
        r0 ^= e[0];
        r1 ^= e[1];
    }
    std::memcpy(x, &r0, 8);
    std::memcpy(x + 8, &r1, 8);
}

const LaGhashKernels &laGhashPortableKernels() { return PORTABLE; }
