#pragma once

// The standard elliptic-curve domains as process-wide objects, each built
// from its published values on first use (not when the library loads), in
// the valid state, so keys bind to them without a domain check. They are
// shared by all threads and only read: nothing may call a setter on them.
// prime192v1 and prime256v1 are the SEC 2 sets laEpSecp192r1 and
// laEpSecp256r1.

#include "laasym/lae2ndsakeydomain.h"
#include "laasym/laepdsakeydomain.h"

// ANSI X9.62
LaE2nDsaKeyDomain &laE2nC2pnb163v1();
LaE2nDsaKeyDomain &laE2nC2pnb163v2();
LaE2nDsaKeyDomain &laE2nC2pnb163v3();
LaE2nDsaKeyDomain &laE2nC2pnb176w1();
LaE2nDsaKeyDomain &laE2nC2pnb208w1();
LaE2nDsaKeyDomain &laE2nC2pnb272w1();
LaE2nDsaKeyDomain &laE2nC2pnb304w1();
LaE2nDsaKeyDomain &laE2nC2pnb368w1();
LaE2nDsaKeyDomain &laE2nC2tnb191v1();
LaE2nDsaKeyDomain &laE2nC2tnb191v2();
LaE2nDsaKeyDomain &laE2nC2tnb191v3();
LaE2nDsaKeyDomain &laE2nC2tnb239v1();
LaE2nDsaKeyDomain &laE2nC2tnb239v2();
LaE2nDsaKeyDomain &laE2nC2tnb239v3();
LaE2nDsaKeyDomain &laE2nC2pnb359v1();
LaE2nDsaKeyDomain &laE2nC2pnb431r1();
LaEpDsaKeyDomain &laEpPrime192v2();
LaEpDsaKeyDomain &laEpPrime192v3();
LaEpDsaKeyDomain &laEpPrime239v1();
LaEpDsaKeyDomain &laEpPrime239v2();
LaEpDsaKeyDomain &laEpPrime239v3();

// WAP WTLS (curve 1, 113-bit binary; curves 8 and 9, 112- and 160-bit prime)
LaE2nDsaKeyDomain &laE2nWtls1();
LaEpDsaKeyDomain &laEpWtls8();
LaEpDsaKeyDomain &laEpWtls9();

// RFC 5639
LaEpDsaKeyDomain &laEpBrainpoolP160r1();
LaEpDsaKeyDomain &laEpBrainpoolP160t1();
LaEpDsaKeyDomain &laEpBrainpoolP192r1();
LaEpDsaKeyDomain &laEpBrainpoolP192t1();
LaEpDsaKeyDomain &laEpBrainpoolP224r1();
LaEpDsaKeyDomain &laEpBrainpoolP224t1();
LaEpDsaKeyDomain &laEpBrainpoolP256r1();
LaEpDsaKeyDomain &laEpBrainpoolP256t1();
LaEpDsaKeyDomain &laEpBrainpoolP320r1();
LaEpDsaKeyDomain &laEpBrainpoolP320t1();
LaEpDsaKeyDomain &laEpBrainpoolP384r1();
LaEpDsaKeyDomain &laEpBrainpoolP384t1();
LaEpDsaKeyDomain &laEpBrainpoolP512r1();
LaEpDsaKeyDomain &laEpBrainpoolP512t1();

// FIPS 186 (objects of their own beside the SEC 2 sets with the same values)
LaE2nDsaKeyDomain &laE2nB163();
LaE2nDsaKeyDomain &laE2nB233();
LaE2nDsaKeyDomain &laE2nB283();
LaE2nDsaKeyDomain &laE2nB409();
LaE2nDsaKeyDomain &laE2nB571();
LaE2nDsaKeyDomain &laE2nK163();
LaE2nDsaKeyDomain &laE2nK233();
LaE2nDsaKeyDomain &laE2nK283();
LaE2nDsaKeyDomain &laE2nK409();
LaE2nDsaKeyDomain &laE2nK571();
LaEpDsaKeyDomain &laEpP192();
LaEpDsaKeyDomain &laEpP224();
LaEpDsaKeyDomain &laEpP256();
LaEpDsaKeyDomain &laEpP384();
LaEpDsaKeyDomain &laEpP521();

// SEC 2
LaEpDsaKeyDomain &laEpSecp112r1();
LaEpDsaKeyDomain &laEpSecp112r2();
LaEpDsaKeyDomain &laEpSecp128r1();
LaEpDsaKeyDomain &laEpSecp128r2();
LaEpDsaKeyDomain &laEpSecp160k1();
LaEpDsaKeyDomain &laEpSecp160r1();
LaEpDsaKeyDomain &laEpSecp160r2();
LaEpDsaKeyDomain &laEpSecp192k1();
LaEpDsaKeyDomain &laEpSecp192r1();
LaEpDsaKeyDomain &laEpSecp224k1();
LaEpDsaKeyDomain &laEpSecp224r1();
LaEpDsaKeyDomain &laEpSecp256k1();
LaEpDsaKeyDomain &laEpSecp256r1();
LaEpDsaKeyDomain &laEpSecp384r1();
LaEpDsaKeyDomain &laEpSecp521r1();
LaE2nDsaKeyDomain &laE2nSect113r1();
LaE2nDsaKeyDomain &laE2nSect113r2();
LaE2nDsaKeyDomain &laE2nSect131r1();
LaE2nDsaKeyDomain &laE2nSect131r2();
LaE2nDsaKeyDomain &laE2nSect163k1();
LaE2nDsaKeyDomain &laE2nSect163r1();
LaE2nDsaKeyDomain &laE2nSect163r2();
LaE2nDsaKeyDomain &laE2nSect193r1();
LaE2nDsaKeyDomain &laE2nSect193r2();
LaE2nDsaKeyDomain &laE2nSect233k1();
LaE2nDsaKeyDomain &laE2nSect233r1();
LaE2nDsaKeyDomain &laE2nSect239k1();
LaE2nDsaKeyDomain &laE2nSect283k1();
LaE2nDsaKeyDomain &laE2nSect283r1();
LaE2nDsaKeyDomain &laE2nSect409k1();
LaE2nDsaKeyDomain &laE2nSect409r1();
LaE2nDsaKeyDomain &laE2nSect571k1();
LaE2nDsaKeyDomain &laE2nSect571r1();
