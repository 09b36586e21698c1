/*
 * Montgomery reduction with the length fixed at compile time, so that the row loops get N as a
 * constant.
 */
#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/lakernels.h"

template <int N, bool Sparse> int montReduceWordsFixed(LaWord *t, const LaWord *m, LaWord mPrime) {
    const LaWord overflow = lakernels::montRows<Sparse>(t, m, mPrime, N);
    return lakernels::montFinish(t, m, overflow, N);
}

#define LA_MONT_KERNELS(N)                                                                   \
    template int montReduceWordsFixed<N, false>(LaWord *t, const LaWord *m, LaWord mPrime); \
    template int montReduceWordsFixed<N, true>(LaWord *t, const LaWord *m, LaWord mPrime);
// The template bodies are visible only here, so a length used elsewhere needs its entry in this
// list to link.
LA_MONT_KERNELS(3) LA_MONT_KERNELS(4) LA_MONT_KERNELS(5) LA_MONT_KERNELS(6)
LA_MONT_KERNELS(7) LA_MONT_KERNELS(8) LA_MONT_KERNELS(12) LA_MONT_KERNELS(16)
