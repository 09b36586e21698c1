#pragma once

// OpenSSL BIGNUM as an independent oracle for the number tests. Every
// function throws std::runtime_error when an OpenSSL call fails; arithmetic
// that has no result (division by zero, no inverse, no square root) throws
// std::domain_error.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <openssl/bn.h>

#include "testsupport/hex.h"
#include "testsupport/random_data.h"

namespace orvalis::test {

// A non-negative big number owning its BIGNUM.
class Bn {
public:
    Bn();                                    // zero
    explicit Bn(std::uint64_t value);
    explicit Bn(const Bytes &bigEndian);     // empty is zero
    Bn(const Bn &other);
    Bn(Bn &&other) noexcept;
    Bn &operator=(Bn other) noexcept;
    ~Bn();

    static Bn fromHex(std::string_view hex);      // digits only, no prefix
    static Bn fromDecimal(std::string_view text);
    // Uniform below 2^bits; with `exactBits` the top bit is set so the bit
    // length is exactly `bits` (bits >= 1).
    static Bn randomBits(TestRandom &rng, int bits, bool exactBits = true);
    // Uniform in [0, bound), bound > 0.
    static Bn randomBelow(TestRandom &rng, const Bn &bound);
    // 2^bits.
    static Bn powerOfTwo(int bits);

    Bytes bytes() const;                   // minimal big-endian, zero is empty
    Bytes bytes(std::size_t width) const;  // left-padded to `width` octets (must fit)
    std::string hex() const;               // lower case, "0" for zero
    std::string decimal() const;
    int bitLength() const;                 // 0 for zero
    bool isZero() const;
    bool isOdd() const;
    std::uint64_t lowWord() const;         // value mod 2^64

    const BIGNUM *get() const { return bn_; }
    BIGNUM *get() { return bn_; }

    friend bool operator==(const Bn &a, const Bn &b);
    friend std::strong_ordering operator<=>(const Bn &a, const Bn &b);

private:
    BIGNUM *bn_;
};

Bn operator+(const Bn &a, const Bn &b);
Bn operator-(const Bn &a, const Bn &b);  // a >= b, else std::domain_error
Bn operator*(const Bn &a, const Bn &b);
Bn operator/(const Bn &a, const Bn &b);  // floor
Bn operator%(const Bn &a, const Bn &b);
Bn operator<<(const Bn &a, int bits);
Bn operator>>(const Bn &a, int bits);

Bn sqr(const Bn &a);
Bn power(const Bn &a, std::uint32_t e);
Bn gcd(const Bn &a, const Bn &b);
// Kronecker symbol (a | n), the Jacobi symbol for odd n.
int kronecker(const Bn &a, const Bn &n);
Bn modInverse(const Bn &a, const Bn &n);
Bn modExp(const Bn &a, const Bn &e, const Bn &n);
Bn modMul(const Bn &a, const Bn &b, const Bn &n);
// A square root of a modulo the prime p.
Bn modSqrt(const Bn &a, const Bn &p);
bool isPrime(const Bn &a);

// Debug printing for gtest.
void PrintTo(const Bn &a, std::ostream *os);

}  // namespace orvalis::test
