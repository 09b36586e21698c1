#pragma once

// Internal: helpers of the kernels on VAES over 512-bit vectors (four blocks
// each). AVX-512F only: no byte shuffles of AVX-512BW.

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

#include "labasic/latypes.h"

#define LA_TARGET_VAES __attribute__((target("aes,ssse3,avx2,avx512f,vaes")))

// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined"
// vector and trip -W(maybe-)uninitialized in its own headers.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace lavaes512 {

LA_TARGET_VAES inline __m512i roundKey4(const std::uint32_t *rk, unsigned int r) {
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(rk + 4 * r)));
}

// Every round key of the schedule in all four lanes.
template <unsigned int Rounds>
LA_TARGET_VAES inline void broadcastRoundKeys4(const std::uint32_t *rk, __m512i (&k)[Rounds + 1]) {
#pragma GCC unroll 15
    for (unsigned int r = 0; r <= Rounds; ++r) k[r] = roundKey4(rk, r);
}

LA_TARGET_VAES inline __m512i load512(const LaOctet *p) { return _mm512_loadu_si512(p); }
LA_TARGET_VAES inline void store512(LaOctet *p, __m512i v) { _mm512_storeu_si512(p, v); }

// Reverses the octets of every 32-bit lane.
LA_TARGET_VAES inline __m512i byteSwap32(__m512i v) {
    const __m512i evenOctets = _mm512_set1_epi32(0x00FF00FF);
    return _mm512_or_si512(_mm512_and_si512(_mm512_rol_epi32(v, 8), evenOctets),
                           _mm512_andnot_si512(evenOctets, _mm512_rol_epi32(v, 24)));
}

// Counter blocks, four per vector: lane j of vector i holds the 16 octets of
// `counter` with the big-endian 32-bit count at octets 12..15 replaced by
// n + 4i + j (modulo 2^32).
class Counters {
public:
    LA_TARGET_VAES explicit Counters(const LaOctet *counter)
        : prefix(_mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(counter)))),
          n(std::uint32_t{counter[12]} << 24 | std::uint32_t{counter[13]} << 16 | std::uint32_t{counter[14]} << 8 |
            counter[15]) {}

    // The next 4 * Vectors counter blocks XOR `k0`.
    template <unsigned int Vectors>
    LA_TARGET_VAES void next(__m512i k0, __m512i (&b)[Vectors]) {
        const __mmask16 counterDwords = 0x8888;
        if ((n & 0xFF) <= 0xFF - (4 * Vectors - 1)) {
            // The last octet does not wrap within these blocks: count it up
            // in place, as the top octet of the stored dword 3.
            const __m512i base = _mm512_mask_set1_epi32(prefix, counterDwords, static_cast<int>(__builtin_bswap32(n)));
#pragma GCC unroll 8
            for (unsigned int i = 0; i < Vectors; ++i) {
                const int j = static_cast<int>(4 * i);
                const __m512i step = _mm512_set_epi32((j + 3) << 24, 0, 0, 0, (j + 2) << 24, 0, 0, 0, (j + 1) << 24, 0,
                                                      0, 0, j << 24, 0, 0, 0);
                b[i] = _mm512_xor_si512(_mm512_add_epi32(base, step), k0);
            }
        } else {
            // Dword 3 of lane j counts n + j in host order, then is byte-swapped.
            __m512i count = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(n)),
                                             _mm512_set_epi32(3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0));
#pragma GCC unroll 8
            for (unsigned int i = 0; i < Vectors; ++i) {
                b[i] = _mm512_xor_si512(_mm512_mask_mov_epi32(prefix, counterDwords, byteSwap32(count)), k0);
                count = _mm512_add_epi32(count, _mm512_set1_epi32(4));
            }
        }
        n += 4 * Vectors;
    }

    // Writes the count of the next block back to octets 12..15.
    void store(LaOctet *counter) const {
        counter[12] = static_cast<LaOctet>(n >> 24);
        counter[13] = static_cast<LaOctet>(n >> 16);
        counter[14] = static_cast<LaOctet>(n >> 8);
        counter[15] = static_cast<LaOctet>(n);
    }

private:
    __m512i prefix;
    std::uint32_t n;
};

}  // namespace lavaes512

#pragma GCC diagnostic pop

#endif
