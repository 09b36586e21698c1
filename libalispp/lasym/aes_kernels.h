#pragma once

// Internal: the AES kernel sets behind LaAes, one per processor path. All
// sets give bit-identical results; tests compare them directly.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "labasic/latypes.h"
#include "lahash/ghash128.h"

// GCM over whole blocks (see LaAesKernels::gcmEncryptBlocks).
using LaGcmBlocksFn = void(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter, const LaGhashTable &table,
                           LaOctet *y, const LaOctet *in, LaOctet *out, std::size_t blocks);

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
    // GCM over whole blocks: ctr32EncryptBlocks, with the ciphertext (`out`
    // when encrypting, `in` when decrypting) absorbed into the GHASH running
    // value `y` (16 octets) by the carry-less powers of `table`; `in` and
    // `out` must not overlap. Null in a set without a carry-less GHASH.
    LaGcmBlocksFn *gcmEncryptBlocks;
    LaGcmBlocksFn *gcmDecryptBlocks;
};

// Table-driven kernels; run everywhere.
const LaAesKernels &laAesPortableKernels();
// AES-NI kernels, or null when the processor lacks AES-NI.
const LaAesKernels *laAesNiKernels();
// AES-NI with VAES (512-bit) bulk kernels and GCM, or null when unsupported.
const LaAesKernels *laAesVaesKernels();
// AES-NI with CBC decryption, counter mode and GCM on VAES over 256-bit
// vectors (AVX2), or null when unsupported.
const LaAesKernels *laAesVaes256Kernels();
// The GCM kernels on AES-NI and PCLMULQDQ (eight blocks of counter mode
// interleaved with the GHASH of eight), for the sets built on AES-NI when
// the processor has PCLMULQDQ.
LaGcmBlocksFn laGcmAesNiEncryptBlocks, laGcmAesNiDecryptBlocks;
// The same on VAES and VPCLMULQDQ over 256-bit vectors (sixteen blocks per
// pass), for the set of laAesVaes256Kernels.
LaGcmBlocksFn laGcmVaes256EncryptBlocks, laGcmVaes256DecryptBlocks;
// The same on 512-bit vectors (sixteen blocks per pass, four per vector),
// for the set of laAesVaesKernels.
LaGcmBlocksFn laGcmVaes512EncryptBlocks, laGcmVaes512DecryptBlocks;
// The fastest set this processor supports, chosen once per process.
const LaAesKernels &laAesKernels();

// Calls `kernel` with the number of rounds (10, 12 or 14) as a constant:
// std::integral_constant<unsigned int, R>.
template <class Kernel>
inline void laAesByRounds(unsigned int rounds, Kernel &&kernel) {
    switch (rounds) {
    case 10: kernel(std::integral_constant<unsigned int, 10>{}); break;
    case 12: kernel(std::integral_constant<unsigned int, 12>{}); break;
    default: kernel(std::integral_constant<unsigned int, 14>{}); break;
    }
}
