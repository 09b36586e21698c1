#pragma once

// Exponents of the CRT and factor-by-factor exponentiation (internal to the
// number layer).

#include "laalgebra/lanumbers/lan.h"

// e reduced modulo f, a multiple of the order of the units; f itself in
// place of 0, so that a residue sharing a factor with the modulus still
// gives 0 for a positive exponent. e itself for f = 0.
LaN laReducedExponent(const LaN &e, const LaN &f);
