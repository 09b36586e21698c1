#include <cstdint>

#include "labasic/lasecure.h"
#include "laalgebra/lanumbers/lalimbs.h"
#include "laalgebra/lanumbers/lawordbuf.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/zninv.h"

namespace {

// Numbers are held as L signed limbs of 62 bits: limbs 0..L-2 in [0, 2^62),
// the top limb carrying the sign and the rest of the value.
constexpr unsigned int LIMB_BITS = 62;
constexpr std::int64_t LIMB_MASK = (std::int64_t{1} << LIMB_BITS) - 1;
// A batch is two runs of up to HALF_STEPS steps; its matrix is scaled up to
// 2^LIMB_BITS so that applying it shifts by whole limbs.
constexpr int HALF_STEPS = 30;
constexpr int BATCH = 2 * HALF_STEPS;

using Wide = __int128;

// The transition matrix of a batch, scaled by 2^LIMB_BITS:
// 2^LIMB_BITS * (f', g') = (u*f + v*g, q*f + r*g).
struct Transition {
    std::int64_t u, v, q, r;
};

// `steps` (at most HALF_STEPS) division steps on the low words of f and g
// (f odd) without branches; zeta = -delta. A swap takes delta to 1 - delta, or
// to 2 - delta with Half: the steps whose delta starts at 1/2, here held as
// delta + 1/2 (Bernstein and Yang's hddivstep), which need fewer steps.
// The rows of the matrix, scaled by 2^steps, are packed as u + v*2^32 and
// q + r*2^32: the steps are linear in them and |u| + |v| <= 2^steps keeps
// each half a signed 32-bit number.
template <bool Half>
std::int64_t divstepsRun(std::int64_t zeta, std::uint64_t &fLow, std::uint64_t &gLow, int steps, Transition &t) {
    std::uint64_t f = fLow, g = gLow, uv = 1, qr = std::uint64_t{1} << 32;
#pragma GCC unroll 2
    for (int i = 0; i < steps; ++i) {
        // g odd: g := g - f with delta > 0 (the swap), else g + f; then the
        // swap makes f := f + (g - f), the old g. Likewise (q, r) +- (u, v)
        // and (u, v) := the old (q, r). Then g is halved and (u, v) doubled.
        const std::uint64_t positive = static_cast<std::uint64_t>(zeta >> 63);
        const std::uint64_t odd = 0 - (g & 1);
        g += ((f ^ positive) - positive) & odd;
        qr += ((uv ^ positive) - positive) & odd;
        const std::uint64_t swap = positive & odd;
        // zeta - 1, or delta - 1 - half = (zeta ^ -1) - half with the swap.
        zeta = static_cast<std::int64_t>((static_cast<std::uint64_t>(zeta) ^ swap) - 1 + (Half ? 0 : swap & 1));
        f += g & swap;
        uv += qr & swap;
        g >>= 1;
        uv <<= 1;
    }
    fLow = f;
    gLow = g;
    const auto low = [](std::uint64_t x) { return static_cast<std::int64_t>(static_cast<std::int32_t>(x)); };
    const auto high = [&](std::uint64_t x) {
        return static_cast<std::int64_t>(x - static_cast<std::uint64_t>(low(x))) >> 32;
    };
    t = {low(uv), high(uv), low(qr), high(qr)};
    return zeta;
}

// `steps` (at most BATCH) division steps as two runs, their matrices
// multiplied and scaled up to 2^LIMB_BITS.
template <bool Half>
std::int64_t divsteps(std::int64_t zeta, std::uint64_t f, std::uint64_t g, int steps, Transition &t) {
    const int first = steps < HALF_STEPS ? steps : HALF_STEPS;
    Transition a{}, b{};
    zeta = divstepsRun<Half>(zeta, f, g, first, a);
    zeta = divstepsRun<Half>(zeta, f, g, steps - first, b);
    const unsigned int scale = static_cast<unsigned int>(LIMB_BITS) - static_cast<unsigned int>(steps);
    const auto scaled = [scale](std::int64_t x) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) << scale);
    };
    t = {scaled(b.u * a.u + b.v * a.q), scaled(b.u * a.v + b.v * a.r), scaled(b.q * a.u + b.r * a.q),
         scaled(b.q * a.v + b.r * a.r)};
    return zeta;
}

// The helpers below are inlined into invertLimbs so that a fixed limb count
// unrolls their loops.

// (f, g) := (u*f + v*g, q*f + r*g) / 2^LIMB_BITS, exact.
[[gnu::always_inline]] inline void applyToFg(std::int64_t *f, std::int64_t *g, const Transition &t, int limbs) {
    Wide cf = static_cast<Wide>(t.u) * f[0] + static_cast<Wide>(t.v) * g[0];
    Wide cg = static_cast<Wide>(t.q) * f[0] + static_cast<Wide>(t.r) * g[0];
    cf >>= LIMB_BITS;
    cg >>= LIMB_BITS;
    for (int i = 1; i < limbs; ++i) {
        cf += static_cast<Wide>(t.u) * f[i] + static_cast<Wide>(t.v) * g[i];
        cg += static_cast<Wide>(t.q) * f[i] + static_cast<Wide>(t.r) * g[i];
        f[i - 1] = static_cast<std::int64_t>(cf) & LIMB_MASK;
        g[i - 1] = static_cast<std::int64_t>(cg) & LIMB_MASK;
        cf >>= LIMB_BITS;
        cg >>= LIMB_BITS;
    }
    f[limbs - 1] = static_cast<std::int64_t>(cf);
    g[limbs - 1] = static_cast<std::int64_t>(cg);
}

// All ones when x is negative, else 0.
[[gnu::always_inline]] inline std::int64_t signMask(const std::int64_t *x, int limbs) { return x[limbs - 1] >> 63; }

// (d, e) := (u*d + v*e, q*d + r*e) / 2^LIMB_BITS mod m, for d and e in (-2m, m);
// results in (-2m, m). A negative d or e counts as d + m (or e + m) in
// (-m, m) through the multiple of m added, which also clears the low limb;
// with |u| + |v| <= 2^LIMB_BITS the result is below m and above -2m.
// mInv = m^-1 mod 2^LIMB_BITS.
[[gnu::always_inline]] inline void applyToDe(std::int64_t *d, std::int64_t *e, const Transition &t,
                                             const std::int64_t *m, std::uint64_t mInv, int limbs) {
    const std::int64_t sd = signMask(d, limbs), se = signMask(e, limbs);
    std::int64_t md = (t.u & sd) + (t.v & se), me = (t.q & sd) + (t.r & se);
    Wide cd = static_cast<Wide>(t.u) * d[0] + static_cast<Wide>(t.v) * e[0];
    Wide ce = static_cast<Wide>(t.q) * d[0] + static_cast<Wide>(t.r) * e[0];
    md -= static_cast<std::int64_t>((mInv * static_cast<std::uint64_t>(cd) + static_cast<std::uint64_t>(md)) &
                                    static_cast<std::uint64_t>(LIMB_MASK));
    me -= static_cast<std::int64_t>((mInv * static_cast<std::uint64_t>(ce) + static_cast<std::uint64_t>(me)) &
                                    static_cast<std::uint64_t>(LIMB_MASK));
    cd += static_cast<Wide>(md) * m[0];
    ce += static_cast<Wide>(me) * m[0];
    cd >>= LIMB_BITS;
    ce >>= LIMB_BITS;
    for (int i = 1; i < limbs; ++i) {
        cd += static_cast<Wide>(t.u) * d[i] + static_cast<Wide>(t.v) * e[i] + static_cast<Wide>(md) * m[i];
        ce += static_cast<Wide>(t.q) * d[i] + static_cast<Wide>(t.r) * e[i] + static_cast<Wide>(me) * m[i];
        d[i - 1] = static_cast<std::int64_t>(cd) & LIMB_MASK;
        e[i - 1] = static_cast<std::int64_t>(ce) & LIMB_MASK;
        cd >>= LIMB_BITS;
        ce >>= LIMB_BITS;
    }
    d[limbs - 1] = static_cast<std::int64_t>(cd);
    e[limbs - 1] = static_cast<std::int64_t>(ce);
}

// x := s*x + k*m for s, k in {-1, 0, 1}, limbs renormalised.
[[gnu::always_inline]] inline void scaleAddMultiple(std::int64_t *x, std::int64_t s, const std::int64_t *m,
                                                    std::int64_t k, int limbs) {
    Wide c = 0;
    for (int i = 0; i + 1 < limbs; ++i) {
        c += static_cast<Wide>(s) * x[i] + static_cast<Wide>(k) * m[i];
        x[i] = static_cast<std::int64_t>(c) & LIMB_MASK;
        c >>= LIMB_BITS;
    }
    x[limbs - 1] = static_cast<std::int64_t>(c + static_cast<Wide>(s) * x[limbs - 1] +
                                             static_cast<Wide>(k) * m[limbs - 1]);
}

// Non-negative values only (the limb layouts of both sides then agree).
void toLimbs(std::int64_t *x, const LaWord *w, LaWordLen len, int limbs) {
    laSplitLimbs(reinterpret_cast<std::uint64_t *>(x), static_cast<unsigned int>(limbs), LIMB_BITS, w, len);
}

void fromLimbs(LaWord *w, const std::int64_t *x, LaWordLen len, int limbs) {
    laJoinLimbs(w, len, reinterpret_cast<const std::uint64_t *>(x), static_cast<unsigned int>(limbs), LIMB_BITS);
}

// g = 0 and f = 1 or -1, the sign given as a mask (all ones for -1).
[[gnu::always_inline]] inline bool isUnitAndZero(const std::int64_t *f, const std::int64_t *g, int limbs,
                                                 std::int64_t minus) {
    std::int64_t diff = 0;
    for (int i = 0; i < limbs; ++i) {
        const std::int64_t plusOne = i == 0 ? 1 : 0, minusOne = i + 1 < limbs ? LIMB_MASK : -1;
        diff |= g[i] | (f[i] ^ ((plusOne & ~minus) | (minusOne & minus)));
    }
    return diff == 0;
}

// Limb counts with a loop of their own (P-256 and shorter, P-384, P-521),
// kept on the stack.
constexpr int FIXED_LIMBS[] = {5, 7, 9};
constexpr int MAX_FIXED_LIMBS = 9;

// The inversion on `limbs` limbs (Fixed when not 0), work holding 5 numbers.
template <int Fixed>
int invertLimbs(LaWord *out, const LaWord *a, const LaWord *n, LaWordLen len, unsigned int bits, int limbs,
                std::int64_t *work) {
    const int L = Fixed != 0 ? Fixed : limbs;
    std::int64_t *f = work, *g = f + L, *d = g + L, *e = d + L, *m = e + L;
    toLimbs(m, n, len, L);
    toLimbs(f, n, len, L);
    toLimbs(g, a, len, L);
    for (int i = 0; i < L; ++i) d[i] = e[i] = 0;
    e[0] = 1;  // f = d*a and g = e*a modulo n throughout
    std::uint64_t mInv = 1;
    for (int i = 0; i < 6; ++i) mInv *= 2 - n[0] * mInv;
    mInv &= static_cast<std::uint64_t>(LIMB_MASK);

    // Steps that bring g to 0 for f, g below 2^bits: Bernstein and Yang's
    // theorem 11.2, or where fewer, up to 256 bits 590 of the steps from
    // delta = 1/2 (the bound computed for 256-bit inputs by the convex-hull
    // method).
    const unsigned long long plainSteps = (49ull * bits + (bits < 46 ? 80 : 57)) / 17;
    const bool half = bits <= 256 && plainSteps > 590;
    unsigned long long steps = half ? 590 : plainSteps;

    std::int64_t zeta = -1;  // delta = 1
    while (steps != 0) {
        const int batch = steps < BATCH ? static_cast<int>(steps) : BATCH;
        steps -= static_cast<unsigned long long>(batch);
        Transition t{};
        const auto fLow = static_cast<std::uint64_t>(f[0]), gLow = static_cast<std::uint64_t>(g[0]);
        zeta = half ? divsteps<true>(zeta, fLow, gLow, batch, t) : divsteps<false>(zeta, fLow, gLow, batch, t);
        applyToFg(f, g, t, L);
        applyToDe(d, e, t, m, mInv, L);
    }
    // g = 0 and f = +-gcd(a, n); the inverse is +-d in (-2n, 2n), the sign
    // (which follows from a) taken by a mask, then brought to [0, n).
    const std::int64_t minus = signMask(f, L);
    if (!isUnitAndZero(f, g, L, minus)) return 1;
    scaleAddMultiple(d, minus | 1, m, 0, L);
    scaleAddMultiple(d, 1, m, -signMask(d, L), L);
    scaleAddMultiple(d, 1, m, -signMask(d, L), L);
    scaleAddMultiple(d, 1, m, -1, L);
    scaleAddMultiple(d, 1, m, -signMask(d, L), L);
    fromLimbs(out, d, len, L);
    return 0;
}

}  // namespace

int invertWordsDivsteps(LaWord *out, const LaWord *a, const LaWord *n, LaWordLen len) {
    if (isZeroWords(a, len) || (n[0] & 1) == 0) return 1;
    LaWordLen top = len;
    while (top > 1 && n[top - 1] == 0) --top;
    const unsigned int bits = (top - 1) * LA_WORD_BITS + laWordBitLen(n[top - 1]);
    // Room above n for the sign and for d and e down to -2n.
    const int limbs = static_cast<int>((bits + 2 + LIMB_BITS - 1) / LIMB_BITS);
    if (limbs > MAX_FIXED_LIMBS) {
        LaWordBuf work(5 * static_cast<LaWordLen>(limbs));
        return invertLimbs<0>(out, a, n, len, bits, limbs, reinterpret_cast<std::int64_t *>(work.data()));
    }
    std::int64_t work[5 * MAX_FIXED_LIMBS];
    int result;
    if (limbs <= FIXED_LIMBS[0])
        result = invertLimbs<FIXED_LIMBS[0]>(out, a, n, len, bits, limbs, work);
    else if (limbs <= FIXED_LIMBS[1])
        result = invertLimbs<FIXED_LIMBS[1]>(out, a, n, len, bits, limbs, work);
    else
        result = invertLimbs<FIXED_LIMBS[2]>(out, a, n, len, bits, limbs, work);
    laSecureZero(work, sizeof work);
    return result;
}
