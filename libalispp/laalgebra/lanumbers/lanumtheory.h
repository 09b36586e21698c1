#pragma once

#include "laalgebra/lanumbers/lan.h"

// g = h^((p - 1)/q) mod p for the smallest h >= 2 with g != 1 (FIPS 186-3,
// A.2.1); p prime and q dividing p - 1 are the caller's to ensure.
// LaDivByZeroException for q = 0; LaArgumentRangeException when no h below
// min(p - 1, 2^16) gives g != 1 (parameters for which every h gives 1).
LaN findSubgroupGenerator(const LaN &p, const LaN &q);
