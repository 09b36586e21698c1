#pragma once

#include <cstddef>
#include <cstdint>

#include "mldsa_ntt.h"

namespace mldsa {

// Entry (r, s) of the matrix A of ExpandA, in the NTT domain: RejNTTPoly on
// rho || s || r (SHAKE128). Coefficients in [0, q).
void expandAEntry(Poly &a, const std::uint8_t rho[RHO_OCTETS], int r, int s);

// SampleInBall (SHAKE256 of the whole commitment hash): tau coefficients
// +1 or -1, the others 0.
void sampleInBall(Poly &c, const std::uint8_t *ctilde, std::size_t ctildeOctets, int tau);

}  // namespace mldsa
