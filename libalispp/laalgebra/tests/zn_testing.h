#pragma once

// Helpers shared by the modulus, residue and primality tests: primes of a
// given shape from the reproducible test random source, and the option
// values with the reduction kind each one gives an odd modulus.

#include <string>
#include <vector>

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lazn.h"
#include "larbg/larbg.h"
#include "lan_testing.h"

namespace orvalis::test {

// A prime of exactly `bits` bits (bits >= 3) with p mod `modulus` = `residue`.
inline Bn randomPrime(TestRandom &rng, int bits, unsigned int modulus = 2, unsigned int residue = 1) {
    for (;;) {
        Bn p = Bn::randomBits(rng, bits, true);
        const unsigned int r = static_cast<unsigned int>((p % Bn(modulus)).lowWord());
        p = p + Bn((residue + modulus - r) % modulus);
        if (p.bitLength() == bits && isPrime(p)) return p;
    }
}

// An odd number of exactly `bits` bits.
inline Bn randomOdd(TestRandom &rng, int bits) {
    const Bn x = operand(rng, bits);  // all ones is odd, so x + 1 keeps the length
    return x.isOdd() ? x : x + Bn(1);
}

inline LaZn residue(const Bn &x, const LaModulus &m) { return LaZn(toLaN(x), &m); }
inline Bn value(const LaZn &x) { return toBn(x.asLaN()); }

// A generator drawing from the reproducible test random source.
class TestRbg : public LaRbg {
public:
    explicit TestRbg(TestRandom &rng) : rng_(rng) {}
    void init(const LaOctet *, unsigned int) override {}
    void reinit(const LaOctet *, unsigned int) override {}
    void uninit() override {}
    void fillOctets(LaOctet *dst, unsigned int dstLen) override {
        const Bytes b = rng_.bytes(dstLen);
        for (unsigned int i = 0; i < dstLen; ++i) dst[i] = b[i];
    }
    unsigned int getMinSeedOctets() const override { return 0; }
    unsigned int getMaxSeedOctets() const override { return 0; }
    unsigned int getStepSeedOctets() const override { return 0; }
    const char *getName() const override { return "test"; }

private:
    TestRandom &rng_;
};

// Option values of the suite and the representation each one gives an odd
// modulus that is no special prime.
struct Representation {
    int option;
    int kind;
    const char *name;
};
inline const std::vector<Representation> &representations() {
    static const std::vector<Representation> all = {
        {0, LA_REDUCTION_CLASSICAL, "classical"},
        {8, LA_REDUCTION_MONTGOMERY, "Montgomery"},
        {9, LA_REDUCTION_MONTGOMERY, "Montgomery, prime mark"},
        {16, LA_REDUCTION_MONTGOMERY_EXT, "Montgomery with extra word"},
    };
    return all;
}

// Word lengths of the fixed kernels, their neighbours and generic lengths.
inline const std::vector<int> &wordLengths() {
    static const std::vector<int> lengths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 24, 32, 33, 48, 64};
    return lengths;
}

// Moduli of every representation: odd moduli of many lengths under each
// option value, even moduli (classical under option 8), and the special primes.
struct ModulusCase {
    Bn n;
    int option;
    std::string name;
};

// The special primes in the order of recognition (their bit lengths are
// the sizes a modulus reports).
inline std::vector<Bn> specialPrimes() {
    const auto two = [](int e) { return Bn::powerOfTwo(e); };
    return {two(160) - two(31) - Bn(1),
            two(192) - two(64) - Bn(1),
            two(224) - two(96) + Bn(1),
            two(256) - two(224) + two(192) + two(96) - Bn(1),
            two(384) - two(128) - two(96) + two(32) - Bn(1),
            two(521) - Bn(1),
            two(544) - two(32) + Bn(1),
            two(1088) - two(416) + two(256) + Bn(1)};
}

inline std::vector<ModulusCase> moduli(TestRandom &rng) {
    std::vector<ModulusCase> out;
    for (int words : wordLengths()) {
        for (const Representation &r : representations()) {
            const int bits = 64 * words - static_cast<int>(rng.uniform(0, 40));
            out.push_back({randomOdd(rng, bits), r.option, std::to_string(bits) + " bits, " + r.name});
        }
        Bn even = operand(rng, 64 * words);
        if (even.isOdd()) even = even - Bn(1);
        if (!even.isZero()) out.push_back({even, 8, std::to_string(64 * words) + " bits, even"});
    }
    for (const Bn &p : specialPrimes())
        out.push_back({p, 41, "special prime of " + std::to_string(p.bitLength()) + " bits"});
    return out;
}

}  // namespace orvalis::test
