#pragma once

// SEC 1 octet encodings of the points of a prime-field curve whose
// coordinates are n octets: 00 (point at infinity), 04 x y (2n + 1 octets),
// 02 or 03 x (n + 1 octets, 02 plus the lowest bit of y). Shared by the
// general and the optimised prime curves.

#include "labasic/latypes.h"
#include "laalgebra/lanumbers/lan.h"

enum class LaEpEncoding { INFINITY_POINT, UNCOMPRESSED, COMPRESSED, INVALID };

// The form announced by a non-empty encoding: first octet with bit 0x04
// uncompressed (04, and also 06, 07 or any other value with that bit), else
// with bit 0x02 compressed, else infinity for the single octet 00; anything
// else is invalid. Lengths of the first two forms are the caller's to check.
LaEpEncoding laEpEncodingOf(const LaOctet *oct, unsigned int len);

// Writes the finite affine point (x, y), both below 2^(8n), in the largest
// form that fits `len` octets: uncompressed from 2n + 1, compressed from
// n + 1. Returns the length written, or 0 (nothing written).
unsigned int laEpWriteAffine(const LaN &x, const LaN &y, unsigned int n, LaOctet *oct, unsigned int len);
