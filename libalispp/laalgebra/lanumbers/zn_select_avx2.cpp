// The masked table read on 256-bit registers. An entry of eight words (an
// affine P-256 point) is two registers: each entry's position is compared
// with the index once, and the two halves are blended into the sums under
// that mask (one blend in place of an AND and an OR), the entries split over
// two pairs of sums so that the blends do not wait on each other. The mask
// decides only which lanes the blend takes, never which memory is read.

#include "laalgebra/lanumbers/zn_select.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "labasic/laupperclean.h"

namespace laselect {

namespace {

__attribute__((target("avx2"))) inline __m256i load(const LaWord *table, std::size_t word) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table + word));
}

__attribute__((target("avx2"))) void selectEightWords(LaWord *out, const LaWord *table, unsigned int entries,
                                                      unsigned int index) {
    const __m256i wanted = _mm256_set1_epi64x(static_cast<long long>(index)), two = _mm256_set1_epi64x(2);
    __m256i low0 = _mm256_setzero_si256(), high0 = low0, low1 = low0, high1 = low0;
    __m256i position = low0, next = _mm256_set1_epi64x(1);
    unsigned int j = 0;
    for (; j + 2 <= entries; j += 2) {
        const __m256i even = _mm256_cmpeq_epi64(position, wanted), odd = _mm256_cmpeq_epi64(next, wanted);
        low0 = _mm256_blendv_epi8(low0, load(table, std::size_t{j} * 8), even);
        high0 = _mm256_blendv_epi8(high0, load(table, std::size_t{j} * 8 + 4), even);
        low1 = _mm256_blendv_epi8(low1, load(table, std::size_t{j} * 8 + 8), odd);
        high1 = _mm256_blendv_epi8(high1, load(table, std::size_t{j} * 8 + 12), odd);
        position = _mm256_add_epi64(position, two);
        next = _mm256_add_epi64(next, two);
    }
    if (j < entries) {
        const __m256i even = _mm256_cmpeq_epi64(position, wanted);
        low0 = _mm256_blendv_epi8(low0, load(table, std::size_t{j} * 8), even);
        high0 = _mm256_blendv_epi8(high0, load(table, std::size_t{j} * 8 + 4), even);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_or_si256(low0, low1));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 4), _mm256_or_si256(high0, high1));
}

}  // namespace

__attribute__((target("avx2"))) void selectEntryAvx2(LaWord *out, const LaWord *table, unsigned int entries,
                                                     LaWordLen len, unsigned int index) {
    const LaUpperVectorsCleared cleared;
    if (len == 8)
        selectEightWords(out, table, entries, index);
    else
        selectEntryBy<Vector4>(out, table, entries, len, index);
}

}  // namespace laselect

#endif
