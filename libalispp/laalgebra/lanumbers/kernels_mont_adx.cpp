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

// Row lengths unrolled whole: the usual RSA moduli and primes (1024 to 4096
// bits; the extended forms of the primes run rows of these lengths too).
using UnrolledLengths = std::integer_sequence<LaWordLen, 16, 24, 32, 48, 64>;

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

// A modulus extended by a zero top word (the kind with an extra word) needs
// no product with that word: its rows stop one word early and close two
// words above.
LaWord montRowsAdx(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
    if (n >= 2 && m[n - 1] == 0) {
        const LaWordLen rowLen = n - 1;
        return byLength(
            rowLen,
            [&](auto length) {
                constexpr LaWordLen L = decltype(length)::value;
                return montRows(t, mPrime, L + 1, [m](LaWord *w, LaWord u, LaWord next, LaWord *top) {
                    laadx::mulAddRowTop2Fixed<L>(w, m, u, next, top);
                });
            },
            [&] {
                return montRows(t, mPrime, n, [m, rowLen](LaWord *w, LaWord u, LaWord next, LaWord *top) {
                    laadx::mulAddRowTop2(w, m, rowLen, u, next, top);
                });
            },
            UnrolledLengths{});
    }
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
    if (len >= 2 && n[len - 1] == 0) {
        const LaWordLen rowLen = len - 1;
        return byLength(
            rowLen,
            [&](auto length) {
                constexpr LaWordLen L = decltype(length)::value;
                return ciosRows(
                    t, a, nPrime, L + 1, [b](LaWord *w, LaWord ai) { return laadx::mulAddRowFixed<L + 1>(w, b, ai); },
                    [n](LaWord *w, LaWord m, LaWord next, LaWord *c) {
                        laadx::mulAddRowTop2Fixed<L>(w, n, m, next, c);
                    });
            },
            [&] {
                return ciosRows(
                    t, a, nPrime, len, [b, len](LaWord *w, LaWord ai) { return laadx::mulAddRow(w, b, len, ai); },
                    [n, rowLen](LaWord *w, LaWord m, LaWord next, LaWord *c) {
                        laadx::mulAddRowTop2(w, n, rowLen, m, next, c);
                    });
            },
            UnrolledLengths{});
    }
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
