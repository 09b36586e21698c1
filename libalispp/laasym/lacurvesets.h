#pragma once

// The standard elliptic-curve domains as process-wide objects, built from
// their published values before main in the valid state, so keys bind to
// them without a domain check. They are shared by all threads and only read:
// nothing may call a setter on them. prime192v1 and prime256v1 are the SEC 2
// sets laEpSecp192r1 and laEpSecp256r1.

#include "laasym/lae2ndsakeydomain.h"
#include "laasym/laepdsakeydomain.h"

// ANSI X9.62
extern LaE2nDsaKeyDomain laE2nC2pnb163v1;
extern LaE2nDsaKeyDomain laE2nC2pnb163v2;
extern LaE2nDsaKeyDomain laE2nC2pnb163v3;
extern LaE2nDsaKeyDomain laE2nC2pnb176w1;
extern LaE2nDsaKeyDomain laE2nC2pnb208w1;
extern LaE2nDsaKeyDomain laE2nC2pnb272w1;
extern LaE2nDsaKeyDomain laE2nC2pnb304w1;
extern LaE2nDsaKeyDomain laE2nC2pnb368w1;
extern LaE2nDsaKeyDomain laE2nC2tnb191v1;
extern LaE2nDsaKeyDomain laE2nC2tnb191v2;
extern LaE2nDsaKeyDomain laE2nC2tnb191v3;
extern LaE2nDsaKeyDomain laE2nC2tnb239v1;
extern LaE2nDsaKeyDomain laE2nC2tnb239v2;
extern LaE2nDsaKeyDomain laE2nC2tnb239v3;
extern LaE2nDsaKeyDomain laE2nC2pnb359v1;
extern LaE2nDsaKeyDomain laE2nC2pnb431r1;
extern LaEpDsaKeyDomain laEpPrime192v2;
extern LaEpDsaKeyDomain laEpPrime192v3;
extern LaEpDsaKeyDomain laEpPrime239v1;
extern LaEpDsaKeyDomain laEpPrime239v2;
extern LaEpDsaKeyDomain laEpPrime239v3;

// WAP WTLS (curve 1, 113-bit binary; curves 8 and 9, 112- and 160-bit prime)
extern LaE2nDsaKeyDomain laE2nWtls1;
extern LaEpDsaKeyDomain laEpWtls8;
extern LaEpDsaKeyDomain laEpWtls9;

// RFC 5639
extern LaEpDsaKeyDomain laEpBrainpoolP160r1;
extern LaEpDsaKeyDomain laEpBrainpoolP160t1;
extern LaEpDsaKeyDomain laEpBrainpoolP192r1;
extern LaEpDsaKeyDomain laEpBrainpoolP192t1;
extern LaEpDsaKeyDomain laEpBrainpoolP224r1;
extern LaEpDsaKeyDomain laEpBrainpoolP224t1;
extern LaEpDsaKeyDomain laEpBrainpoolP256r1;
extern LaEpDsaKeyDomain laEpBrainpoolP256t1;
extern LaEpDsaKeyDomain laEpBrainpoolP320r1;
extern LaEpDsaKeyDomain laEpBrainpoolP320t1;
extern LaEpDsaKeyDomain laEpBrainpoolP384r1;
extern LaEpDsaKeyDomain laEpBrainpoolP384t1;
extern LaEpDsaKeyDomain laEpBrainpoolP512r1;
extern LaEpDsaKeyDomain laEpBrainpoolP512t1;

// FIPS 186 (objects of their own beside the SEC 2 sets with the same values)
extern LaE2nDsaKeyDomain laE2nB163;
extern LaE2nDsaKeyDomain laE2nB233;
extern LaE2nDsaKeyDomain laE2nB283;
extern LaE2nDsaKeyDomain laE2nB409;
extern LaE2nDsaKeyDomain laE2nB571;
extern LaE2nDsaKeyDomain laE2nK163;
extern LaE2nDsaKeyDomain laE2nK233;
extern LaE2nDsaKeyDomain laE2nK283;
extern LaE2nDsaKeyDomain laE2nK409;
extern LaE2nDsaKeyDomain laE2nK571;
extern LaEpDsaKeyDomain laEpP192;
extern LaEpDsaKeyDomain laEpP224;
extern LaEpDsaKeyDomain laEpP256;
extern LaEpDsaKeyDomain laEpP384;
extern LaEpDsaKeyDomain laEpP521;

// SEC 2
extern LaEpDsaKeyDomain laEpSecp112r1;
extern LaEpDsaKeyDomain laEpSecp112r2;
extern LaEpDsaKeyDomain laEpSecp128r1;
extern LaEpDsaKeyDomain laEpSecp128r2;
extern LaEpDsaKeyDomain laEpSecp160k1;
extern LaEpDsaKeyDomain laEpSecp160r1;
extern LaEpDsaKeyDomain laEpSecp160r2;
extern LaEpDsaKeyDomain laEpSecp192k1;
extern LaEpDsaKeyDomain laEpSecp192r1;
extern LaEpDsaKeyDomain laEpSecp224k1;
extern LaEpDsaKeyDomain laEpSecp224r1;
extern LaEpDsaKeyDomain laEpSecp256k1;
extern LaEpDsaKeyDomain laEpSecp256r1;
extern LaEpDsaKeyDomain laEpSecp384r1;
extern LaEpDsaKeyDomain laEpSecp521r1;
extern LaE2nDsaKeyDomain laE2nSect113r1;
extern LaE2nDsaKeyDomain laE2nSect113r2;
extern LaE2nDsaKeyDomain laE2nSect131r1;
extern LaE2nDsaKeyDomain laE2nSect131r2;
extern LaE2nDsaKeyDomain laE2nSect163k1;
extern LaE2nDsaKeyDomain laE2nSect163r1;
extern LaE2nDsaKeyDomain laE2nSect163r2;
extern LaE2nDsaKeyDomain laE2nSect193r1;
extern LaE2nDsaKeyDomain laE2nSect193r2;
extern LaE2nDsaKeyDomain laE2nSect233k1;
extern LaE2nDsaKeyDomain laE2nSect233r1;
extern LaE2nDsaKeyDomain laE2nSect239k1;
extern LaE2nDsaKeyDomain laE2nSect283k1;
extern LaE2nDsaKeyDomain laE2nSect283r1;
extern LaE2nDsaKeyDomain laE2nSect409k1;
extern LaE2nDsaKeyDomain laE2nSect409r1;
extern LaE2nDsaKeyDomain laE2nSect571k1;
extern LaE2nDsaKeyDomain laE2nSect571r1;
