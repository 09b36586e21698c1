#pragma once

#include <cstdint>

#include "mldsa_params.h"

namespace mldsa {

struct Poly {
    std::int32_t c[N];
};

constexpr std::uint32_t Q_INV = 58728449;  // q^-1 mod 2^32
static_assert(static_cast<std::uint32_t>(Q) * Q_INV == 1u);

// a * 2^-32 mod q, in (-q, q), for |a| < 2^31 q.
inline std::int32_t montgomeryReduce(std::int64_t a) {
    const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * Q_INV);
    return static_cast<std::int32_t>((a - static_cast<std::int64_t>(t) * Q) >> 32);
}

// a mod q, in (-q, q), for |a| < 2^31 - 2^22.
inline std::int32_t reduce32(std::int32_t a) {
    const std::int32_t t = (a + (1 << 22)) >> 23;
    return a - t * Q;
}

// a mod q, in [0, q), for |a| < 2^31 - 2^22.
inline std::int32_t freeze(std::int32_t a) {
    a = reduce32(a);
    return a + ((a >> 31) & Q);
}

// Forward NTT of FIPS 204 (zeta = 1753, bit-reversed order) in place:
// coefficients of magnitude below q in, below q out.
void ntt(Poly &a);

// Inverse NTT, including the factor 1/256, of a polynomial whose
// coefficients carry a factor 2^-32 as Montgomery products leave them; the
// result is free of that factor. Coefficients of magnitude below 2^29 in,
// below q out.
void invNttFromMontgomery(Poly &a);

}  // namespace mldsa
