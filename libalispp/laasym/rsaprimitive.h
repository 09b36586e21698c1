#pragma once

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lazn.h"
#include "labasic/latypes.h"

// x^e mod n for x below n (the residue arithmetic takes the CRT route when
// n carries the CRT form).
LaN laRsaPower(const LaN &x, const LaN &e, const LaModulus &n);

// Whether s^e = m modulo their modulus, true for e = 0 (a key without e is
// not checked): the private operation's result s is given out only when it
// verifies, since a fault in one CRT half would let s factor n.
bool laRsaResultVerifies(const LaZn &s, const LaN &e, const LaZn &m);

// The big-endian `octets` as a number into x when it is below n, the range
// of RFC 8017's representatives; false (x untouched) otherwise. Every RSA
// input is refused out of range rather than reduced modulo n.
bool laRsaBelowModulus(const LaOctet *octets, unsigned int length, const LaModulus &n, LaN &x);

// x as exactly `k` octets, most significant first, zero-filled (x below 2^(8k)).
void laRsaWriteFixed(const LaN &x, LaOctet *out, unsigned int k);

// RSAVP1: s^e mod n into m for the big-endian signature octets s; false
// (m untouched) when s is not below n.
bool laRsaVerifyPrimitive(const LaOctet *signature, unsigned int signatureLen, const LaN &e, const LaModulus &n,
                          LaN &m);
