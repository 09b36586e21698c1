#include <cstdint>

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
constexpr int BATCH = 62;

using Wide = __int128;

// The transition matrix of a batch, scaled by 2^BATCH:
// 2^BATCH * (f', g') = (u*f + v*g, q*f + r*g).
struct Transition {
    std::int64_t u, v, q, r;
};

// BATCH division steps on the low words of f and g (f odd) without branches.
// A swap takes delta to 1 - delta, or to 2 - delta with `half` = 1: the
// steps whose delta starts at 1/2, here held as delta + 1/2 (Bernstein and
// Yang's hddivstep), which need fewer steps.
std::int64_t divsteps(std::int64_t delta, std::int64_t half, std::uint64_t f, std::uint64_t g, Transition &t) {
    std::uint64_t u = 1, v = 0, q = 0, r = 1;
    const std::uint64_t swapStep = static_cast<std::uint64_t>(1 + half);
    for (int i = 0; i < BATCH; ++i) {
        const std::uint64_t odd = 0 - (g & 1);
        const std::uint64_t swap = odd & static_cast<std::uint64_t>((-delta) >> 63);
        // g odd: g := g + f, or g - f with the swap (delta > 0), which also
        // makes the old g the new f; likewise (q, r) := (q, r) +- (u, v) and
        // (u, v) := (q, r) with it. Then g is halved and (u, v) doubled.
        const std::uint64_t signedF = (f ^ swap) - swap, signedU = (u ^ swap) - swap, signedV = (v ^ swap) - swap;
        f ^= (f ^ g) & swap;
        u ^= (u ^ q) & swap;
        v ^= (v ^ r) & swap;
        g = (g + (signedF & odd)) >> 1;
        q += signedU & odd;
        r += signedV & odd;
        u <<= 1;
        v <<= 1;
        // delta + 1, or -delta + 1 + half = (delta ^ swap) + 2 + half with the swap.
        delta = static_cast<std::int64_t>((static_cast<std::uint64_t>(delta) ^ swap) + 1 + (swapStep & swap));
    }
    t = {static_cast<std::int64_t>(u), static_cast<std::int64_t>(v), static_cast<std::int64_t>(q),
         static_cast<std::int64_t>(r)};
    return delta;
}

// (f, g) := (u*f + v*g, q*f + r*g) / 2^BATCH, exact.
void applyToFg(std::int64_t *f, std::int64_t *g, const Transition &t, int limbs) {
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

// x := x + s*m for s in {-1, 0, 1}, limbs renormalised.
void addMultiple(std::int64_t *x, const std::int64_t *m, std::int64_t s, int limbs) {
    Wide c = 0;
    for (int i = 0; i + 1 < limbs; ++i) {
        c += static_cast<Wide>(x[i]) + static_cast<Wide>(s) * m[i];
        x[i] = static_cast<std::int64_t>(c) & LIMB_MASK;
        c >>= LIMB_BITS;
    }
    x[limbs - 1] = static_cast<std::int64_t>(c + x[limbs - 1] + static_cast<Wide>(s) * m[limbs - 1]);
}

// 1 when x is negative, else 0.
std::int64_t negative(const std::int64_t *x, int limbs) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(x[limbs - 1]) >> 63);
}

// x in (-m, 2m) brought to [0, m).
void reduceOnce(std::int64_t *x, const std::int64_t *m, int limbs) {
    addMultiple(x, m, negative(x, limbs), limbs);
    addMultiple(x, m, -1, limbs);
    addMultiple(x, m, negative(x, limbs), limbs);
}

// (d, e) := (u*d + v*e, q*d + r*e) / 2^BATCH mod m, for d and e in [0, m);
// results in [0, m). mInv = m^-1 mod 2^LIMB_BITS.
void applyToDe(std::int64_t *d, std::int64_t *e, const Transition &t, const std::int64_t *m, std::uint64_t mInv,
               int limbs) {
    Wide cd = static_cast<Wide>(t.u) * d[0] + static_cast<Wide>(t.v) * e[0];
    Wide ce = static_cast<Wide>(t.q) * d[0] + static_cast<Wide>(t.r) * e[0];
    // Multiples of m that clear the low limb.
    const std::int64_t md = static_cast<std::int64_t>((0 - mInv * static_cast<std::uint64_t>(cd)) & LIMB_MASK);
    const std::int64_t me = static_cast<std::int64_t>((0 - mInv * static_cast<std::uint64_t>(ce)) & LIMB_MASK);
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
    // |u| + |v| <= 2^BATCH puts both in (-m, 2m).
    reduceOnce(d, m, limbs);
    reduceOnce(e, m, limbs);
}

// Non-negative values only (the limb layouts of both sides then agree).
void toLimbs(std::int64_t *x, const LaWord *w, LaWordLen len, int limbs) {
    laSplitLimbs(reinterpret_cast<std::uint64_t *>(x), static_cast<unsigned int>(limbs), LIMB_BITS, w, len);
}

void fromLimbs(LaWord *w, const std::int64_t *x, LaWordLen len, int limbs) {
    laJoinLimbs(w, len, reinterpret_cast<const std::uint64_t *>(x), static_cast<unsigned int>(limbs), LIMB_BITS);
}

bool isZero(const std::int64_t *x, int limbs) {
    std::int64_t any = 0;
    for (int i = 0; i < limbs; ++i) any |= x[i];
    return any == 0;
}

// x = 1 or x = -1, the sign given as a mask (all ones for -1).
bool isUnit(const std::int64_t *x, int limbs, std::int64_t minus) {
    std::int64_t diff = 0;
    for (int i = 0; i < limbs; ++i) {
        const std::int64_t plusOne = i == 0 ? 1 : 0, minusOne = i + 1 < limbs ? LIMB_MASK : -1;
        diff |= x[i] ^ ((plusOne & ~minus) | (minusOne & minus));
    }
    return diff == 0;
}

}  // namespace

int invertWordsDivsteps(LaWord *out, const LaWord *a, const LaWord *n, LaWordLen len) {
    if (isZeroWords(a, len) || (n[0] & 1) == 0) return 1;
    LaWordLen top = len;
    while (top > 1 && n[top - 1] == 0) --top;
    const unsigned int bits = (top - 1) * LA_WORD_BITS + laWordBitLen(n[top - 1]);
    // Room above n for the sign and the growth of intermediate values.
    const int limbs = static_cast<int>((bits + 2 + LIMB_BITS - 1) / LIMB_BITS) + 1;
    // Steps that bring g to 0 for f, g below 2^bits: up to 256 bits 590 of
    // the steps from delta = 1/2 (the bound computed for 256-bit inputs by
    // the convex-hull method), else Bernstein and Yang's theorem 11.2.
    const std::int64_t half = bits <= 256 ? 1 : 0;
    const unsigned long long steps = half != 0 ? 590 : (49ull * bits + (bits < 46 ? 80 : 57)) / 17;
    const unsigned long long batches = (steps + BATCH - 1) / BATCH;

    LaWordBuf work(5 * static_cast<LaWordLen>(limbs));
    std::int64_t *f = reinterpret_cast<std::int64_t *>(work.data());
    std::int64_t *g = f + limbs, *d = g + limbs, *e = d + limbs, *m = e + limbs;
    toLimbs(m, n, len, limbs);
    toLimbs(f, n, len, limbs);
    toLimbs(g, a, len, limbs);
    e[0] = 1;  // f = d*a and g = e*a modulo n throughout
    std::uint64_t mInv = 1;
    for (int i = 0; i < 6; ++i) mInv *= 2 - n[0] * mInv;
    mInv &= static_cast<std::uint64_t>(LIMB_MASK);

    std::int64_t delta = 1;
    for (unsigned long long b = 0; b < batches; ++b) {
        Transition t{};
        delta = divsteps(delta, half, static_cast<std::uint64_t>(f[0]), static_cast<std::uint64_t>(g[0]), t);
        applyToFg(f, g, t, limbs);
        applyToDe(d, e, t, m, mInv, limbs);
    }
    // g = 0 and f = +-gcd(a, n); the inverse is +-d, the sign (which
    // follows from a) taken by a mask.
    const std::int64_t minus = -negative(f, limbs);
    if (!isZero(g, limbs) || !isUnit(f, limbs, minus)) return 1;
    for (int i = 0; i < limbs; ++i) e[i] = 0;
    addMultiple(e, d, -1, limbs);  // e = -d in (-n, 0]
    addMultiple(e, m, negative(e, limbs), limbs);
    for (int i = 0; i < limbs; ++i) d[i] = (d[i] & ~minus) | (e[i] & minus);
    fromLimbs(out, d, len, limbs);
    return 0;
}
