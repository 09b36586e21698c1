#pragma once

#include "labasic/latypes.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "larbg/larbg.h"

// The DSA signature octets shared by DSA and EC-DSA: DER INTEGER r followed
// by DER INTEGER s, without an enclosing SEQUENCE header.

// Octets of the encoding of (r, s).
unsigned int laDsaSigOctets(const LaN &r, const LaN &s);
// Writes (r, s); returns its length (the caller checked the room).
unsigned int laDsaSigWrite(const LaN &r, const LaN &s, LaOctet *out);
// Finds the contents of r and s within the `len` octets at `sig`. False
// (nothing read beyond `len`) unless both are DER INTEGERs with minimal
// length fields and minimal non-negative contents that fill the input.
bool laDsaSigParse(const LaOctet *sig, unsigned int len, const LaOctet *&r, unsigned int &rLen, const LaOctet *&s,
                   unsigned int &sLen);
// Nonce: 2 * keyOctets octets of `rbg` read big-endian, reduced modulo
// `order`, drawn again while 0.
LaN laDsaDrawNonce(LaRbg &rbg, const LaModulus &order, unsigned int keyOctets);
// The digest read big-endian and cut to its leftmost `bits` bits when longer.
LaN laDsaDigestValue(const LaOctet *digest, unsigned int digestLen, unsigned int bits);
