#pragma once

#include <cstdint>

#include "mldsa_ntt.h"

namespace mldsa {

// One polynomial of t1 from its 320 octets of the public key (pkDecode):
// ten bits per coefficient, in [0, 2^10).
void unpackT1(Poly &t1, const std::uint8_t in[T1_POLY_OCTETS]);

// One polynomial of z from its p.zPolyOctets() octets of the signature
// (BitUnpack with a = gamma1 - 1, b = gamma1): coefficients in
// [-gamma1 + 1, gamma1].
void unpackZ(Poly &z, const std::uint8_t *in, const Params &p);

// HintBitUnpack of FIPS 204 on the last omega + k octets of a signature:
// h[i][j] is 1 where polynomial i has a hint at coefficient j, else 0.
// False (h undefined) for a malformed encoding: a count that decreases or
// exceeds omega, positions of a polynomial not strictly increasing, or a
// nonzero unused position octet.
bool hintBitUnpack(std::uint8_t h[][N], const std::uint8_t *y, const Params &p);

// w1Encode of one polynomial: p.w1Bits() bits per coefficient, into
// p.w1PolyOctets() octets.
void packW1(std::uint8_t *out, const Poly &w1, const Params &p);

}  // namespace mldsa
