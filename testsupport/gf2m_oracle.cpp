#include "testsupport/gf2m_oracle.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/bn.h>

namespace orvalis::test {

namespace {

void check(int ok, const char *what) {
    if (ok != 1) throw std::runtime_error(std::string("OpenSSL ") + what + " failed");
}

struct CtxDeleter {
    void operator()(BN_CTX *ctx) const { BN_CTX_free(ctx); }
};

BN_CTX *ctx() {
    thread_local std::unique_ptr<BN_CTX, CtxDeleter> c(BN_CTX_new());
    if (!c) throw std::runtime_error("OpenSSL BN_CTX_new failed");
    return c.get();
}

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
    arr.push_back(-1);
    Bn r;
    check(BN_GF2m_arr2poly(arr.data(), r.get()), "BN_GF2m_arr2poly");
    return r;
}

std::vector<int> gf2mExponents(const Bn &f) {
    std::vector<int> arr(static_cast<std::size_t>(f.bitLength()) + 1);
    const int n = BN_GF2m_poly2arr(f.get(), arr.data(), static_cast<int>(arr.size()));
    arr.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));  // drop the -1 terminator
    return arr;
}

Bn gf2mAdd(const Bn &a, const Bn &b) {
    Bn r;
    check(BN_GF2m_add(r.get(), a.get(), b.get()), "BN_GF2m_add");
    return r;
}

Bn gf2mMod(const Bn &a, const Bn &f) {
    Bn r;
    check(BN_GF2m_mod(r.get(), a.get(), f.get()), "BN_GF2m_mod");
    return r;
}

Bn gf2mMul(const Bn &a, const Bn &b, const Bn &f) {
    Bn r;
    check(BN_GF2m_mod_mul(r.get(), a.get(), b.get(), f.get(), ctx()), "BN_GF2m_mod_mul");
    return r;
}

Bn gf2mSqr(const Bn &a, const Bn &f) {
    Bn r;
    check(BN_GF2m_mod_sqr(r.get(), a.get(), f.get(), ctx()), "BN_GF2m_mod_sqr");
    return r;
}

std::optional<Bn> gf2mInv(const Bn &a, const Bn &f) {
    if (gf2mGcd(a, f) != Bn(1)) return std::nullopt;
    Bn r;
    check(BN_GF2m_mod_inv(r.get(), a.get(), f.get(), ctx()), "BN_GF2m_mod_inv");
    return r;
}

std::optional<Bn> gf2mDiv(const Bn &a, const Bn &b, const Bn &f) {
    if (gf2mGcd(b, f) != Bn(1)) return std::nullopt;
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
    if (BN_GF2m_mod_solve_quad(r.get(), a.get(), f.get(), ctx()) != 1) return std::nullopt;
    return r;
}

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
    for (int i = 1; i < f.bitLength() - 1; ++i) {
        t = gf2mSqr(t, f);
        sum = gf2mAdd(sum, t);
    }
    if (sum != Bn(0) && sum != Bn(1)) throw std::runtime_error("trace is not in GF(2): f is not irreducible");
    return sum.isZero() ? 0 : 1;
}

bool gf2mIsIrreducible(const Bn &f) {
    const int m = f.bitLength() - 1;
    if (m < 1) return false;
    const Bn x = gf2mMod(Bn(2), f);
    std::vector<int> primes = primeFactors(m);
    // power = x^(2^i) mod f for i = 1 .. m.
    Bn power = x;
    for (int i = 1; i <= m; ++i) {
        power = gf2mSqr(power, f);
        for (int q : primes)
            if (i == m / q && gf2mGcd(gf2mAdd(power, x), f) != Bn(1)) return false;
    }
    return power == x;
}

Bn gf2mRandomElement(TestRandom &rng, int m) {
    if (m <= 0) return Bn(0);
    return Bn::randomBits(rng, m, false);
}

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
