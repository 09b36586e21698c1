// Montgomery rows with MULX, ADCX and ADOX (kernels_adx.h): the REDC rows of
// the reductions and the CIOS rows of the interleaved multiplication. At the
// lengths of the usual RSA moduli and primes (and those plus a zero top word,
// the extended moduli) the reductions run in blocks of eight rows and the
// CIOS rows are unrolled whole; any other length runs the looped rows.

#include <cstring>
#include <type_traits>
#include <utility>

#include "laalgebra/lanumbers/kernels_adx.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/modkernels.h"

#if defined(__x86_64__)

namespace lakernels {

namespace {

// Row lengths unrolled whole: the usual RSA moduli and primes (1024 to 4096
// bits, every multiple of 512 from 2048 on; the extended forms of the primes
// run rows of these lengths too).
using UnrolledLengths = std::integer_sequence<LaWordLen, 16, 24, 32, 40, 48, 56, 64>;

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

// The chunks between a block's first and last (C + 1 = 1 .. NM/8 - 2).
template <LaWordLen NM, unsigned... C>
LA_ADX_INLINE void tileMiddle(LaWord *t, const LaWord *m, laadx::TileWindow &w, LaWord *end, LaWord *overflow,
                              std::integer_sequence<unsigned, C...>) {
    [[maybe_unused]] const auto chunk = [&](auto off) {
        constexpr unsigned Off = decltype(off)::value;
        // A carry out of t[8c+16] runs on through memory (rarely past one word).
        LaWord *next = t + Off / 8 + 17;
        if (laadx::tileChunk<Off>(t, m, w) != 0) *overflow += incWords(next, static_cast<LaWordLen>(end - next));
    };
    (chunk(std::integral_constant<unsigned, 64 * (C + 1)>{}), ...);
}

// The REDC rows in blocks of eight (kernels_adx.h) for row length NM, a
// multiple of 8: n = NM rows for a full modulus of NM words, or NM + 1 rows
// for an extended one (NM + 1 words, the top one zero), whose last row runs
// alone. t has 2n words; returns the carry out of word 2n - 1.
template <LaWordLen NM> LaWord montTileRows(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
    LaWord *end = t + 2 * n;
    LaWord top = 0, overflow = 0;
    for (LaWordLen b = 0; b < NM / 8; ++b) {
        LaWord *tb = t + 8 * b;
        laadx::TileWindow w;
        if (laadx::tileHead(tb, m, mPrime, w) != 0) overflow += incWords(tb + 17, static_cast<LaWordLen>(end - tb - 17));
        tileMiddle<NM>(tb, m, w, end, &overflow, std::make_integer_sequence<unsigned, NM / 8 - 2>{});
        laadx::tileLast<64 * (NM / 8 - 1)>(tb, m, w, &top);
    }
    if (n == NM) return top + overflow;
    // The carry into word 2NM = 2n - 2, then the last row.
    overflow += addWordThrough(t + 2 * NM, top, 2);
    LaWord rowTop = 0;
    const LaWord u = t[NM] * mPrime;
    laadx::mulAddRowTop2Fixed<NM>(t + NM, m, u, t[NM + n], &rowTop);
    t[NM] = u;
    return rowTop + overflow;
}

// Montgomery square and product of N words (a tiled length, full
// modulus): the square or product in blocks of eight rows, the REDC rows in
// blocks of eight, the final subtraction unrolled.
template <LaWordLen N> void montSqrTiled(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime, LaWordLen) {
    laadx::sqrTiled<N, false>(t, a);
    laadx::montFinishFixed<N>(t, m, montTileRows<N>(t, m, mPrime, N));
}

template <LaWordLen N>
void montMulTiled(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime, LaWordLen) {
    laadx::mulTiled<N, false>(t, a, b);
    laadx::montFinishFixed<N>(t, m, montTileRows<N>(t, m, mPrime, N));
}

}  // namespace

// A modulus extended by a zero top word (the kind with an extra word) needs
// no product with that word: its rows stop one word early and close two
// words above.
LaWord montRowsAdx(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
    const bool extended = n >= 2 && m[n - 1] == 0;
    const LaWordLen rowLen = extended ? n - 1 : n;
    return byLength(
        rowLen,
        [&](auto length) {
            constexpr LaWordLen L = decltype(length)::value;
            return montTileRows<L>(t, m, mPrime, n);
        },
        [&] {
            if (extended)
                return montRows(t, mPrime, n, [m, rowLen](LaWord *w, LaWord u, LaWord next, LaWord *top) {
                    laadx::mulAddRowTop2(w, m, rowLen, u, next, top);
                });
            return montRows(t, mPrime, n, [m, n](LaWord *w, LaWord u, LaWord next, LaWord *top) {
                laadx::mulAddRowTop(w, m, n, u, next, top);
            });
        },
        UnrolledLengths{});
}

void montSqrLazy17Adx(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime) {
    constexpr LaWordLen N = 16;
    LaWord *end = t + 2 * (N + 1);
    // Block 0 of the cross products: its triangle finishes words 0..7.
    zeroWords(t + N, N);
    laadx::TileWindow square{};
    laadx::tileTriangleRows(t, a, square);
    // The square's words 0..7 are final first: block 0's REDC rows need no
    // more and run beside the products of the blocks with each other.
    LaWord cf = 0, of = 0;
    laadx::doubleAddSquaresPart<0, 4, false>(t, a, &cf, &of);
    laadx::TileWindow w0{{t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]}};
    laadx::tileHeadRows(t, m, mPrime, w0);
    laadx::productTileFrom<8>(t + 8, a + 8, t + 2 * N, square);
    laadx::doubleAddSquaresPart<4, 4, true>(t, a, &cf, &of);
    // Words 8..15 final: block 0 runs on with m[8..15]; its carry into
    // word 16 waits for the square's upper half.
    const LaWord carry16 = laadx::tileAddNext(t, w0);
    laadx::tileChunkRows<64>(t, m, w0);
    // Block 1's rows need words 8..15 alone: beside the square's upper half.
    laadx::TileWindow w1{{t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]}};
    laadx::tileHeadRows(t + 8, m, mPrime, w1);
    square = laadx::TileWindow{{t[16], t[17], t[18], t[19], t[20], t[21], t[22], t[23]}};
    laadx::tileTriangleRows(t + N, a + 8, square);
    LaWord top = 0;
    laadx::tileLastTail<0>(t + N, square, &top);
    laadx::addTopCrossRow<N>(t, a);
    laadx::doubleAddSquaresPart<8, 9, true>(t, a, &cf, &of);
    // The value fits 2N + 2 words: carries past the top are dropped, as in
    // the lazy reduction.
    addWordThrough(t + N, carry16, N + 2);
    top = 0;
    laadx::tileLastTail<64>(t, w0, &top);
    if (laadx::tileHeadTail(t + 8, w1) != 0) incWords(t + 25, static_cast<LaWordLen>(end - t - 25));
    laadx::tileLast<64>(t + 8, m, w1, &top);
    // Row 16 alone (the extended modulus's rows skip its zero top word).
    addWordThrough(t + 2 * N, top, 2);
    LaWord rowTop = 0;
    const LaWord u = t[N] * mPrime;
    laadx::mulAddRowTop2Fixed<N>(t + N, m, u, t[2 * N + 1], &rowTop);
    // A copy of fixed size: inline moves, no call.
    std::memcpy(t, t + N + 1, (N + 1) * sizeof(LaWord));
}

LaWord ciosRowsAdx(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len) {
    const bool extended = len >= 2 && n[len - 1] == 0;
    const LaWordLen rowLen = extended ? len - 1 : len;
    return byLength(
        rowLen,
        [&](auto length) {
            constexpr LaWordLen L = decltype(length)::value;
            if (extended)
                return ciosRows(
                    t, a, nPrime, L + 1, [b](LaWord *w, LaWord ai) { return laadx::mulAddRowFixed<L + 1>(w, b, ai); },
                    [n](LaWord *w, LaWord m, LaWord next, LaWord *c) { laadx::mulAddRowTop2Fixed<L>(w, n, m, next, c); });
            return ciosRows(
                t, a, nPrime, L, [b](LaWord *w, LaWord ai) { return laadx::mulAddRowFixed<L>(w, b, ai); },
                [n](LaWord *w, LaWord m, LaWord next, LaWord *c) { laadx::mulAddRowTopFixed<L>(w, n, m, next, c); });
        },
        [&] {
            const auto product = [b, len](LaWord *w, LaWord ai) { return laadx::mulAddRow(w, b, len, ai); };
            if (extended)
                return ciosRows(t, a, nPrime, len, product, [n, rowLen](LaWord *w, LaWord m, LaWord next, LaWord *c) {
                    laadx::mulAddRowTop2(w, n, rowLen, m, next, c);
                });
            return ciosRows(t, a, nPrime, len, product, [n, len](LaWord *w, LaWord m, LaWord next, LaWord *c) {
                laadx::mulAddRowTop(w, n, len, m, next, c);
            });
        },
        UnrolledLengths{});
}

}  // namespace lakernels

bool laMontKernelsAdx(LaWordLen len, LaMontKernels *kernels) {
    if (!lakernels::adxRows()) return false;
    return lakernels::byLength(
               len,
               [&](auto length) -> LaWord {
                   constexpr LaWordLen L = decltype(length)::value;
                   *kernels = {lakernels::montMulTiled<L>, lakernels::montSqrTiled<L>};
                   return 1;
               },
               [] { return LaWord{0}; }, lakernels::UnrolledLengths{}) != 0;
}

#endif
