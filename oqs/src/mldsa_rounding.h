#pragma once

#include <cstdint>

#include "mldsa_ntt.h"

namespace mldsa {

// UseHint of FIPS 204 on every coefficient, in place: w in [0, q) in, its
// high bits w1 out, each moved by one (mod (q - 1) / (2 gamma2)) towards the
// side of the low bits where hints[i] is 1. gamma2 is (q - 1) / 88 or
// (q - 1) / 32.
void useHintPoly(Poly &w, const std::uint8_t hints[N], std::int32_t gamma2);

}  // namespace mldsa
