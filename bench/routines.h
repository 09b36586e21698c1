#pragma once

// The routine families the library chose in this process (after any
// ORVALIS_CPU_TIER cap), for the benchmark labels.

#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/fixedprime_p256.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/modexp_ifma.h"
#include "laalgebra/lanumbers/wordsmul.h"
#include "lahash/ghash128_kernels.h"
#include "lahash/keccak_routines.h"
#include "lahash/sha512_compress.h"
#include "lahash/sha_dispatch.h"
#include "lasym/aes_kernels.h"

namespace benchroutines {

// Montgomery rows of the generic moduli (RSA verify, ModExp).
inline const char *montgomery() { return lakernels::adxRows() ? "mont-adx" : "mont-portable"; }
// The two CRT halves: side by side in IFMA where the sizes are served.
inline const char *crtPair(unsigned int halfBits) {
    if (!laExpPairIfmaChosen(halfBits, halfBits)) return montgomery();
    return laExpPairIfmaWidth() == LaIfmaWidth::bits512 ? "crt-ifma512" : "crt-ifma";
}
inline const char *p256() {
    return lawords::adxChosen(orvalis::platform::CpuOperation::p256) ? "p256-adx" : "p256-portable";
}
inline const char *p521() {
    return lawords::adxChosen(orvalis::platform::CpuOperation::p521) ? "p521-adx" : "p521-portable";
}
inline const char *aes() { return laAesKernels().name; }
inline const char *ghash() { return laGhashKernels().name; }
inline const char *shaExt() { return laShaExtSupported() ? "sha-ext" : "portable"; }
// SHA-256, which also has a routine with the schedule in SSE2 registers.
inline const char *sha256() { return laShaExtSupported() ? "sha-ext" : laShaSse2Supported() ? "sse2" : "portable"; }
inline const char *keccak() { return laKeccakPermuteBmiSupported() ? "bmi" : "portable"; }
inline const char *sha512() {
    return laSha512Avx2Supported() ? "avx2" : laSha512Bmi2Supported() ? "bmi2" : "portable";
}

}  // namespace benchroutines
