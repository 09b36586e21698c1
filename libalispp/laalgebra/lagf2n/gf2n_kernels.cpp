// Portable binary-field kernels. One template serves every element length:
// W > 0 is a fixed length (word loops unrolled, operands copied into local
// arrays the compiler keeps in registers), W = 0 the generic length read
// from the degree in the block.

#include "laalgebra/lagf2n/gf2n_kernels.h"

namespace {

template <unsigned int W>
inline unsigned int wordsFor(LaWord m) {
    return W != 0 ? W : static_cast<unsigned int>(m / LA_WORD_BITS) + 1;
}

inline void addInto(LaWord *__restrict dst, const LaWord *__restrict src, unsigned int w) {
    for (unsigned int i = w; i-- > 0;) dst[i] ^= src[i];
}

inline void copyWords(LaWord *__restrict dst, const LaWord *__restrict src, unsigned int w) {
    for (unsigned int i = 0; i < w; ++i) dst[i] = src[i];
}

// a := a * x.
inline void shiftUp(LaWord *a, unsigned int w) {
    for (unsigned int i = w - 1; i > 0; --i) a[i] = (a[i] << 1) | (a[i - 1] >> (LA_WORD_BITS - 1));
    a[0] <<= 1;
}

// a := a / x (the lowest bit is dropped).
inline void shiftDown(LaWord *a, unsigned int w) {
    for (unsigned int i = 0; i + 1 < w; ++i) a[i] = (a[i] >> 1) | (a[i + 1] << (LA_WORD_BITS - 1));
    a[w - 1] >>= 1;
}

inline bool isOne(const LaWord *a, unsigned int w) {
    LaWord rest = a[0] ^ 1;
    for (unsigned int i = 1; i < w; ++i) rest |= a[i];
    return rest == 0;
}

inline bool isZero(const LaWord *a, unsigned int w) {
    LaWord all = 0;
    for (unsigned int i = 0; i < w; ++i) all |= a[i];
    return all == 0;
}

// a > b as w-word unsigned integers.
inline bool greater(const LaWord *a, const LaWord *b, unsigned int w) {
    for (unsigned int i = w; i-- > 0;)
        if (a[i] != b[i]) return a[i] > b[i];
    return false;
}

// Right-to-left shift-and-add: p := a * b mod f, with a * x reduced after
// every shift so that a stays below degree m; a is consumed.
inline void mulSteps(LaWord *a, const LaWord *b, const LaWord *f, LaWord *p, LaWord m, LaWord top,
                     unsigned int w) {
    for (unsigned int i = 0; i < w; ++i) p[i] = 0;
    LaWord cursor = 1;
    const LaWord *bWord = b;
    for (LaWord i = 0; i < m; ++i) {
        if (*bWord & cursor) addInto(p, a, w);
        shiftUp(a, w);
        if (a[w - 1] & top) addInto(a, f, w);
        cursor <<= 1;
        if (cursor == 0) {
            cursor = 1;
            ++bWord;
        }
    }
}

// Divides u by x while it is even, keeping g * b = u mod f.
inline void halve(LaWord *u, LaWord *g, const LaWord *f, unsigned int w) {
    while ((u[0] & 1) == 0) {
        shiftDown(u, w);
        if (g[0] & 1) addInto(g, f, w);
        shiftDown(g, w);
    }
}

// Binary extended gcd with g1 * b = u and g2 * b = v mod f; writes b^-1 to
// `out`. A zero u or v means b and f share a factor: no inverse. Halving
// needs x invertible modulo f: an f without constant term (never a field
// polynomial) is refused, as its quotients would come out wrong.
inline bool invSteps(LaWord *u, LaWord *v, LaWord *g1, LaWord *g2, const LaWord *f, LaWord top, unsigned int w,
                     LaWord *out) {
    if ((f[0] & 1) == 0) return false;
    const LaWord *result;
    for (;;) {
        if (isOne(u, w)) {
            result = g1;
            break;
        }
        if (isOne(v, w)) {
            result = g2;
            break;
        }
        if (isZero(u, w) || isZero(v, w)) return false;
        halve(u, g1, f, w);
        halve(v, g2, f, w);
        if (greater(u, v, w)) {
            addInto(u, v, w);
            addInto(g1, g2, w);
        } else {
            addInto(v, u, w);
            addInto(g2, g1, w);
        }
    }
    copyWords(out, result, w);
    if (out[w - 1] & top) addInto(out, f, w);
    return true;
}

template <unsigned int W>
void mulKernel(LaWord *block) {
    using B = LaGF2nMulBlock;
    const LaWord m = block[B::DEGREE];
    const LaWord top = block[B::TOP];
    const unsigned int w = wordsFor<W>(m);
    LaWord *a = block + B::first(w);
    const LaWord *b = block + B::second(w);
    const LaWord *f = block + B::POLY;
    LaWord *p = block + B::product(w);
    if constexpr (W != 0) {
        LaWord ra[W], rb[W], rf[W], rp[W];
        copyWords(ra, a, W);
        copyWords(rb, b, W);
        copyWords(rf, f, W);
        mulSteps(ra, rb, rf, rp, m, top, W);
        copyWords(p, rp, W);
    } else {
        mulSteps(a, b, f, p, m, top, w);
    }
}

template <unsigned int W>
bool invKernel(LaWord *block) {
    using B = LaGF2nInvBlock;
    const LaWord m = block[B::DEGREE];
    const LaWord top = block[B::TOP];
    const unsigned int w = wordsFor<W>(m);
    LaWord *u = block + B::u(w);
    LaWord *v = block + B::v(w);
    LaWord *g1 = block + B::g1(w);
    LaWord *g2 = block + B::g2(w);
    const LaWord *f = block + B::POLY;
    if constexpr (W != 0) {
        LaWord ru[W], rv[W], rg1[W], rg2[W], rf[W];
        copyWords(ru, u, W);
        copyWords(rv, v, W);
        copyWords(rg1, g1, W);
        copyWords(rg2, g2, W);
        copyWords(rf, f, W);
        return invSteps(ru, rv, rg1, rg2, rf, top, W, u);
    } else {
        return invSteps(u, v, g1, g2, f, top, w, u);
    }
}

}  // namespace

#define LA_GF2N_DEFINE_FIXED_KERNELS(W)                                                                    \
    void addGF2nWords##W(LaWord *dst, const LaWord *src, unsigned int) { addInto(dst, src, W); }          \
    void mulGF2nWords##W(LaWord *block) { mulKernel<W>(block); }                                         \
    bool invGF2nWords##W(LaWord *block, unsigned int) { return invKernel<W>(block); }
LA_GF2N_DEFINE_FIXED_KERNELS(3)
LA_GF2N_DEFINE_FIXED_KERNELS(4)
LA_GF2N_DEFINE_FIXED_KERNELS(5)
LA_GF2N_DEFINE_FIXED_KERNELS(6)
LA_GF2N_DEFINE_FIXED_KERNELS(7)
LA_GF2N_DEFINE_FIXED_KERNELS(8)
LA_GF2N_DEFINE_FIXED_KERNELS(9)
LA_GF2N_DEFINE_FIXED_KERNELS(13)
LA_GF2N_DEFINE_FIXED_KERNELS(18)
#undef LA_GF2N_DEFINE_FIXED_KERNELS

void addGF2nWords(LaWord *dst, const LaWord *src, unsigned int count) { addInto(dst, src, count); }
void mulGF2nWords(LaWord *block) { mulKernel<0>(block); }
bool invGF2nWords(LaWord *block, unsigned int) { return invKernel<0>(block); }

LaGF2nKernels laGF2nPortableKernels(unsigned int w) {
    switch (w) {
#define LA_GF2N_FIXED_CASE(W) \
    case W:                   \
        return {addGF2nWords##W, mulGF2nWords##W, invGF2nWords##W};
        LA_GF2N_FIXED_CASE(3)
        LA_GF2N_FIXED_CASE(4)
        LA_GF2N_FIXED_CASE(5)
        LA_GF2N_FIXED_CASE(6)
        LA_GF2N_FIXED_CASE(7)
        LA_GF2N_FIXED_CASE(8)
        LA_GF2N_FIXED_CASE(9)
        LA_GF2N_FIXED_CASE(13)
        LA_GF2N_FIXED_CASE(18)
#undef LA_GF2N_FIXED_CASE
    default:
        return {addGF2nWords, mulGF2nWords, invGF2nWords};
    }
}

LaGF2nKernels laGF2nKernels(unsigned int w) {
    LaGF2nKernels kernels = laGF2nPortableKernels(w);
    if (LaGF2nMulKernel fast = laGF2nClmulMul(w)) kernels.mul = fast;
    return kernels;
}
