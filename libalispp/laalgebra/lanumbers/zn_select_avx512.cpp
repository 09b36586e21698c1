// The masked table read on 512-bit registers. An entry of eight words (an
// affine P-256 point) is one register: each entry is one load, one compare
// of its position with the index into a mask register and one OR under that
// mask, the entries split over two sums so that the ORs do not wait on each
// other. Each entry is loaded whole before the masked OR, so the mask
// decides only which lanes the OR writes, never which memory is read.

#include "laalgebra/lanumbers/zn_select.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "labasic/laupperclean.h"

namespace laselect {

namespace {

// Keeps a load out of the masked OR: a masked memory operand need not read
// the lanes its mask leaves out, which would make the lines read depend on
// the index.
__attribute__((target("avx512f"), always_inline)) inline void whole(__m512i &x) { __asm__("" : "+v"(x)); }

__attribute__((target("avx512f"))) void selectEightWords(LaWord *out, const LaWord *table, unsigned int entries,
                                                        unsigned int index) {
    const __m512i wanted = _mm512_set1_epi64(static_cast<long long>(index));
    const __m512i two = _mm512_set1_epi64(2);
    __m512i even = _mm512_setzero_si512(), odd = _mm512_setzero_si512();
    __m512i position = _mm512_setzero_si512(), next = _mm512_set1_epi64(1);
    unsigned int j = 0;
    for (; j + 2 <= entries; j += 2) {
        __m512i x = _mm512_loadu_si512(table + std::size_t{j} * 8);
        __m512i y = _mm512_loadu_si512(table + std::size_t{j} * 8 + 8);
        whole(x);
        whole(y);
        even = _mm512_mask_or_epi64(even, _mm512_cmpeq_epi64_mask(position, wanted), even, x);
        odd = _mm512_mask_or_epi64(odd, _mm512_cmpeq_epi64_mask(next, wanted), odd, y);
        position = _mm512_add_epi64(position, two);
        next = _mm512_add_epi64(next, two);
    }
    if (j < entries) {
        __m512i x = _mm512_loadu_si512(table + std::size_t{j} * 8);
        whole(x);
        even = _mm512_mask_or_epi64(even, _mm512_cmpeq_epi64_mask(position, wanted), even, x);
    }
    _mm512_storeu_si512(out, _mm512_or_si512(even, odd));
}

}  // namespace

__attribute__((target("avx512f"))) void selectEntryAvx512(LaWord *out, const LaWord *table, unsigned int entries,
                                                         LaWordLen len, unsigned int index) {
    const LaUpperVectorsCleared cleared;
    // Shorter entries by 256-bit vectors rather than word by word.
    if (len == 8)
        selectEightWords(out, table, entries, index);
    else if (len < 8)
        selectEntryBy<Vector4>(out, table, entries, len, index);
    else
        selectEntryBy<Vector8>(out, table, entries, len, index);
}

}  // namespace laselect

#endif
