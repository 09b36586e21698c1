// Montgomery rows with MULX, ADCX and ADOX (kernels_adx.h): the REDC rows of
// the reductions and the CIOS rows of the interleaved multiplication. The
// lengths of the usual RSA moduli and of their forms extended by one word
// get rows unrolled whole; any other length runs the looped rows.

#include <cstring>
#include <type_traits>
#include <utility>

#include "laalgebra/lanumbers/kernels_adx.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lawords.h"

#if defined(__x86_64__)

namespace lakernels {

namespace {

using UnrolledLengths = std::integer_sequence<LaWordLen, 16, 17, 24, 25, 32, 33, 48, 64>;

// fixed(std::integral_constant<LaWordLen, N>) when n is one of the unrolled
// lengths N, else any().
template <typename Fixed, typename Any, LaWordLen... Ns>
LA_ADX_INLINE LaWord byLength(LaWordLen n, Fixed fixed, Any any, std::integer_sequence<LaWordLen, Ns...>) {
    LaWord result = 0;
    const bool unrolled = ((n == Ns && (result = fixed(std::integral_constant<LaWordLen, Ns>{}), true)) || ...);
    return unrolled ? result : any();
}

// The REDC rows; row(w, u, next, top) adds u*m at w and closes the word above.
template <typename Row> LA_ADX_INLINE LaWord montRows(LaWord *t, LaWord mPrime, LaWordLen n, Row row) {
    LaWord top = 0;
    for (LaWordLen i = 0; i < n; ++i) {
        const LaWord u = t[i] * mPrime;
        row(t + i, u, t[i + n], &top);
        t[i] = u;
    }
    return top;
}

// The CIOS rows: productRow(w, a[i]) adds a[i]*b at w and returns its carry
// word, reduceRow(w, m, next, c) adds m*n and closes the word above.
template <typename ProductRow, typename ReduceRow>
LA_ADX_INLINE LaWord ciosRows(LaWord *t, const LaWord *a, LaWord nPrime, LaWordLen len, ProductRow productRow,
                              ReduceRow reduceRow) {
    zeroWords(t, len);
    LaWord c = 0;
    for (LaWordLen i = 0; i < len; ++i) {
        LaWord *w = t + i;
        const LaWord k1 = productRow(w, a[i]);
        reduceRow(w, nPrime * w[0], k1, &c);  // w[0] becomes 0, w[len] = k1 + the carries
    }
    std::memmove(t, t + len, std::size_t{len} * sizeof(LaWord));
    return c;
}

}  // namespace

LaWord montRowsAdx(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
    return byLength(
        n,
        [&](auto length) {
            constexpr LaWordLen N = decltype(length)::value;
            return montRows(t, mPrime, N, [m](LaWord *w, LaWord u, LaWord next, LaWord *top) {
                laadx::mulAddRowTopFixed<N>(w, m, u, next, top);
            });
        },
        [&] {
            return montRows(t, mPrime, n, [m, n](LaWord *w, LaWord u, LaWord next, LaWord *top) {
                laadx::mulAddRowTop(w, m, n, u, next, top);
            });
        },
        UnrolledLengths{});
}

LaWord ciosRowsAdx(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len) {
    return byLength(
        len,
        [&](auto length) {
            constexpr LaWordLen N = decltype(length)::value;
            return ciosRows(
                t, a, nPrime, N, [b](LaWord *w, LaWord ai) { return laadx::mulAddRowFixed<N>(w, b, ai); },
                [n](LaWord *w, LaWord m, LaWord next, LaWord *c) { laadx::mulAddRowTopFixed<N>(w, n, m, next, c); });
        },
        [&] {
            return ciosRows(
                t, a, nPrime, len, [b, len](LaWord *w, LaWord ai) { return laadx::mulAddRow(w, b, len, ai); },
                [n, len](LaWord *w, LaWord m, LaWord next, LaWord *c) { laadx::mulAddRowTop(w, n, len, m, next, c); });
        },
        UnrolledLengths{});
}

}  // namespace lakernels

#endif
