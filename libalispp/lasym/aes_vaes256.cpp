// CBC decryption and counter mode on VAES over 256-bit vectors (two blocks
// each), for processors with VAES and AVX2 but without AVX-512; the other
// kernels are those of AES-NI.

#include "lasym/aes_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "cpu/cpufeatures.h"
#include "labasic/laupperclean.h"
#include "lasym/aes_vaes256_ops.h"

namespace {

using namespace lavaes256;

constexpr unsigned int VECTORS = 6;  // 12 blocks in flight
constexpr std::size_t BLOCKS = 2 * VECTORS;

// The vector of the blocks before each two comes from the ciphertext in
// registers, so that `out` may overwrite `in`; the remaining blocks go to
// the AES-NI kernel.
template <unsigned int Rounds>
LA_TARGET_VAES256 void cbcDecrypt(const std::uint32_t *rk, LaOctet *iv, const LaOctet *in, LaOctet *out,
                                  std::size_t blocks) {
    if (blocks >= BLOCKS) {
        const LaUpperVectorsCleared cleared;
        __m256i k[Rounds + 1];
        broadcastRoundKeys<Rounds>(rk, k);
        // The high lane of `last` is the block before the next pass.
        __m256i last = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(iv)));
        for (; blocks >= BLOCKS; blocks -= BLOCKS, in += 16 * BLOCKS, out += 16 * BLOCKS) {
            __m256i c[VECTORS], b[VECTORS];
#pragma GCC unroll 6
            for (unsigned int i = 0; i < VECTORS; ++i) {
                c[i] = load256(in + 32 * i);
                b[i] = _mm256_xor_si256(c[i], k[0]);
            }
#pragma GCC unroll 14
            for (unsigned int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 6
                for (unsigned int i = 0; i < VECTORS; ++i) b[i] = _mm256_aesdec_epi128(b[i], k[r]);
            }
#pragma GCC unroll 6
            for (unsigned int i = 0; i < VECTORS; ++i) {
                // The high lane of the vector before, then the low lane of this one.
                const __m256i before = _mm256_permute2x128_si256(i == 0 ? last : c[i - 1], c[i], 0x21);
                store256(out + 32 * i, _mm256_xor_si256(_mm256_aesdeclast_epi128(b[i], k[Rounds]), before));
            }
            last = c[VECTORS - 1];
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(iv), _mm256_extracti128_si256(last, 1));
    }
    if (blocks != 0) laAesNiKernels()->cbcDecryptBlocks(rk, Rounds, iv, in, out, blocks);
}

// Dword 3 of each lane counts in host order; one shuffle per vector turns
// it into the big-endian counter octets. The additions wrap modulo 2^32
// within the dword, as the 32-bit counter does.
template <unsigned int Rounds>
LA_TARGET_VAES256 void ctr32Encrypt(const std::uint32_t *rk, LaOctet *counter, const LaOctet *in, LaOctet *out,
                                    std::size_t blocks) {
    if (blocks >= BLOCKS) {
        const LaUpperVectorsCleared cleared;
        __m256i k[Rounds + 1];
        broadcastRoundKeys<Rounds>(rk, k);
        const __m256i step = _mm256_setr_epi32(0, 0, 0, 2, 0, 0, 0, 2);
        __m256i ctr = firstCounters(counter);
        for (; blocks >= BLOCKS; blocks -= BLOCKS, in += 16 * BLOCKS, out += 16 * BLOCKS) {
            __m256i b[VECTORS];
#pragma GCC unroll 6
            for (unsigned int i = 0; i < VECTORS; ++i) {
                b[i] = _mm256_xor_si256(swapCounters(ctr), k[0]);
                ctr = _mm256_add_epi32(ctr, step);
            }
#pragma GCC unroll 14
            for (unsigned int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 6
                for (unsigned int i = 0; i < VECTORS; ++i) b[i] = _mm256_aesenc_epi128(b[i], k[r]);
            }
#pragma GCC unroll 6
            for (unsigned int i = 0; i < VECTORS; ++i)
                store256(out + 32 * i, _mm256_xor_si256(_mm256_aesenclast_epi128(b[i], k[Rounds]), load256(in + 32 * i)));
        }
        storeCounter(counter, ctr);
    }
    if (blocks != 0) laAesNiKernels()->ctr32EncryptBlocks(rk, Rounds, counter, in, out, blocks);
}

void ctr32EncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter, const LaOctet *in,
                        LaOctet *out, std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { ctr32Encrypt<decltype(r)::value>(rk, counter, in, out, blocks); });
}

void cbcDecryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in, LaOctet *out,
                      std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { cbcDecrypt<decltype(r)::value>(rk, iv, in, out, blocks); });
}

}  // namespace

const LaAesKernels *laAesVaes256Kernels() {
    const LaAesKernels *ni = laAesNiKernels();
    const auto &f = orvalis::platform::cpuFeatures();
    if (ni == nullptr || !f.avx2 || !f.vaes) return nullptr;
    static const LaAesKernels kernels = [ni, &f] {
        LaAesKernels k = *ni;
        k.name = "vaes256";
        k.cbcDecryptBlocks = cbcDecryptBlocks;
        k.ctr32EncryptBlocks = ctr32EncryptBlocks;
        if (k.gcmEncryptBlocks != nullptr && f.vpclmulqdq) {
            k.gcmEncryptBlocks = laGcmVaes256EncryptBlocks;
            k.gcmDecryptBlocks = laGcmVaes256DecryptBlocks;
        }
        return k;
    }();
    return &kernels;
}

#else

const LaAesKernels *laAesVaes256Kernels() { return nullptr; }

#endif
