#pragma once

// OpenSSL's binary-polynomial arithmetic (BN_GF2m_*) as an oracle for the
// binary-field tests. A polynomial over GF(2) is a Bn whose bit i is the
// coefficient of x^i; field elements are reduced modulo f. Failing OpenSSL
// calls throw std::runtime_error.
//
// OpenSSL takes fields of degree up to 661 (OPENSSL_ECC_MAX_FIELD_BITS) and
// reduces with BN_GF2m_mod only by polynomials of up to five terms. Beyond
// that the oracle multiplies and reduces by plain schoolbook product and long
// division on 64-bit words.

#include <optional>
#include <vector>

#include "testsupport/bn_oracle.h"
#include "testsupport/random_data.h"

namespace orvalis::test {

// Highest field degree OpenSSL's BN_GF2m functions accept.
constexpr int kOpensslMaxFieldDegree = 661;

// The polynomial with a 1 at each of `exponents` (BN_GF2m_arr2poly).
Bn gf2mPoly(const std::vector<int> &exponents);
// Its exponents, highest first.
std::vector<int> gf2mExponents(const Bn &f);

Bn gf2mAdd(const Bn &a, const Bn &b);
// The plain (unreduced) product.
Bn gf2mProduct(const Bn &a, const Bn &b);
// a mod f for any non-zero f.
Bn gf2mMod(const Bn &a, const Bn &f);
Bn gf2mMul(const Bn &a, const Bn &b, const Bn &f);
Bn gf2mSqr(const Bn &a, const Bn &f);
// Greatest common divisor of two polynomials.
Bn gf2mGcd(const Bn &a, const Bn &b);
// a + a^2 + a^4 + ... + a^(2^(m-1)) modulo an irreducible f of degree m: 0 or 1.
int gf2mTrace(const Bn &a, const Bn &f);

// a^-1 and a / b modulo f; none when there is no inverse (OpenSSL where it
// takes f, else the extended Euclidean algorithm).
std::optional<Bn> gf2mInv(const Bn &a, const Bn &f);
std::optional<Bn> gf2mDiv(const Bn &a, const Bn &b, const Bn &f);
// OpenSSL only (f irreducible, degree up to 661):
Bn gf2mSqrt(const Bn &a, const Bn &f);
// A root z of z^2 + z = a, or none.
std::optional<Bn> gf2mSolveQuad(const Bn &a, const Bn &f);

// Rabin's test.
bool gf2mIsIrreducible(const Bn &f);
// A uniformly random polynomial of degree below m.
Bn gf2mRandomElement(TestRandom &rng, int m);
// A random dense irreducible polynomial of degree m (m >= 2).
Bn gf2mRandomIrreducible(TestRandom &rng, int m);

}  // namespace orvalis::test
