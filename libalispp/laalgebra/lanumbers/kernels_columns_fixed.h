#pragma once

// The Montgomery columns unrolled whole at the RSA lengths, each length
// compiled in a file of its own (kernels_columns_16.cpp, ...): the unrolled code
// of one length is large.

#include "labasic/latypes.h"

namespace lakernels {

// The unrolled kernels of one length: for a full modulus the product and
// square, also fully reduced; for one extended by a zero word (the lazy
// form) the product and square whose products by that word are left out.
struct FixedColumns {
    LaWord (*mul)(LaWord *, const LaWord *, const LaWord *, const LaWord *, LaWord);
    LaWord (*sqr)(LaWord *, const LaWord *, const LaWord *, LaWord);
    void (*mulReduced)(LaWord *, const LaWord *, const LaWord *, const LaWord *, LaWord);
    void (*sqrReduced)(LaWord *, const LaWord *, const LaWord *, LaWord);
    // mulReduced and sqrReduced in the form of a modulus's kernels (the
    // length argument, N, unused); full moduli only.
    void (*mulKernel)(LaWord *, const LaWord *, const LaWord *, const LaWord *, LaWord, LaWordLen);
    void (*sqrKernel)(LaWord *, const LaWord *, const LaWord *, LaWord, LaWordLen);
};

// The kernels of N words, or with Extended those of N + 1 words whose
// modulus has a zero top word.
template <LaWordLen N, bool Extended> FixedColumns fixedColumnsOf();
extern template FixedColumns fixedColumnsOf<16, false>();
extern template FixedColumns fixedColumnsOf<16, true>();
extern template FixedColumns fixedColumnsOf<24, false>();
extern template FixedColumns fixedColumnsOf<24, true>();
extern template FixedColumns fixedColumnsOf<32, false>();
extern template FixedColumns fixedColumnsOf<32, true>();
extern template FixedColumns fixedColumnsOf<48, false>();
extern template FixedColumns fixedColumnsOf<64, false>();

}  // namespace lakernels
