// Binary-field multiplication on the carry-less multiply instruction.
//
// The full product P = a * b (2w words) is formed column by column with
// PCLMULQDQ, then reduced for any f: with r = f + x^m, the part H of P at and
// above x^m is replaced by H * r (x^m = r mod f), which lowers the degree by
// m - deg(r) each round; sparse polynomials need two rounds. Operands with a
// bit at or above x^m (unreduced) go to the portable kernel, so that every
// block gives the portable kernel's product.

#include "laalgebra/lagf2n/gf2n_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "cpu/cpufeatures.h"

#define LA_TARGET_CLMUL __attribute__((target("pclmul")))

namespace {

// Longest element the carry-less kernel takes (its work arrays live on the stack).
constexpr unsigned int MAX_WORDS = 32;

template <unsigned int W>
inline unsigned int wordsFor(LaWord m) {
    return W != 0 ? W : static_cast<unsigned int>(m / LA_WORD_BITS) + 1;
}

LA_TARGET_CLMUL inline __m128i clmul(LaWord x, LaWord y) {
    return _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(x)),
                                _mm_cvtsi64_si128(static_cast<long long>(y)), 0x00);
}

LA_TARGET_CLMUL inline LaWord low(__m128i v) { return static_cast<LaWord>(_mm_cvtsi128_si64(v)); }

// p[0 .. an + bn - 1] += a * b, one 128-bit column sum per result word.
LA_TARGET_CLMUL inline void mulAccumulate(LaWord *p, const LaWord *a, unsigned int an, const LaWord *b,
                                          unsigned int bn) {
    __m128i carry = _mm_setzero_si128();
    for (unsigned int k = 0; k + 1 < an + bn; ++k) {
        __m128i column = carry;
        const unsigned int iFirst = k + 1 > bn ? k + 1 - bn : 0;
        const unsigned int iLast = k < an - 1 ? k : an - 1;
        for (unsigned int i = iFirst; i <= iLast; ++i) column = _mm_xor_si128(column, clmul(a[i], b[k - i]));
        p[k] ^= low(column);
        carry = _mm_srli_si128(column, 8);
    }
    p[an + bn - 1] ^= low(carry);
}

// p (2w words, degree below 2m - 1) := p mod f.
LA_TARGET_CLMUL inline void reduce(LaWord *p, const LaWord *r, LaWord m, LaWord top, unsigned int w) {
    const unsigned int q = static_cast<unsigned int>(m / LA_WORD_BITS);
    const unsigned int s = static_cast<unsigned int>(m % LA_WORD_BITS);
    LaWord h[MAX_WORDS];
    for (;;) {
        // h := p / x^m; its degree stays below m - 1, so it fits w words.
        unsigned int hn = 0;
        for (unsigned int i = 0; i < w; ++i) {
            const LaWord next = q + i + 1 < 2 * w ? p[q + i + 1] : 0;
            h[i] = s == 0 ? p[q + i] : (p[q + i] >> s) | (next << (LA_WORD_BITS - s));
            if (h[i] != 0) hn = i + 1;
        }
        if (hn == 0) return;
        p[q] &= top - 1;
        for (unsigned int i = q + 1; i < 2 * w; ++i) p[i] = 0;
        mulAccumulate(p, h, hn, r, w);
    }
}

template <unsigned int W, LaGF2nMulKernel PORTABLE>
LA_TARGET_CLMUL void clmulKernel(LaWord *block) {
    using B = LaGF2nMulBlock;
    const LaWord m = block[B::DEGREE];
    const LaWord top = block[B::TOP];
    const unsigned int w = wordsFor<W>(m);
    const LaWord *a = block + B::first(w);
    const LaWord *b = block + B::second(w);
    if (w > MAX_WORDS || a[w - 1] >= top || b[w - 1] >= top) {
        PORTABLE(block);
        return;
    }
    LaWord r[MAX_WORDS];
    LaWord p[2 * MAX_WORDS];
    for (unsigned int i = 0; i < w; ++i) r[i] = block[B::POLY + i];
    r[w - 1] ^= top;
    for (unsigned int i = 0; i < 2 * w; ++i) p[i] = 0;
    mulAccumulate(p, a, w, b, w);
    reduce(p, r, m, top, w);
    LaWord *product = block + B::product(w);
    for (unsigned int i = 0; i < w; ++i) product[i] = p[i];
}

}  // namespace

LaGF2nMulKernel laGF2nClmulMul(unsigned int w) {
    if (!orvalis::platform::cpuFeatures().pclmulqdq || w > MAX_WORDS) return nullptr;
    switch (w) {
    case 3: return clmulKernel<3, mulGF2nWords3>;
    case 4: return clmulKernel<4, mulGF2nWords4>;
    case 5: return clmulKernel<5, mulGF2nWords5>;
    case 6: return clmulKernel<6, mulGF2nWords6>;
    case 7: return clmulKernel<7, mulGF2nWords7>;
    case 8: return clmulKernel<8, mulGF2nWords8>;
    case 9: return clmulKernel<9, mulGF2nWords9>;
    case 13: return clmulKernel<13, mulGF2nWords13>;
    case 18: return clmulKernel<18, mulGF2nWords18>;
    default: return clmulKernel<0, mulGF2nWords>;
    }
}

#else

LaGF2nMulKernel laGF2nClmulMul(unsigned int) { return nullptr; }

#endif
