// Trace and the quadratic-equation solver (IEEE 1363 A.4.7 for z^2 + z = delta).

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laalgebra/lagf2n/lagf2n.h"
#include "larbg/larbgdss.h"

namespace {

// Seed of the generator that draws the trial values for even degrees; it
// only decides which of the two roots comes out first.
constexpr LaOctet TRIAL_SEED[32] = {0x4f, 0x72, 0x76, 0x61, 0x6c, 0x69, 0x73, 0x20, 0x47, 0x46, 0x28,
                                    0x32, 0x5e, 0x6d, 0x29, 0x20, 0x7a, 0x5e, 0x32, 0x20, 0x2b, 0x20,
                                    0x7a, 0x20, 0x3d, 0x20, 0x64, 0x65, 0x6c, 0x74, 0x61, 0x2e};

// Trials of the even-degree solver. In a field each trial succeeds with
// probability 1/2 (tau of trace 1); a polynomial that is not irreducible can
// make every trial fail, so the search is bounded.
constexpr unsigned int MAX_TRIALS = 128;

// g := g^(2^count).
void squareRepeatedly(LaGF2n &g, unsigned int count) {
    for (unsigned int i = 0; i < count; ++i) g *= g;
}

// 0 for m = 0 (no squaring) and m - 1 otherwise.
unsigned int degreeLessOne(unsigned int m) { return m == 0 ? 0 : m - 1; }

// The half-trace of delta, a root of z^2 + z = delta for odd m and trace 0.
LaGF2n halfTrace(const LaGF2n &delta) {
    LaGF2n z(delta);
    for (unsigned int i = 0; i < degreeLessOne(delta.getDegree()) / 2; ++i) {
        squareRepeatedly(z, 2);
        z += delta;
    }
    return z;
}

// A root of z^2 + z = delta (trace 0) for even m from trial values tau: the
// recurrence gives a root whenever its sum v (the trace of tau in a field)
// ends non-zero.
LaGF2n trialRoot(const LaGF2n &delta) {
    const LaGF2nField *field = delta.getField();
    const unsigned int m = delta.getDegree();
    const unsigned int octets = m / 8 + (m % 8 != 0);
    LaRbgDss31 rbg;
    rbg.init(TRIAL_SEED, sizeof TRIAL_SEED);
    LaOctMem drawn(octets);
    LaGF2n tau(field), z(field), v(field), term(field);
    const LaWord zero = 0;
    // Without octets to draw (m = 0) every trial value is zero and fails.
    const unsigned int trials = octets == 0 ? 0 : MAX_TRIALS;
    for (unsigned int trial = 0; trial < trials; ++trial) {
        LaOctet *t = drawn.getBuffer();
        rbg.fillOctets(t, octets);
        if (m % 8 != 0) t[0] &= static_cast<LaOctet>((1u << (m % 8)) - 1);
        tau.set(t, octets);
        z.set(&zero, 1);
        v.set(tau);
        for (unsigned int i = 0; i < degreeLessOne(m); ++i) {
            z *= z;
            v *= v;
            term.set(v);
            term *= delta;
            z += term;
            v += tau;
        }
        if (v != 0) return z;
    }
    LA_THROW(LaCriticalException, "Library is unable to find roots of (solvable) quadratic equation.",
             "unsigned int solve(const LaGF2n &a, const LaGF2n &b, LaGF2n &x1, LaGF2n &x2)");
}

}  // namespace

unsigned int LaGF2n::trace() const {
    LaGF2n t(*this);
    for (unsigned int i = 0; i < degreeLessOne(getDegree()); ++i) {
        t *= t;
        t += *this;
    }
    return t == 1 ? 1 : 0;
}

unsigned int solve(const LaGF2n &a, const LaGF2n &b, LaGF2n &x1, LaGF2n &x2) {
    if (a == 0) {
        LaGF2n root(b);
        squareRepeatedly(root, degreeLessOne(b.getDegree()));
        x1 = root;
        x2 = root;
        return 1;
    }
    const LaWord one = 1;
    LaGF2n delta(a.getField());
    delta.set(&one, 1);
    delta /= a;
    delta *= delta;
    delta *= b;
    if (delta.trace() == 1) return 0;
    LaGF2n z = a.getDegree() % 2 != 0 ? halfTrace(delta) : trialRoot(delta);
    LaGF2n root1 = z * a;
    LaGF2n oneElement(a.getField());
    oneElement.set(&one, 1);
    z += oneElement;
    LaGF2n root2 = z * a;
    x1 = root1;
    x2 = root2;
    return 2;
}
