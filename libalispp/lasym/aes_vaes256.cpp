// CBC decryption and counter mode on VAES over 256-bit vectors (two blocks
// each), for processors with VAES and AVX2 but without AVX-512; the other
// kernels are those of AES-NI.

#include "lasym/aes_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "cpu/cpufeatures.h"

#define LA_TARGET_VAES256 __attribute__((target("aes,ssse3,avx2,vaes")))

namespace {

constexpr unsigned int VECTORS = 6;  // 12 blocks in flight
constexpr std::size_t BLOCKS = 2 * VECTORS;

LA_TARGET_VAES256 inline __m256i load256(const LaOctet *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

LA_TARGET_VAES256 inline void store256(LaOctet *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

// The vector of the blocks before each two comes from the ciphertext in
// registers, so that `out` may overwrite `in`; the remaining blocks go to
// the AES-NI kernel.
template <unsigned int Rounds>
LA_TARGET_VAES256 void cbcDecrypt(const std::uint32_t *rk, LaOctet *iv, const LaOctet *in, LaOctet *out,
                                  std::size_t blocks) {
    if (blocks >= BLOCKS) {
        __m256i k[Rounds + 1];
#pragma GCC unroll 15
        for (unsigned int r = 0; r <= Rounds; ++r)
            k[r] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(rk + 4 * r)));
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
        __m256i k[Rounds + 1];
#pragma GCC unroll 15
        for (unsigned int r = 0; r <= Rounds; ++r)
            k[r] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(rk + 4 * r)));
        const __m256i swap = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12,
                                              0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12);
        const __m256i step = _mm256_setr_epi32(0, 0, 0, 2, 0, 0, 0, 2);
        __m256i ctr = _mm256_add_epi32(
            _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(counter))),
                                swap),
            _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1));
        for (; blocks >= BLOCKS; blocks -= BLOCKS, in += 16 * BLOCKS, out += 16 * BLOCKS) {
            __m256i b[VECTORS];
#pragma GCC unroll 6
            for (unsigned int i = 0; i < VECTORS; ++i) {
                b[i] = _mm256_xor_si256(_mm256_shuffle_epi8(ctr, swap), k[0]);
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
        _mm_storeu_si128(reinterpret_cast<__m128i *>(counter), _mm256_castsi256_si128(_mm256_shuffle_epi8(ctr, swap)));
    }
    if (blocks != 0) laAesNiKernels()->ctr32EncryptBlocks(rk, Rounds, counter, in, out, blocks);
}

#define LA_BY_ROUNDS(rounds, call) \
    switch (rounds) {              \
    case 10: call(10); break;      \
    case 12: call(12); break;      \
    default: call(14); break;      \
    }

void ctr32EncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter, const LaOctet *in,
                        LaOctet *out, std::size_t blocks) {
#define LA_CALL(R) ctr32Encrypt<R>(rk, counter, in, out, blocks)
    LA_BY_ROUNDS(rounds, LA_CALL)
#undef LA_CALL
}

void cbcDecryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in, LaOctet *out,
                      std::size_t blocks) {
#define LA_CALL(R) cbcDecrypt<R>(rk, iv, in, out, blocks)
    LA_BY_ROUNDS(rounds, LA_CALL)
#undef LA_CALL
}

#undef LA_BY_ROUNDS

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
