#include "laalgebra/lanumbers/zn_select.h"

#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/znexp.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

using SelectRoutine = void (*)(LaWord *, const LaWord *, unsigned int, LaWordLen, unsigned int);

#if defined(__x86_64__)
// Entries of eight words (affine P-256 points), an even count of them, as
// four SSE2 registers each: two entries a step on two sets of sums, so that
// the ORs of one entry do not wait on those of the other and one compare
// serves each entry's four quarters. The step's first position stands in
// all four 32-bit lanes (SSE2 has no 64-bit compare; both are below 2^32),
// compared with the index and with the index less 1 for the second entry.
void selectEightWordsSse2(LaWord *out, const LaWord *table, unsigned int entries, unsigned int index) {
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(index)), two = _mm_set1_epi32(2);
    const __m128i wantedLess1 = _mm_set1_epi32(static_cast<int>(index - 1));  // index 0: no position
    // Named sums: GCC keeps an array of them in memory across the steps.
    __m128i e0 = _mm_setzero_si128(), e1 = e0, e2 = e0, e3 = e0, o0 = e0, o1 = e0, o2 = e0, o3 = e0, position = e0;
    const auto add = [table](__m128i &sum, __m128i mask, std::size_t word) {
        sum = _mm_or_si128(sum, _mm_and_si128(mask, _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + word))));
    };
    for (unsigned int j = 0; j < entries; j += 2) {
        const __m128i e = _mm_cmpeq_epi32(position, wanted), o = _mm_cmpeq_epi32(position, wantedLess1);
        position = _mm_add_epi32(position, two);
        const std::size_t w = std::size_t{j} * 8;
        add(e0, e, w);
        add(e1, e, w + 2);
        add(e2, e, w + 4);
        add(e3, e, w + 6);
        add(o0, o, w + 8);
        add(o1, o, w + 10);
        add(o2, o, w + 12);
        add(o3, o, w + 14);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_or_si128(e0, o0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2), _mm_or_si128(e1, o1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), _mm_or_si128(e2, o2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 6), _mm_or_si128(e3, o3));
}
#endif

// Two words per step: SSE2 on every x86-64 processor.
void selectEntryVector2(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index) {
#if defined(__x86_64__)
    if (len == 8 && entries % 2 == 0) {
        selectEightWordsSse2(out, table, entries, index);
        return;
    }
#endif
    laselect::selectEntryBy<laselect::Vector2>(out, table, entries, len, index);
}

SelectRoutine selectRoutine() {
#if defined(__x86_64__)
    if (orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::tableSelect).avx512f)
        return laselect::selectEntryAvx512;
    if (orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::tableSelect).avx2)
        return laselect::selectEntryAvx2;
    if (orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::tableSelect).sse41)
        return laselect::selectEntrySse41;
#endif
    return selectEntryVector2;
}

}  // namespace

void laSelectEntry(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index) {
    static const SelectRoutine routine = selectRoutine();
    routine(out, table, entries, len, index);
}
