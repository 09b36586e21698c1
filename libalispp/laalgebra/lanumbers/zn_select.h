#pragma once

// The masked read of one table entry (internal): every entry is read and
// ANDed with a mask that is all ones for the wanted entry and zero for the
// others. The words run in strips of up to eight vectors held in registers
// while the scan goes over the entries, so the table is read once and
// nothing is stored until the strip is done.

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "labasic/latypes.h"
#include "laalgebra/lanumbers/wordbits.h"

#define LA_SELECT_INLINE inline __attribute__((always_inline))

namespace laselect {

// Two, four and eight words per vector; compiled to SSE2 and (in functions
// built for AVX2 or AVX-512) to 256-bit or 512-bit registers.
typedef LaWord Vector2 __attribute__((vector_size(16)));
typedef LaWord Vector4 __attribute__((vector_size(32)));
typedef LaWord Vector8 __attribute__((vector_size(64)));
typedef unsigned int Lanes4x32 __attribute__((vector_size(16)));
typedef unsigned int Lanes8x32 __attribute__((vector_size(32)));
typedef unsigned int Lanes16x32 __attribute__((vector_size(64)));

// Count vectors of entry `index` into out, V holding W words (V = LaWord:
// one word): vector i at word first + i*W, the last one at word last (which
// may overlap the one before: both read and write the same words). The
// vector masks come from comparing the entry's position with the index in
// 32-bit lanes (SSE2 has no 64-bit compare; both are below 2^32), so that no
// scalar mask is built and broadcast per entry.
template <typename V, unsigned Count>
LA_SELECT_INLINE void selectStrip(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len,
                                  unsigned int index, LaWordLen first, LaWordLen last) {
    constexpr LaWordLen W = sizeof(V) / sizeof(LaWord);
    const auto offset = [first, last](unsigned i) { return i + 1 < Count ? first + i * W : last; };
    V acc[Count];
#pragma GCC unroll 8
    for (unsigned i = 0; i < Count; ++i) acc[i] = V{} + LaWord{0};
    using Lanes = std::conditional_t<sizeof(V) == 16, Lanes4x32,
                                     std::conditional_t<sizeof(V) == 32, Lanes8x32, Lanes16x32>>;
    const Lanes wanted = Lanes{} + index;
    Lanes position = Lanes{};
    for (unsigned int j = 0; j < entries; ++j, position += 1) {
        V mask;
        if constexpr (W > 1)
            mask = reinterpret_cast<V>(position == wanted);
        else
            mask = laEqualMask(j, index);
        const LaWord *entry = table + std::size_t{j} * len;
#pragma GCC unroll 8
        for (unsigned i = 0; i < Count; ++i) {
            V x;
            std::memcpy(&x, entry + offset(i), sizeof x);
            acc[i] |= x & mask;
        }
    }
#pragma GCC unroll 8
    for (unsigned i = 0; i < Count; ++i) std::memcpy(out + offset(i), &acc[i], sizeof(V));
}

// The whole entry: strips of 8 vectors, then one strip of the 1 to 8
// vectors that reach the entry's end (its last one ending there); an entry
// shorter than one vector word by word.
template <typename V, unsigned... C>
LA_SELECT_INLINE void selectEntryBy(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len,
                                    unsigned int index, std::integer_sequence<unsigned, C...>) {
    constexpr LaWordLen W = sizeof(V) / sizeof(LaWord);
    if (len < W) {
        for (LaWordLen k = 0; k < len; ++k) selectStrip<LaWord, 1>(out, table, entries, len, index, k, k);
        return;
    }
    LaWordLen k = 0;
    for (; k + 8 * W <= len; k += 8 * W) selectStrip<V, 8>(out, table, entries, len, index, k, k + 7 * W);
    if (k == len) return;
    const unsigned count = static_cast<unsigned>((len - k + W - 1) / W);
    (void)((count == C + 1 && (selectStrip<V, C + 1>(out, table, entries, len, index, k, len - W), true)) || ...);
}

template <typename V>
LA_SELECT_INLINE void selectEntryBy(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len,
                                    unsigned int index) {
    selectEntryBy<V>(out, table, entries, len, index, std::make_integer_sequence<unsigned, 8>{});
}

// The routine with SSE4.1's 64-bit compare and blend (zn_select_sse41.cpp);
// only where the processor has SSE4.1.
void selectEntrySse41(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index);

// The routine on 256-bit registers (zn_select_avx2.cpp); only where the
// processor has AVX2.
void selectEntryAvx2(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index);

// The routine on 512-bit registers (zn_select_avx512.cpp); only where the
// processor has AVX-512 F.
void selectEntryAvx512(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index);

}  // namespace laselect
