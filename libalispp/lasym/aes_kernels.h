#pragma once

// Internal: the AES kernel sets behind LaAes, one per processor path. All
// sets give bit-identical results; tests compare them directly.

#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"

// `rk` is an expanded schedule of LaRijndael with 4-word blocks: the
// encryption schedule for the encrypting kernels, the decryption schedule
// (equivalent inverse cipher) for the decrypting ones; `rounds` is 10, 12
// or 14. The contracts are those of the LaBc bulk operations.
struct LaAesKernels {
    const char *name;
    void (*encryptBlock)(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out);
    void (*decryptBlock)(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out);
    void (*encryptBlocks)(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out,
                          std::size_t blocks);
    void (*decryptBlocks)(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out,
                          std::size_t blocks);
    void (*cbcEncryptBlocks)(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in,
                             LaOctet *out, std::size_t blocks);
    // out[i] = D(in[i]) XOR c[i-1] with c[-1] = iv; `iv` ends as the last
    // ciphertext block; `in` and `out` may be the same buffer.
    void (*cbcDecryptBlocks)(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in,
                             LaOctet *out, std::size_t blocks);
    void (*ctr32EncryptBlocks)(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter,
                               const LaOctet *in, LaOctet *out, std::size_t blocks);
};

// Table-driven kernels; run everywhere.
const LaAesKernels &laAesPortableKernels();
// AES-NI kernels, or null when the processor lacks AES-NI.
const LaAesKernels *laAesNiKernels();
// AES-NI with VAES (512-bit) bulk kernels, or null when unsupported.
const LaAesKernels *laAesVaesKernels();
// AES-NI with CBC decryption on VAES over 256-bit vectors (AVX2), or null
// when unsupported.
const LaAesKernels *laAesVaes256Kernels();
// The fastest set this processor supports, chosen once per process.
const LaAesKernels &laAesKernels();
