#pragma once

// The two inversion methods behind invertWords (internal; exposed for
// tests). Same contract as invertWords.

#include "labasic/latypes.h"

// Binary extended Euclidean algorithm; n or a odd.
int invertWordsBinary(LaWord *out, const LaWord *a, const LaWord *n, LaWordLen len);
// Bernstein-Yang division steps in batches of 60 on signed 62-bit limbs (for
// n of 204 to 256 bits the steps from delta = 1/2, fewer); n odd. The
// number of steps follows from n's length alone, and no branch or memory
// access depends on a.
int invertWordsDivsteps(LaWord *out, const LaWord *a, const LaWord *n, LaWordLen len);
