#pragma once

// Lucas probable-prime test (internal to the primality test).

#include "laalgebra/lanumbers/lan.h"

// FIPS 186-4, C.3.3 with Selfridge's parameters: n odd, n > 12. False for
// perfect squares and whenever n shows itself composite; true for primes.
bool laLucasProbablePrime(const LaN &n);

// True when n is the square of a natural number.
bool laIsPerfectSquare(const LaN &n);
