// The masked table read on 128-bit registers with SSE4.1: an entry of eight
// words (an affine P-256 point) is four registers, its position compared
// with the index once (a 64-bit compare) and the four quarters blended into
// the sums under that mask, one blend in place of an AND and an OR. Every
// entry is read whole; the mask decides only which lanes the blend takes.

#include "laalgebra/lanumbers/zn_select.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace laselect {

__attribute__((target("sse4.1"))) void selectEntrySse41(LaWord *out, const LaWord *table, unsigned int entries,
                                                        LaWordLen len, unsigned int index) {
    if (len != 8) {
        selectEntryBy<Vector2>(out, table, entries, len, index);
        return;
    }
    const __m128i wanted = _mm_set1_epi64x(static_cast<long long>(index)), one = _mm_set1_epi64x(1);
    __m128i sum[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    __m128i position = _mm_setzero_si128();
    for (unsigned int j = 0; j < entries; ++j) {
        const __m128i mask = _mm_cmpeq_epi64(position, wanted);
        position = _mm_add_epi64(position, one);
        for (unsigned int q = 0; q < 4; ++q) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + std::size_t{j} * 8 + 2 * q));
            sum[q] = _mm_blendv_epi8(sum[q], x, mask);
        }
    }
    for (unsigned int q = 0; q < 4; ++q) _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * q), sum[q]);
}

}  // namespace laselect

#endif
