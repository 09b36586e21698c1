#pragma once

// The masked read of one table entry (internal): every entry is read and
// ANDed with a mask that is all ones for the wanted entry and zero for the
// others. The words run in strips of up to eight vectors held in registers
// while the scan goes over the entries, so the table is read once and
// nothing is stored until the strip is done.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "labasic/latypes.h"
#include "laalgebra/lanumbers/wordbits.h"

#define LA_SELECT_INLINE inline __attribute__((always_inline))

namespace laselect {

// Two and four words per vector; compiled to SSE2 and (in a function built
// for AVX2) to 256-bit registers.
typedef LaWord Vector2 __attribute__((vector_size(16)));
typedef LaWord Vector4 __attribute__((vector_size(32)));

// out[0..Count*W-1] = words 0..Count*W-1 of entry `index`, V holding W
// words (V = LaWord: one word at a time).
template <typename V, unsigned Count>
LA_SELECT_INLINE void selectStrip(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len,
                                  unsigned int index) {
    constexpr LaWordLen W = sizeof(V) / sizeof(LaWord);
    V acc[Count];
#pragma GCC unroll 8
    for (unsigned k = 0; k < Count; ++k) acc[k] = V{} + LaWord{0};
    for (unsigned int j = 0; j < entries; ++j) {
        const V mask = V{} + laEqualMask(j, index);
        const LaWord *entry = table + std::size_t{j} * len;
#pragma GCC unroll 8
        for (unsigned k = 0; k < Count; ++k) {
            V x;
            std::memcpy(&x, entry + k * W, sizeof x);
            acc[k] |= x & mask;
        }
    }
#pragma GCC unroll 8
    for (unsigned k = 0; k < Count; ++k) std::memcpy(out + k * W, &acc[k], sizeof(V));
}

// The whole entry: strips of 8 vectors, then one of 4, 2 and 1 where the
// words left ask for them, then the odd words.
template <typename V>
LA_SELECT_INLINE void selectEntryBy(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len,
                                    unsigned int index) {
    constexpr LaWordLen W = sizeof(V) / sizeof(LaWord);
    LaWordLen k = 0;
    for (; k + 8 * W <= len; k += 8 * W) selectStrip<V, 8>(out + k, table + k, entries, len, index);
    const auto strip = [&](auto count) {
        constexpr unsigned Count = decltype(count)::value;
        if (k + Count * W > len) return;
        selectStrip<V, Count>(out + k, table + k, entries, len, index);
        k += Count * W;
    };
    strip(std::integral_constant<unsigned, 4>{});
    strip(std::integral_constant<unsigned, 2>{});
    strip(std::integral_constant<unsigned, 1>{});
    for (; k < len; ++k) selectStrip<LaWord, 1>(out + k, table + k, entries, len, index);
}

// The routine on 256-bit registers (zn_select_avx2.cpp); only where the
// processor has AVX2.
void selectEntryAvx2(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index);

}  // namespace laselect
