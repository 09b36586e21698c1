#pragma once

// Internal: the 128-bit AES-NI helpers shared by the AES-NI kernels and the
// GCM kernels built on them. Round keys are those of LaRijndael's schedules.

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

#include "labasic/latypes.h"

#define LA_TARGET_AESNI __attribute__((target("aes,ssse3")))

namespace laaesni {

LA_TARGET_AESNI inline __m128i roundKey(const std::uint32_t *rk, unsigned int r) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(rk + 4 * r));
}

LA_TARGET_AESNI inline __m128i load128(const LaOctet *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

LA_TARGET_AESNI inline void store128(LaOctet *p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

// Reverses the last four octets, so that the big-endian 32-bit counter
// becomes dword 3 in host order (and back).
LA_TARGET_AESNI inline __m128i swapCounter(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12));
}

}  // namespace laaesni

#endif
