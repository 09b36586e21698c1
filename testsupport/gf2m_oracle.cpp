/*
 * Does arithmetic on polynomials over GF(2) to give expected values for tests. OpenSSL does the
 * work while the degree of f lies within its limit; above that, products and remainders are
 * computed on 64-bit words by addShifted and divMod. Inversion and division turn to those words
 * sooner, as soon as f has more than five terms. Square roots and quadratic equations go to
 * OpenSSL for every f.
 */
#include "testsupport/gf2m_oracle.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <openssl/bn.h>

namespace orvalis::test {

namespace {

void check(int ok, const char *what) {
    // The OpenSSL functions passed through here return 1 on success, so any other value becomes an
    // exception naming the call.
    if (ok != 1) throw std::runtime_error(std::string("OpenSSL ") + what + " failed");
}

struct CtxDeleter {
    void operator()(BN_CTX *ctx) const { BN_CTX_free(ctx); }
};

// Each thread gets one scratch context, made at its first call and freed when the thread ends;
// callers borrow the pointer and must not free it.
BN_CTX *ctx() {
    thread_local std::unique_ptr<BN_CTX, CtxDeleter> c(BN_CTX_new());
    if (!c) throw std::runtime_error("OpenSSL BN_CTX_new failed");
    return c.get();
}

bool opensslTakes(const Bn &f) { return f.bitLength() - 1 <= kOpensslMaxFieldDegree; }

// Polynomials as 64-bit words, least significant first.
using Words = std::vector<std::uint64_t>;

Words toWords(const Bn &a) {
    const Bytes be = a.bytes();
    // One word more than the bytes need, so even zero, which may have no bytes, yields a word to
    // index. Nine bytes give (9 + 7) / 8 + 1 = 3 words.
    Words w((be.size() + 7) / 8 + 1);
    for (std::size_t k = 0; k < be.size(); ++k) w[k / 8] |= std::uint64_t{be[be.size() - 1 - k]} << (8 * (k % 8));
    return w;
}

Bn fromWords(const Words &w) {
    Bytes be(w.size() * 8);
    for (std::size_t k = 0; k < be.size(); ++k)
        be[be.size() - 1 - k] = static_cast<std::uint8_t>(w[k / 8] >> (8 * (k % 8)));
    return Bn(be);
}

bool bit(const Words &w, std::size_t i) { return (w[i / 64] >> (i % 64)) & 1; }

// a ^= b * x^shift.
void addShifted(Words &a, const Words &b, std::size_t shift) {
    // A shift of 70 moves b up by q = 1 whole word and s = 6 bits.
    const std::size_t q = shift / 64, s = shift % 64;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] == 0) continue;
        a.at(i + q) ^= b[i] << s;
        // The bits pushed out of a word go into the next one. With s == 0 there are none, and a
        // shift by 64 would be undefined.
        if (s != 0) a.at(i + q + 1) ^= b[i] >> (64 - s);
    }
}

int degree(const Bn &a) { return a.bitLength() - 1; }

// BN_GF2m_mod, which the inversion uses, takes at most five terms.
bool opensslInverts(const Bn &f) { return opensslTakes(f) && gf2mExponents(f).size() <= 5; }

// Long division: (q, r) with a = q * b + r and deg r < deg b.
std::pair<Bn, Bn> divMod(const Bn &a, const Bn &b) {
    if (b.isZero()) throw std::domain_error("division by the zero polynomial");
    const int m = degree(b);
    Words r = toWords(a);
    const Words bw = toWords(b);
    // Room for the shifted divisor, whose upper part addShifted may write one word above the
    // dividend's top.
    r.resize(r.size() + bw.size());
    Words q(r.size());
    // Each step cancels bit i, because the top bit of b lands on it. For a = 1001 and b = 11
    // (binary), the shifts 2, 1 and 0 are all used, giving q = 111 and r = 0.
    for (int i = degree(a); i >= m; --i) {
        if (!bit(r, static_cast<std::size_t>(i))) continue;
        addShifted(r, bw, static_cast<std::size_t>(i - m));
        q[static_cast<std::size_t>(i - m) / 64] |= std::uint64_t{1} << ((i - m) % 64);
    }
    return {fromWords(q), fromWords(r)};
}

// Distinct primes in rising order: 12 gives 2 and 3, the 3 being what is left once p * p exceeds
// n; 1 gives none.
std::vector<int> primeFactors(int n) {
    std::vector<int> primes;
    for (int p = 2; p * p <= n; ++p) {
        if (n % p != 0) continue;
        primes.push_back(p);
        while (n % p == 0) n /= p;
    }
    if (n > 1) primes.push_back(n);
    return primes;
}

}  // namespace

Bn gf2mPoly(const std::vector<int> &exponents) {
    std::vector<int> arr(exponents);
    // BN_GF2m_arr2poly reads exponents up to a terminating -1.
    arr.push_back(-1);
    Bn r;
    check(BN_GF2m_arr2poly(arr.data(), r.get()), "BN_GF2m_arr2poly");
    return r;
}

std::vector<int> gf2mExponents(const Bn &f) {
    std::vector<int> exponents;
    for (int i = f.bitLength() - 1; i >= 0; --i)
        if (BN_is_bit_set(f.get(), i)) exponents.push_back(i);
    return exponents;
}

Bn gf2mAdd(const Bn &a, const Bn &b) {
    Bn r;
    check(BN_GF2m_add(r.get(), a.get(), b.get()), "BN_GF2m_add");
    return r;
}

Bn gf2mProduct(const Bn &a, const Bn &b) {
    const Words x = toWords(a), y = toWords(b);
    Words r(x.size() + y.size() + 1);
    for (std::size_t i = 0; i < x.size() * 64; ++i)
        if (bit(x, i)) addShifted(r, y, i);
    return fromWords(r);
}

Bn gf2mMod(const Bn &a, const Bn &f) { return divMod(a, f).second; }

Bn gf2mMul(const Bn &a, const Bn &b, const Bn &f) {
    if (!opensslTakes(f)) return gf2mMod(gf2mProduct(a, b), f);
    Bn r;
    check(BN_GF2m_mod_mul(r.get(), a.get(), b.get(), f.get(), ctx()), "BN_GF2m_mod_mul");
    return r;
}

Bn gf2mSqr(const Bn &a, const Bn &f) {
    if (!opensslTakes(f)) return gf2mMod(gf2mProduct(a, a), f);
    Bn r;
    check(BN_GF2m_mod_sqr(r.get(), a.get(), f.get(), ctx()), "BN_GF2m_mod_sqr");
    return r;
}

// Euclid's algorithm. Non-zero polynomials over GF(2) have leading coefficient 1, so coprime
// inputs give exactly 1, which gf2mInv and gf2mDiv compare with.
Bn gf2mGcd(const Bn &a, const Bn &b) {
    Bn x = a, y = b;
    while (!y.isZero()) {
        Bn r = gf2mMod(x, y);
        x = y;
        y = r;
    }
    return x;
}

int gf2mTrace(const Bn &a, const Bn &f) {
    Bn t = gf2mMod(a, f);
    Bn sum = t;
    // For f = x^2 + x + 1 and a = x, one squaring gives x + 1, and the sum x + (x + 1) is 1.
    for (int i = 1; i < degree(f); ++i) {
        t = gf2mSqr(t, f);
        sum = gf2mAdd(sum, t);
    }
    if (sum != Bn(0) && sum != Bn(1)) throw std::runtime_error("trace is not in GF(2): f is not irreducible");
    return sum.isZero() ? 0 : 1;
}

std::optional<Bn> gf2mInv(const Bn &a, const Bn &f) {
    // Settled first, so that a missing inverse is an empty result and not an OpenSSL error, and so
    // that the loop below does reach remainder 1.
    if (gf2mGcd(a, f) != Bn(1)) return std::nullopt;
    if (opensslInverts(f)) {
        Bn r;
        check(BN_GF2m_mod_inv(r.get(), a.get(), f.get(), ctx()), "BN_GF2m_mod_inv");
        return r;
    }
    // Extended Euclid with s_i * a = r_i mod f.
    Bn r0 = f, r1 = gf2mMod(a, f), s0(0), s1(1);
    while (r1 != Bn(1)) {
        const auto [q, r] = divMod(r0, r1);
        // Addition is also subtraction here. For f = x^2 + x + 1 and a = x, the first quotient x +
        // 1 becomes s1 with remainder 1, and x(x + 1) = 1 mod f.
        Bn s = gf2mAdd(s0, gf2mProduct(q, s1));
        r0 = r1;
        r1 = r;
        s0 = s1;
        s1 = s;
    }
    return gf2mMod(s1, f);
}

std::optional<Bn> gf2mDiv(const Bn &a, const Bn &b, const Bn &f) {
    if (gf2mGcd(b, f) != Bn(1)) return std::nullopt;
    if (!opensslInverts(f)) return gf2mMul(a, *gf2mInv(b, f), f);
    Bn r;
    check(BN_GF2m_mod_div(r.get(), a.get(), b.get(), f.get(), ctx()), "BN_GF2m_mod_div");
    return r;
}

Bn gf2mSqrt(const Bn &a, const Bn &f) {
    Bn r;
    check(BN_GF2m_mod_sqrt(r.get(), a.get(), f.get(), ctx()), "BN_GF2m_mod_sqrt");
    return r;
}

std::optional<Bn> gf2mSolveQuad(const Bn &a, const Bn &f) {
    Bn r;
    // OpenSSL reports an equation without a root as a failure, so this result is not passed to
    // check().
    if (BN_GF2m_mod_solve_quad(r.get(), a.get(), f.get(), ctx()) != 1) return std::nullopt;
    return r;
}

bool gf2mIsIrreducible(const Bn &f) {
    const int m = degree(f);
    if (m < 1) return false;
    std::vector<int> checkpoints;  // m / q for the primes q dividing m
    for (int q : primeFactors(m)) checkpoints.push_back(m / q);
    // Reduced because for f of degree 1 x itself is a constant mod f, and the final comparison
    // needs the reduced form.
    const Bn x = gf2mMod(Bn(2), f);
    Bn power = x;  // x^(2^i) mod f
    // f of degree m is irreducible when x^(2^m) = x mod f and, for each prime q dividing m,
    // x^(2^(m/q)) + x is coprime to f. For m = 6 the coprimality checks fall at i = 3 and i = 2.
    for (int i = 1; i <= m; ++i) {
        power = gf2mSqr(power, f);
        for (int c : checkpoints)
            if (i == c && gf2mGcd(gf2mAdd(power, x), f) != Bn(1)) return false;
    }
    return power == x;
}

Bn gf2mRandomElement(TestRandom &rng, int m) {
    if (m <= 0) return Bn(0);
    return Bn::randomBits(rng, m, false);
}

// Draws candidates until one passes. Degree 1 would never end: x + 1 is the sole candidate with a
// constant term, and its two terms get it discarded.
Bn gf2mRandomIrreducible(TestRandom &rng, int m) {
    for (;;) {
        // x^m + (random middle) + 1 with an odd number of terms, else x + 1 divides it.
        Bn f = gf2mAdd(Bn::powerOfTwo(m), gf2mRandomElement(rng, m));
        if (!f.isOdd()) f = gf2mAdd(f, Bn(1));
        if (gf2mExponents(f).size() % 2 == 0) continue;
        if (gf2mIsIrreducible(f)) return f;
    }
}

}  // namespace orvalis::test
