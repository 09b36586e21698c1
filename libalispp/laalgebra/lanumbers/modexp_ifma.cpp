#include "laalgebra/lanumbers/modexp_ifma.h"

#include <cstdint>

#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/lalimbs.h"
#include "laalgebra/lanumbers/lawordbuf.h"
#include "laalgebra/lanumbers/znwords.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "labasic/laupperclean.h"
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

LaIfmaWidth laExpPairIfmaWidth() {
    const auto &cpu = orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::rsaPrivate512);
    return cpu.avx512f && cpu.avx512ifma ? LaIfmaWidth::bits512 : LaIfmaWidth::bits256;
}

bool laExpPairIfma(LaN *out, const LaN *x, const LaN *e, const LaN *m) {
    return laExpPairIfma(out, x, e, m, laExpPairIfmaWidth());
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

// The value of the limbs, at most m, reduced below m without a branch on it.
LaN reducedFromLimbs(const std::uint64_t *x, unsigned int limbs, const LaN &m) {
    const LaWordLen words = m.getWordLen();
    LaN out(0u, words);
    laJoinLimbs(out.getWords(), words, x, limbs, LIMB_BITS);
    laReduceBelow(out.getWords(), m.getWords(), words);
    out.normalise();
    return out;
}

// The vector operations of the products on registers of four limbs (256
// bits) or of eight (512 bits).
struct Lanes4 {
    using V = __m256i;
    static constexpr int W = 4;
    LA_IFMA_INLINE static V zero() { return _mm256_setzero_si256(); }
    LA_IFMA_INLINE static V load(const std::uint64_t *p) { return _mm256_loadu_si256(reinterpret_cast<const V *>(p)); }
    LA_IFMA_INLINE static void store(std::uint64_t *p, V v) { _mm256_storeu_si256(reinterpret_cast<V *>(p), v); }
    LA_IFMA_INLINE static V set1(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
    LA_IFMA_INLINE static V madLo(V acc, V a, V b) { return _mm256_madd52lo_epu64(acc, a, b); }
    LA_IFMA_INLINE static V madHi(V acc, V a, V b) { return _mm256_madd52hi_epu64(acc, a, b); }
    LA_IFMA_INLINE static V add(V a, V b) { return _mm256_add_epi64(a, b); }
    LA_IFMA_INLINE static V low52(V a) { return _mm256_and_si256(a, _mm256_set1_epi64x(LIMB_MASK)); }
    LA_IFMA_INLINE static V high12(V a) { return _mm256_srli_epi64(a, LIMB_BITS); }
    // Bit j: lane j above 2^52 - 1 (it carries); ones52: lane j equal to it.
    LA_IFMA_INLINE static unsigned int above52(V a) {
        return _mm256_cmpgt_epu64_mask(a, _mm256_set1_epi64x(LIMB_MASK));
    }
    LA_IFMA_INLINE static unsigned int ones52(V a) { return _mm256_cmpeq_epu64_mask(a, _mm256_set1_epi64x(LIMB_MASK)); }
    // One added to the lanes of bits set in `lanes`.
    LA_IFMA_INLINE static V addOne(V a, unsigned int lanes) {
        return _mm256_mask_add_epi64(a, static_cast<__mmask8>(lanes), a, _mm256_set1_epi64x(1));
    }
    LA_IFMA_INLINE static V withLane0(V a, std::uint64_t x) {
        return _mm256_mask_set1_epi64(a, 1, static_cast<long long>(x));
    }
    // All ones in the lanes where x equals y, zero elsewhere.
    LA_IFMA_INLINE static V equal(V x, V y) { return _mm256_cmpeq_epi64(x, y); }
    // acc | (v & mask).
    LA_IFMA_INLINE static V orAnd(V acc, V mask, V v) { return _mm256_or_si256(acc, _mm256_and_si256(mask, v)); }
    // Lane j = lo's lane j + 1, the top lane hi's lane 0.
    LA_IFMA_INLINE static V down(V hi, V lo) { return _mm256_alignr_epi64(hi, lo, 1); }
    // Lane 0 = below's top lane, lane j = x's lane j - 1.
    LA_IFMA_INLINE static V up(V x, V below) { return _mm256_alignr_epi64(x, below, W - 1); }
    LA_IFMA_INLINE static std::uint64_t lane1(V v) {
        return static_cast<std::uint64_t>(_mm_extract_epi64(_mm256_castsi256_si128(v), 1));
    }
};

// The 512-bit shift, lane moves and low-lane read are the zero-masking forms
// under a full mask: the same instructions, but g++ 12's plain forms pass an
// undefined operand through that it reports as maybe uninitialised.
struct Lanes8 {
    using V = __m512i;
    static constexpr int W = 8;
    static constexpr __mmask8 ALL = 0xff;
    LA_IFMA_INLINE static V zero() { return _mm512_setzero_si512(); }
    LA_IFMA_INLINE static V load(const std::uint64_t *p) { return _mm512_loadu_si512(p); }
    LA_IFMA_INLINE static void store(std::uint64_t *p, V v) { _mm512_storeu_si512(p, v); }
    LA_IFMA_INLINE static V set1(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
    LA_IFMA_INLINE static V madLo(V acc, V a, V b) { return _mm512_madd52lo_epu64(acc, a, b); }
    LA_IFMA_INLINE static V madHi(V acc, V a, V b) { return _mm512_madd52hi_epu64(acc, a, b); }
    LA_IFMA_INLINE static V add(V a, V b) { return _mm512_add_epi64(a, b); }
    LA_IFMA_INLINE static V low52(V a) { return _mm512_and_si512(a, _mm512_set1_epi64(LIMB_MASK)); }
    LA_IFMA_INLINE static V high12(V a) { return _mm512_maskz_srli_epi64(ALL, a, LIMB_BITS); }
    LA_IFMA_INLINE static unsigned int above52(V a) { return _mm512_cmpgt_epu64_mask(a, _mm512_set1_epi64(LIMB_MASK)); }
    LA_IFMA_INLINE static unsigned int ones52(V a) { return _mm512_cmpeq_epu64_mask(a, _mm512_set1_epi64(LIMB_MASK)); }
    LA_IFMA_INLINE static V addOne(V a, unsigned int lanes) {
        return _mm512_mask_add_epi64(a, static_cast<__mmask8>(lanes), a, _mm512_set1_epi64(1));
    }
    LA_IFMA_INLINE static V withLane0(V a, std::uint64_t x) {
        return _mm512_mask_set1_epi64(a, 1, static_cast<long long>(x));
    }
    // A vector mask, not a mask register, so that no load of a table
    // entry is made under a mask.
    LA_IFMA_INLINE static V equal(V x, V y) { return _mm512_maskz_set1_epi64(_mm512_cmpeq_epi64_mask(x, y), -1); }
    LA_IFMA_INLINE static V orAnd(V acc, V mask, V v) { return _mm512_ternarylogic_epi64(acc, mask, v, 0xf8); }
    LA_IFMA_INLINE static V down(V hi, V lo) { return _mm512_maskz_alignr_epi64(ALL, hi, lo, 1); }
    LA_IFMA_INLINE static V up(V x, V below) { return _mm512_maskz_alignr_epi64(ALL, x, below, W - 1); }
    LA_IFMA_INLINE static std::uint64_t lane1(V v) {
        return static_cast<std::uint64_t>(_mm_extract_epi64(_mm512_maskz_extracti32x4_epi32(ALL, v, 0), 1));
    }
};

// r (REGS registers) = the lanes of s normalised to 52-bit limbs: each
// lane's high bits added to the next lane, then the carries of the lanes
// that reach 2^52 run through those at 2^52 - 1, all found at once by an
// addition of the lanes' bit masks. The value fits the lanes.
template <class Lanes, int REGS> LA_IFMA_INLINE void normalise(std::uint64_t *r, typename Lanes::V *s) {
    constexpr int W = Lanes::W;
    typename Lanes::V below = Lanes::zero();
    std::uint64_t above = 0, ones = 0;
    for (int j = 0; j < REGS; ++j) {
        const typename Lanes::V high = Lanes::high12(s[j]);
        s[j] = Lanes::add(Lanes::low52(s[j]), Lanes::up(high, below));
        below = high;
        above |= std::uint64_t{Lanes::above52(s[j])} << (W * j);
        ones |= std::uint64_t{Lanes::ones52(s[j])} << (W * j);
    }
    const std::uint64_t carried = ((above << 1) + ones) ^ ones;
    for (int j = 0; j < REGS; ++j) {
        const unsigned int lanes = static_cast<unsigned int>(carried >> (W * j)) & ((1u << W) - 1);
        Lanes::store(r + W * j, Lanes::low52(Lanes::addOne(s[j], lanes)));
    }
}

// One almost-Montgomery product r = a*b/R mod m (below 2m for a, b below
// 2m) on 256-bit registers, for 4N limbs (R = 2^(208N)), run one limb of b
// at a time. The running sum sits in N registers of four 64-bit lanes that
// hold limbs with their carries unpropagated; lane 0 is kept in a scalar,
// whose low 52 bits choose the multiple of m. The high halves of a step's
// products go in beside the low ones, through copies of a and m one limb up
// (the top limb's in a register of its own), so that the scalar's next
// value, lane 1, follows the products without waiting for the move of the
// sum down one limb.
template <int N> struct Product {
    using Lanes = Lanes4;
    using V = Lanes::V;
    static constexpr int W = Lanes::W;
    static constexpr int STEPS = 4 * N;  // limbs of the operands
    static constexpr int LOW = N;        // registers of an operand
    static constexpr int STRIDE = 4 * N;  // limbs of a value in memory

    const std::uint64_t *a, *b, *m;
    std::uint64_t k0;
    V aUp[N + 1], mUp[N + 1];
    V acc[N];
    std::uint64_t acc0;

    // x one limb up into up (N + 1 registers): limb 0 zero, limb j = x's limb j - 1.
    LA_IFMA_INLINE static void limbsUp(V *up, const std::uint64_t *x) {
        V below = Lanes::zero();
        for (int j = 0; j < N; ++j) {
            const V xj = Lanes::load(x + W * j);
            up[j] = Lanes::up(xj, below);
            below = xj;
        }
        up[N] = Lanes::up(Lanes::zero(), below);
    }

    LA_IFMA_INLINE void start(const std::uint64_t *a_, const std::uint64_t *b_, const std::uint64_t *m_,
                              std::uint64_t k0_) {
        a = a_;
        b = b_;
        m = m_;
        k0 = k0_;
        limbsUp(aUp, a);
        limbsUp(mUp, m);
        for (int j = 0; j < N; ++j) acc[j] = Lanes::zero();
        acc0 = 0;
    }

    LA_IFMA_INLINE void step(int i) {
        const std::uint64_t bi = b[i];
        std::uint64_t t = acc0 + ((a[0] * bi) & LIMB_MASK);
        const std::uint64_t y = (t * k0) & LIMB_MASK;
        t += (m[0] * y) & LIMB_MASK;  // now a multiple of 2^52
        const V B = Lanes::set1(bi);
        const V Y = Lanes::set1(y);
        // a's products first: they need not wait for y.
        for (int j = 0; j < N; ++j) {
            acc[j] = Lanes::madLo(acc[j], Lanes::load(a + W * j), B);
            acc[j] = Lanes::madHi(acc[j], aUp[j], B);
        }
        for (int j = 0; j < N; ++j) {
            acc[j] = Lanes::madLo(acc[j], Lanes::load(m + W * j), Y);
            acc[j] = Lanes::madHi(acc[j], mUp[j], Y);
        }
        acc0 = Lanes::lane1(acc[0]) + (t >> LIMB_BITS);
        // The top limb's high halves, then the sum down one limb.
        const V top = Lanes::madHi(Lanes::madHi(Lanes::zero(), aUp[N], B), mUp[N], Y);
        for (int j = 0; j + 1 < N; ++j) acc[j] = Lanes::down(acc[j + 1], acc[j]);
        acc[N - 1] = Lanes::down(top, acc[N - 1]);
    }

    // The limbs normalised to 52 bits into r.
    LA_IFMA_INLINE void finish(std::uint64_t *r) {
        acc[0] = Lanes::withLane0(acc[0], acc0);
        normalise<Lanes, N>(r, acc);
    }
};

// The same product on 512-bit registers, for processors that run them at
// full width: the sum in registers of eight lanes, in two parts, the
// products of a (p) and those of the multiples of m (q), so that neither
// waits for the other's chain. The next step's limb 0 is taken from the
// vectors before they add y*m, and y's part in it (y*m's limb 1 and the high
// half of limb 0) is added in scalars, so that the chain from one y to the
// next runs through scalar products only.
template <int N> struct WideProduct {
    using Lanes = Lanes8;
    using V = Lanes::V;
    static constexpr int W = Lanes::W;
    static constexpr int STEPS = 4 * N;
    static constexpr int LOW = (STEPS + W - 1) / W;
    static constexpr int REGS = (STEPS + W) / W;  // registers of the sum: limbs 0 to STEPS
    // Limbs of a value in memory; those from STEPS on are zero, and only
    // the first LOW registers' are read.
    static constexpr int STRIDE = W * REGS;

    const std::uint64_t *b;
    std::uint64_t a0, m0Up, m1, k0, acc0;
    V a[LOW], aUp[REGS], m[LOW], mUp[REGS];
    V p[REGS], q[REGS];

    // up (REGS registers) = x one limb up.
    LA_IFMA_INLINE static void limbsUp(V *up, const V *x) {
        V below = Lanes::zero();
        for (int j = 0; j < LOW; ++j) {
            up[j] = Lanes::up(x[j], below);
            below = x[j];
        }
        if (REGS > LOW) up[REGS - 1] = Lanes::up(Lanes::zero(), below);
    }

    LA_IFMA_INLINE void start(const std::uint64_t *a_, const std::uint64_t *b_, const std::uint64_t *m_,
                              std::uint64_t k0_) {
        b = b_;
        a0 = a_[0];
        m0Up = m_[0] << (64 - LIMB_BITS);
        m1 = m_[1];
        k0 = k0_;
        for (int j = 0; j < LOW; ++j) {
            a[j] = Lanes::load(a_ + W * j);
            m[j] = Lanes::load(m_ + W * j);
        }
        limbsUp(aUp, a);
        limbsUp(mUp, m);
        for (int j = 0; j < REGS; ++j) p[j] = q[j] = Lanes::zero();
        acc0 = 0;
    }

    LA_IFMA_INLINE void step(int i) {
        const std::uint64_t bi = b[i];
        const V B = Lanes::set1(bi);
        for (int j = 0; j < LOW; ++j) p[j] = Lanes::madLo(p[j], a[j], B);
        for (int j = 0; j < REGS; ++j) p[j] = Lanes::madHi(p[j], aUp[j], B);
        // Limb 1 with this step's a*b_i and the earlier steps' multiples of m.
        const std::uint64_t limb1 = Lanes::lane1(Lanes::add(p[0], q[0]));
        const std::uint64_t t = acc0 + ((a0 * bi) & LIMB_MASK);
        const std::uint64_t y = (t * k0) & LIMB_MASK;
        const V Y = Lanes::set1(y);
        // The first register's high halves beside its low ones, not after.
        const V high0 = Lanes::madHi(Lanes::zero(), mUp[0], Y);
        for (int j = 0; j < LOW; ++j) q[j] = Lanes::madLo(q[j], m[j], Y);
        for (int j = 1; j < REGS; ++j) q[j] = Lanes::madHi(q[j], mUp[j], Y);
        q[0] = Lanes::add(q[0], high0);
        // The low 52 bits of t + y*m0 are zero: its carry out is t / 2^52
        // rounded up. y*m0's high half is the high word of y*(m0 * 2^12).
        const std::uint64_t carry = (t + LIMB_MASK) >> LIMB_BITS;
        const std::uint64_t high = static_cast<std::uint64_t>((static_cast<unsigned __int128>(m0Up) * y) >> 64);
        acc0 = (limb1 + carry) + ((m1 * y) & LIMB_MASK) + high;
        // The sum down one limb (lane 0 is the scalar's).
        for (int j = 0; j + 1 < REGS; ++j) {
            p[j] = Lanes::down(p[j + 1], p[j]);
            q[j] = Lanes::down(q[j + 1], q[j]);
        }
        p[REGS - 1] = Lanes::down(Lanes::zero(), p[REGS - 1]);
        q[REGS - 1] = Lanes::down(Lanes::zero(), q[REGS - 1]);
    }

    LA_IFMA_INLINE void finish(std::uint64_t *r) {
        for (int j = 0; j < REGS; ++j) p[j] = Lanes::add(p[j], q[j]);
        p[0] = Lanes::withLane0(p[0], acc0);
        normalise<Lanes, REGS>(r, p);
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
template <class P>
LA_IFMA_INLINE void productPair(const Half &h0, std::uint64_t *r0, const std::uint64_t *a0, const std::uint64_t *b0,
                                const Half &h1, std::uint64_t *r1, const std::uint64_t *a1, const std::uint64_t *b1) {
    P p0, p1;
    p0.start(a0, b0, h0.m, h0.k0);
    p1.start(a1, b1, h1.m, h1.k0);
    for (int i = 0; i < P::STEPS; ++i) {
        p0.step(i);
        p1.step(i);
    }
    p0.finish(r0);
    p1.finish(r1);
}

// out = table[digit], every entry read (the limbs an operand's registers hold).
template <class P>
LA_IFMA_INLINE void select(std::uint64_t *out, const std::uint64_t *table, unsigned int digit) {
    using Lanes = typename P::Lanes;
    using V = typename Lanes::V;
    V r[P::LOW];
    for (int j = 0; j < P::LOW; ++j) r[j] = Lanes::zero();
    const V wanted = Lanes::set1(digit);
    for (unsigned int k = 0; k < ENTRIES; ++k) {
        const V mask = Lanes::equal(Lanes::set1(k), wanted);
        const std::uint64_t *entry = table + k * P::STRIDE;
        for (int j = 0; j < P::LOW; ++j) r[j] = Lanes::orAnd(r[j], mask, Lanes::load(entry + P::W * j));
    }
    for (int j = 0; j < P::LOW; ++j) Lanes::store(out + P::W * j, r[j]);
}

template <class P> LA_IFMA void expPair(LaN *out, const LaN *x, const LaN *e, const LaN *m) {
    constexpr unsigned int L = P::STRIDE;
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
        toLimbs(rr[i], (LaN(1u, 1) << (2 * LIMB_BITS * P::STEPS)) % m[i], L);
        toLimbs(xs[i], x[i], L);
        one[i][0] = 1;
    }
    const unsigned int bits = e[0].getBitLen() > e[1].getBitLen() ? e[0].getBitLen() : e[1].getBitLen();
    const unsigned int windows = (bits + WINDOW - 1) / WINDOW;
    {
        const LaUpperVectorsCleared cleared;
        // table[k] = x^k * R: table[0] = R^2/R, table[1] = x*R^2/R, then products.
        productPair<P>(h[0], h[0].table, rr[0], one[0], h[1], h[1].table, rr[1], one[1]);
        productPair<P>(h[0], h[0].table + L, xs[0], rr[0], h[1], h[1].table + L, xs[1], rr[1]);
        for (unsigned int k = 2; k < ENTRIES; ++k)
            productPair<P>(h[0], h[0].table + k * L, h[0].table + (k - 1) * L, h[0].table + L, h[1],
                           h[1].table + k * L, h[1].table + (k - 1) * L, h[1].table + L);

        for (int i = 0; i < 2; ++i)
            select<P>(h[i].acc, h[i].table, laWindowBits(e[i], WINDOW * (windows - 1), WINDOW));
        for (unsigned int window = windows - 1; window-- > 0;) {
            for (unsigned int s = 0; s < WINDOW; ++s)
                productPair<P>(h[0], h[0].acc, h[0].acc, h[0].acc, h[1], h[1].acc, h[1].acc, h[1].acc);
            for (int i = 0; i < 2; ++i)
                select<P>(h[i].operand, h[i].table, laWindowBits(e[i], WINDOW * window, WINDOW));
            productPair<P>(h[0], h[0].acc, h[0].acc, h[0].operand, h[1], h[1].acc, h[1].acc, h[1].operand);
        }
        // Out of Montgomery form; the result is at most m.
        productPair<P>(h[0], h[0].acc, h[0].acc, one[0], h[1], h[1].acc, h[1].acc, one[1]);
    }
    for (int i = 0; i < 2; ++i) {
        out[i] = reducedFromLimbs(h[i].acc, P::STEPS, m[i]);
    }
}

template <template <int> class P> bool expPairOn(LaN *out, const LaN *x, const LaN *e, const LaN *m) {
    switch (registersFor(m[0].getBitLen())) {
        case 5: expPair<P<5>>(out, x, e, m); return true;
        case 6: expPair<P<6>>(out, x, e, m); return true;
        case 7: expPair<P<7>>(out, x, e, m); return true;
        case 8: expPair<P<8>>(out, x, e, m); return true;
        case 9: expPair<P<9>>(out, x, e, m); return true;
        case 10: expPair<P<10>>(out, x, e, m); return true;
        default: return false;
    }
}

}  // namespace

bool laExpPairIfma(LaN *out, const LaN *x, const LaN *e, const LaN *m, LaIfmaWidth width) {
    if (!laIfmaAvailable() || !laExpPairIfmaServes(m[0].getBitLen(), m[1].getBitLen()) || m[0].isEven() ||
        m[1].isEven())
        return false;
    return width == LaIfmaWidth::bits512 ? expPairOn<WideProduct>(out, x, e, m) : expPairOn<Product>(out, x, e, m);
}

#else

bool laExpPairIfma(LaN *, const LaN *, const LaN *, const LaN *, LaIfmaWidth) { return false; }

#endif
