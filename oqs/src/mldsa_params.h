#pragma once

#include <cstddef>
#include <cstdint>

namespace mldsa {

constexpr std::int32_t Q = 8380417;  // 2^23 - 2^13 + 1
constexpr int N = 256;               // coefficients per polynomial
constexpr int D = 13;                // low bits dropped from t
constexpr std::size_t RHO_OCTETS = 32;
constexpr std::size_t T1_POLY_OCTETS = N * 10 / 8;  // t1 coefficients of 10 bits
constexpr std::size_t TR_OCTETS = 64;
constexpr std::size_t MU_OCTETS = 64;
constexpr int MAX_K = 8;
constexpr int MAX_L = 7;

// One parameter set of FIPS 204.
struct Params {
    const char *name;
    int k, l;             // rows and columns of A
    int tau;              // nonzero coefficients of the challenge
    int eta;
    std::int32_t gamma1;  // range of z
    std::int32_t gamma2;  // low-order rounding range
    int omega;            // maximum number of hints
    int lambda;           // collision strength in bits

    constexpr std::int32_t beta() const { return tau * eta; }
    constexpr std::size_t ctildeOctets() const { return static_cast<std::size_t>(lambda / 4); }
    constexpr int zBits() const { return gamma1 == (1 << 17) ? 18 : 20; }
    constexpr std::size_t zPolyOctets() const { return static_cast<std::size_t>(N * zBits() / 8); }
    // Coefficients of w1 lie in [0, (q - 1) / (2 gamma2) - 1].
    constexpr int w1Bits() const { return gamma2 == (Q - 1) / 88 ? 6 : 4; }
    constexpr std::size_t w1PolyOctets() const { return static_cast<std::size_t>(N * w1Bits() / 8); }
    constexpr std::size_t publicKeyOctets() const { return RHO_OCTETS + static_cast<std::size_t>(k) * T1_POLY_OCTETS; }
    constexpr std::size_t signatureOctets() const {
        return ctildeOctets() + static_cast<std::size_t>(l) * zPolyOctets() + static_cast<std::size_t>(omega + k);
    }
};

inline constexpr Params ML_DSA_44{"ML-DSA-44", 4, 4, 39, 2, 1 << 17, (Q - 1) / 88, 80, 128};
inline constexpr Params ML_DSA_65{"ML-DSA-65", 6, 5, 49, 4, 1 << 19, (Q - 1) / 32, 55, 192};
inline constexpr Params ML_DSA_87{"ML-DSA-87", 8, 7, 60, 2, 1 << 19, (Q - 1) / 32, 75, 256};

static_assert(ML_DSA_44.publicKeyOctets() == 1312 && ML_DSA_44.signatureOctets() == 2420);
static_assert(ML_DSA_65.publicKeyOctets() == 1952 && ML_DSA_65.signatureOctets() == 3309);
static_assert(ML_DSA_87.publicKeyOctets() == 2592 && ML_DSA_87.signatureOctets() == 4627);
static_assert(ML_DSA_87.k == MAX_K && ML_DSA_87.l == MAX_L);

// The parameter set of that name ("ML-DSA-44", "ML-DSA-65", "ML-DSA-87"),
// or null.
const Params *findParams(const char *name);

}  // namespace mldsa
