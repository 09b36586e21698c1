#pragma once

// Internal: helpers of the kernels on VAES over 256-bit vectors (two blocks
// each, AVX2 without AVX-512).

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

#include "labasic/latypes.h"

#define LA_TARGET_VAES256 __attribute__((target("aes,ssse3,avx2,vaes")))

namespace lavaes256 {

LA_TARGET_VAES256 inline __m256i load256(const LaOctet *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

LA_TARGET_VAES256 inline void store256(LaOctet *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}

// Every round key of the schedule in both lanes.
template <unsigned int Rounds>
LA_TARGET_VAES256 inline void broadcastRoundKeys(const std::uint32_t *rk, __m256i (&k)[Rounds + 1]) {
#pragma GCC unroll 15
    for (unsigned int r = 0; r <= Rounds; ++r)
        k[r] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(rk + 4 * r)));
}

// Reverses the last four octets of each lane: the big-endian 32-bit
// counter becomes dword 3 in host order (and back).
LA_TARGET_VAES256 inline __m256i swapCounters(__m256i v) {
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12, 0, 1, 2, 3, 4,
                                                   5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12));
}

// The counter at `counter` in the low lane and the one after it in the
// high lane, each dword 3 in host order.
LA_TARGET_VAES256 inline __m256i firstCounters(const LaOctet *counter) {
    return _mm256_add_epi32(
        swapCounters(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(counter)))),
        _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1));
}

// Stores the low lane's counter back in big-endian form.
LA_TARGET_VAES256 inline void storeCounter(LaOctet *counter, __m256i ctr) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(counter), _mm256_castsi256_si128(swapCounters(ctr)));
}

}  // namespace lavaes256

#endif
