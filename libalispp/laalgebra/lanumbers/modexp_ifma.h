#pragma once

// Two modular exponentiations side by side in radix 2^52 with the AVX-512
// integer fused multiply-add instructions (internal to the number layer;
// exposed for tests). Montgomery products of numbers of 4N limbs of 52 bits
// (R = 2^(208N)) for moduli below R/4, both halves of a pair in one loop so
// that their latencies overlap, on 256-bit registers or 512-bit ones; fixed
// windows over a table read in full at every step, so that neither branch
// nor memory access depends on the exponents' digits.

#include "laalgebra/lanumbers/lan.h"

// True where the processor has AVX-512 F, VL and IFMA.
bool laIfmaAvailable();

// Whether laExpPairIfma takes moduli of these bit lengths (both needing the
// same limb count, from 831 to 2078 bits).
bool laExpPairIfmaServes(unsigned int bits0, unsigned int bits1);

// Whether the halves of an RSA private operation with moduli of these bit
// lengths go through laExpPairIfma in this process: served, and the routine
// table's choice on this processor.
bool laExpPairIfmaChosen(unsigned int bits0, unsigned int bits1);

// The registers the products run on: 256 bits (four limbs) or 512 (eight).
enum class LaIfmaWidth { bits256, bits512 };

// The width the routine table chooses on this processor.
LaIfmaWidth laExpPairIfmaWidth();

// out[i] = x[i]^e[i] mod m[i] for i = 0, 1; each m[i] odd and x[i] below
// m[i]. False (out untouched) without the instructions or when the sizes are
// not served.
bool laExpPairIfma(LaN *out, const LaN *x, const LaN *e, const LaN *m);

// The same on registers of `width`.
bool laExpPairIfma(LaN *out, const LaN *x, const LaN *e, const LaN *m, LaIfmaWidth width);
