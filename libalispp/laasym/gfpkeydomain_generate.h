#pragma once

#include "laalgebra/lanumbers/lan.h"
#include "labasic/latypes.h"

class LaGFpKeyDomain;

// Pieces shared by the FIPS 186-2 and FIPS 186-3 domain generations.
namespace lagfpgen {

// s := s + 1 modulo 2^(8 len), s big-endian.
void incrementOctets(LaOctet *s, unsigned int len);

// 2^(bits - 1) + (x mod 2^(bits - 1)).
LaN topBitForced(const LaN &x, unsigned int bits);

// Sets p (prime modulus) and the group, p - 1, q, (p - 1) / q and the
// smallest generator h^((p - 1) / q) of the subgroup of order q.
void installDomain(LaGFpKeyDomain &d, const LaN &p, const LaN &q);

}  // namespace lagfpgen
