#pragma once

// Masked reads of point tables for the multiplications with secret scalars:
// every entry is read and the wanted one kept by a mask, so that neither
// branches nor addresses follow the index. Entries of a fixed size run on
// 128-bit registers (SSE2, every x86-64); other sizes take laSelectEntry.

#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/znexp.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// out = entry `index` of `entries` entries of N words (none: zeros).
template <LaWordLen N>
LA_KERNEL_INLINE void laCryptoEpSelect(LaWord *out, const LaWord *table, unsigned int entries, unsigned int index) {
#if defined(__x86_64__)
    static_assert(N % 2 == 0);
    __m128i acc[N / 2];
    for (LaWordLen k = 0; k < N / 2; ++k) acc[k] = _mm_setzero_si128();
    for (unsigned int j = 0; j < entries; ++j, table += N) {
        const __m128i mask = _mm_set1_epi64x(static_cast<long long>(laEqualMask(j, index)));
        for (LaWordLen k = 0; k < N / 2; ++k)
            acc[k] = _mm_or_si128(acc[k], _mm_and_si128(mask, _mm_loadu_si128(reinterpret_cast<const __m128i *>(table) + k)));
    }
    for (LaWordLen k = 0; k < N / 2; ++k) _mm_storeu_si128(reinterpret_cast<__m128i *>(out) + k, acc[k]);
#else
    laSelectEntry(out, table, entries, N, index);
#endif
}
