#include "laalgebra/lanumbers/modexp_ifma.h"

#include <cstdint>

#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/lalimbs.h"
#include "laalgebra/lanumbers/lawordbuf.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr unsigned int LIMB_BITS = 52;
constexpr std::uint64_t LIMB_MASK = (std::uint64_t{1} << LIMB_BITS) - 1;
constexpr int FEWEST_REGISTERS = 5;  // four limbs each: moduli of 831 to 2078 bits
constexpr int MOST_REGISTERS = 10;
constexpr unsigned int WINDOW = 5;
constexpr unsigned int ENTRIES = 1u << WINDOW;

// Registers of four limbs for a modulus of `bits` bits (R = 2^(208N) > 4m).
int registersFor(unsigned int bits) { return static_cast<int>((bits + 2 + 4 * LIMB_BITS - 1) / (4 * LIMB_BITS)); }

}  // namespace

bool laIfmaAvailable() {
#if defined(__x86_64__)
    const orvalis::platform::CpuFeatures &cpu = orvalis::platform::cpuFeatures();
    return cpu.avx512f && cpu.avx512vl && cpu.avx512ifma;
#else
    return false;
#endif
}

bool laExpPairIfmaServes(unsigned int bits0, unsigned int bits1) {
    const int n = registersFor(bits0);
    return n == registersFor(bits1) && n >= FEWEST_REGISTERS && n <= MOST_REGISTERS;
}

bool laExpPairIfmaChosen(unsigned int bits0, unsigned int bits1) {
    const auto &cpu = orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::rsaPrivate);
    return laIfmaAvailable() && cpu.avx512f && cpu.avx512vl && cpu.avx512ifma && laExpPairIfmaServes(bits0, bits1);
}

#if defined(__x86_64__)

#define LA_IFMA __attribute__((target("avx512f,avx512vl,avx512ifma")))
#define LA_IFMA_INLINE __attribute__((target("avx512f,avx512vl,avx512ifma"), always_inline)) inline

namespace {

// -m^-1 mod 2^52 for odd m0.
std::uint64_t negInverse52(std::uint64_t m0) {
    std::uint64_t x = 1;
    for (int i = 0; i < 6; ++i) x *= 2 - m0 * x;
    return (0 - x) & LIMB_MASK;
}

void toLimbs(std::uint64_t *out, const LaN &x, unsigned int limbs) {
    laSplitLimbs(out, limbs, LIMB_BITS, x.getWords(), x.getWordLen());
}

LaN fromLimbs(const std::uint64_t *x, unsigned int limbs) {
    const unsigned int words = (limbs * LIMB_BITS + LA_WORD_BITS - 1) / LA_WORD_BITS;
    LaN out(0u, words);
    laJoinLimbs(out.getWords(), words, x, limbs, LIMB_BITS);
    out.normalise();
    return out;
}

// x (N registers of four limbs) one limb up into up (N + 1 registers):
// limb 0 zero, limb j = x's limb j - 1.
template <int N> LA_IFMA_INLINE void limbsUp(__m256i *up, const std::uint64_t *x) {
    __m256i below = _mm256_setzero_si256();
    for (int j = 0; j < N; ++j) {
        const __m256i xj = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(x + 4 * j));
        up[j] = _mm256_alignr_epi64(xj, below, 3);
        below = xj;
    }
    up[N] = _mm256_alignr_epi64(_mm256_setzero_si256(), below, 3);
}

// One almost-Montgomery product r = a*b/R mod m (below 2m for a, b below 2m),
// run one limb of b at a time. The running sum sits in N registers of four
// 64-bit lanes that hold limbs with their carries unpropagated; lane 0 is
// kept in a scalar, whose low 52 bits choose the multiple of m. The high
// halves of a step's products go in beside the low ones, through copies of
// a and m one limb up (the top limb's in a register of its own), so that
// the scalar's next value, lane 1, follows the products without waiting
// for the move of the sum down one limb.
template <int N> struct Product {
    static constexpr int L = 4 * N;

    const std::uint64_t *a, *b, *m;
    std::uint64_t k0;
    __m256i aUp[N + 1], mUp[N + 1];
    __m256i acc[N];
    std::uint64_t acc0;

    LA_IFMA_INLINE void start(const std::uint64_t *a_, const std::uint64_t *b_, const std::uint64_t *m_,
                              std::uint64_t k0_) {
        a = a_;
        b = b_;
        m = m_;
        k0 = k0_;
        limbsUp<N>(aUp, a);
        limbsUp<N>(mUp, m);
        for (int j = 0; j < N; ++j) acc[j] = _mm256_setzero_si256();
        acc0 = 0;
    }

    LA_IFMA_INLINE void step(int i) {
        const std::uint64_t bi = b[i];
        std::uint64_t t = acc0 + ((a[0] * bi) & LIMB_MASK);
        const std::uint64_t y = (t * k0) & LIMB_MASK;
        t += (m[0] * y) & LIMB_MASK;  // now a multiple of 2^52
        const __m256i B = _mm256_set1_epi64x(static_cast<long long>(bi));
        const __m256i Y = _mm256_set1_epi64x(static_cast<long long>(y));
        // a's products first: they need not wait for y.
        for (int j = 0; j < N; ++j) {
            const __m256i aj = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + 4 * j));
            acc[j] = _mm256_madd52lo_epu64(acc[j], aj, B);
            acc[j] = _mm256_madd52hi_epu64(acc[j], aUp[j], B);
        }
        for (int j = 0; j < N; ++j) {
            const __m256i mj = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m + 4 * j));
            acc[j] = _mm256_madd52lo_epu64(acc[j], mj, Y);
            acc[j] = _mm256_madd52hi_epu64(acc[j], mUp[j], Y);
        }
        acc0 = static_cast<std::uint64_t>(_mm256_extract_epi64(acc[0], 1)) + (t >> LIMB_BITS);
        // The top limb's high halves, then the sum down one limb.
        const __m256i top = _mm256_madd52hi_epu64(_mm256_madd52hi_epu64(_mm256_setzero_si256(), aUp[N], B), mUp[N], Y);
        for (int j = 0; j + 1 < N; ++j) acc[j] = _mm256_alignr_epi64(acc[j + 1], acc[j], 1);
        acc[N - 1] = _mm256_alignr_epi64(top, acc[N - 1], 1);
    }

    // The limbs normalised to 52 bits into r.
    LA_IFMA_INLINE void finish(std::uint64_t *r) {
        alignas(32) std::uint64_t lanes[L];
        for (int j = 0; j < N; ++j) _mm256_store_si256(reinterpret_cast<__m256i *>(lanes + 4 * j), acc[j]);
        lanes[0] = acc0;
        std::uint64_t carry = 0;
        for (int j = 0; j < L; ++j) {
            const std::uint64_t v = lanes[j] + carry;
            r[j] = v & LIMB_MASK;
            carry = v >> LIMB_BITS;
        }
    }
};

// One exponentiation of the pair: its modulus and the buffers of its values.
struct Half {
    const std::uint64_t *m;
    std::uint64_t k0;
    std::uint64_t *table;  // ENTRIES values
    std::uint64_t *acc, *operand;
};

// r_i = a_i * b_i / R mod m_i for both halves; r_i may be a_i or b_i.
template <int N>
LA_IFMA_INLINE void productPair(const Half &h0, std::uint64_t *r0, const std::uint64_t *a0, const std::uint64_t *b0,
                                const Half &h1, std::uint64_t *r1, const std::uint64_t *a1, const std::uint64_t *b1) {
    Product<N> p0, p1;
    p0.start(a0, b0, h0.m, h0.k0);
    p1.start(a1, b1, h1.m, h1.k0);
    for (int i = 0; i < 4 * N; ++i) {
        p0.step(i);
        p1.step(i);
    }
    p0.finish(r0);
    p1.finish(r1);
}

// out = table[digit], every entry read.
template <int N> LA_IFMA_INLINE void select(std::uint64_t *out, const std::uint64_t *table, unsigned int digit) {
    __m256i r[N];
    for (int j = 0; j < N; ++j) r[j] = _mm256_setzero_si256();
    const __m256i wanted = _mm256_set1_epi64x(digit);
    for (unsigned int k = 0; k < ENTRIES; ++k) {
        const __m256i mask = _mm256_cmpeq_epi64(_mm256_set1_epi64x(k), wanted);
        const std::uint64_t *entry = table + k * 4 * N;
        for (int j = 0; j < N; ++j) {
            const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(entry + 4 * j));
            r[j] = _mm256_or_si256(r[j], _mm256_and_si256(mask, value));
        }
    }
    for (int j = 0; j < N; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 4 * j), r[j]);
}

template <int N> LA_IFMA void expPair(LaN *out, const LaN *x, const LaN *e, const LaN *m) {
    constexpr unsigned int L = 4 * N;
    // Per half: m, R^2 mod m, x, one, ENTRIES table values, acc, operand.
    constexpr unsigned int PER_HALF = (ENTRIES + 6) * L;
    LaWordBuf work(2 * PER_HALF);
    std::uint64_t *base = work.data();
    Half h[2];
    std::uint64_t *rr[2], *xs[2], *one[2];
    for (int i = 0; i < 2; ++i) {
        std::uint64_t *p = base + i * PER_HALF;
        std::uint64_t *mLimbs = p;
        rr[i] = p + L;
        xs[i] = p + 2 * L;
        one[i] = p + 3 * L;
        h[i] = {mLimbs, 0, p + 4 * L, p + (4 + ENTRIES) * L, p + (5 + ENTRIES) * L};
        toLimbs(mLimbs, m[i], L);
        h[i].k0 = negInverse52(mLimbs[0]);
        toLimbs(rr[i], (LaN(1u, 1) << (2 * LIMB_BITS * L)) % m[i], L);
        toLimbs(xs[i], x[i], L);
        one[i][0] = 1;
    }
    // table[k] = x^k * R: table[0] = R^2/R, table[1] = x*R^2/R, then products.
    productPair<N>(h[0], h[0].table, rr[0], one[0], h[1], h[1].table, rr[1], one[1]);
    productPair<N>(h[0], h[0].table + L, xs[0], rr[0], h[1], h[1].table + L, xs[1], rr[1]);
    for (unsigned int k = 2; k < ENTRIES; ++k)
        productPair<N>(h[0], h[0].table + k * L, h[0].table + (k - 1) * L, h[0].table + L, h[1],
                       h[1].table + k * L, h[1].table + (k - 1) * L, h[1].table + L);

    const unsigned int bits = e[0].getBitLen() > e[1].getBitLen() ? e[0].getBitLen() : e[1].getBitLen();
    const unsigned int windows = (bits + WINDOW - 1) / WINDOW;
    for (int i = 0; i < 2; ++i) select<N>(h[i].acc, h[i].table, laWindowBits(e[i], WINDOW * (windows - 1), WINDOW));
    for (unsigned int window = windows - 1; window-- > 0;) {
        for (unsigned int s = 0; s < WINDOW; ++s)
            productPair<N>(h[0], h[0].acc, h[0].acc, h[0].acc, h[1], h[1].acc, h[1].acc, h[1].acc);
        for (int i = 0; i < 2; ++i) select<N>(h[i].operand, h[i].table, laWindowBits(e[i], WINDOW * window, WINDOW));
        productPair<N>(h[0], h[0].acc, h[0].acc, h[0].operand, h[1], h[1].acc, h[1].acc, h[1].operand);
    }
    // Out of Montgomery form; the result is at most m.
    productPair<N>(h[0], h[0].acc, h[0].acc, one[0], h[1], h[1].acc, h[1].acc, one[1]);
    for (int i = 0; i < 2; ++i) {
        LaN r = fromLimbs(h[i].acc, L);
        if (r >= m[i]) r -= m[i];
        out[i] = r;
    }
}

}  // namespace

bool laExpPairIfma(LaN *out, const LaN *x, const LaN *e, const LaN *m) {
    if (!laIfmaAvailable() || !laExpPairIfmaServes(m[0].getBitLen(), m[1].getBitLen()) || m[0].isEven() ||
        m[1].isEven())
        return false;
    switch (registersFor(m[0].getBitLen())) {
        case 5: expPair<5>(out, x, e, m); return true;
        case 6: expPair<6>(out, x, e, m); return true;
        case 7: expPair<7>(out, x, e, m); return true;
        case 8: expPair<8>(out, x, e, m); return true;
        case 9: expPair<9>(out, x, e, m); return true;
        case 10: expPair<10>(out, x, e, m); return true;
        default: return false;
    }
}

#else

bool laExpPairIfma(LaN *, const LaN *, const LaN *, const LaN *) { return false; }

#endif
