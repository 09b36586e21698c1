// SHA-512 compression with the message schedules of two blocks computed
// side by side in AVX2 registers (one block per 128-bit lane, two words of
// the schedule per lane and step) while the scalar units run the rounds of
// the two blocks before them (with BMI2's rotations).

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cpu/cpufeatures.h"
#include "labasic/latypes.h"
#include "labasic/lasecure.h"
#include "lahash/laendian.h"

bool laSha512Avx2Supported() {
    const auto &cpu = orvalis::platform::cpuFeatures();
    return cpu.avx2 && cpu.bmi2;
}

// Everything below for AVX2 and BMI2, the shared rounds included (the
// headers they use are read above, so that none of their inline functions
// takes the target).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi2")
#endif

#include "lahash/sha512_compress.h"

#define LA_SHA512_INLINE __attribute__((always_inline)) inline

namespace {

template <int N> LA_SHA512_INLINE __m256i rotr(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi64(x, N), _mm256_slli_epi64(x, 64 - N));
}

LA_SHA512_INLINE __m256i sigma0(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<1>(x), rotr<8>(x)), _mm256_srli_epi64(x, 7));
}

LA_SHA512_INLINE __m256i sigma1(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<19>(x), rotr<61>(x)), _mm256_srli_epi64(x, 6));
}

// The schedule of the blocks at lo and hi (hi may be lo), in 40 steps:
// step k makes w[k], the words 2k and 2k+1 of each block (W[2k-7], W[2k-6]
// and W[2k-15], W[2k-14] straddle two pairs), and stores K + W of them at
// wk[4k..4k+3]: words 2k, 2k+1 of lo's block, then of hi's.
struct PairSchedule {
    const LaOctet *lo, *hi;
    __m256i *w;
    std::uint64_t *wk;

    LA_SHA512_INLINE void step(int k) const {
        if (k < 8) {
            const __m256i bigEndian = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,
                                                       4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
            w[k] = _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(hi + 16 * k),
                                                           reinterpret_cast<const __m128i *>(lo + 16 * k)),
                                       bigEndian);
        } else {
            const __m256i w7 = _mm256_alignr_epi8(w[k - 3], w[k - 4], 8);
            const __m256i w15 = _mm256_alignr_epi8(w[k - 7], w[k - 8], 8);
            w[k] = _mm256_add_epi64(_mm256_add_epi64(sigma1(w[k - 1]), w7), _mm256_add_epi64(sigma0(w15), w[k - 8]));
        }
        const __m256i k2 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(lasha512::K + 2 * k)));
        _mm256_store_si256(reinterpret_cast<__m256i *>(wk + 4 * k), _mm256_add_epi64(w[k], k2));
    }
};

}  // namespace

void laSha512CompressAvx2(std::uint64_t *state, const LaOctet *blocks, std::size_t count) {
    if (count == 0) return;
    // wk[buffer]: the pair being hashed and the next one.
    alignas(32) std::uint64_t wk[2][160];
    __m256i w[40];
    int current = 0;
    const PairSchedule first{blocks, count >= 2 ? blocks + 128 : blocks, w, wk[0]};
    for (int k = 0; k < 40; ++k) first.step(k);
    while (count > 0) {
        const bool pair = count >= 2;
        const std::size_t left = count - (pair ? 2 : 1);
        const LaOctet *next = blocks + (pair ? 256 : 128);
        const PairSchedule ahead{next, left >= 2 ? next + 128 : next, w, wk[current ^ 1]};
        const std::uint64_t *kw = wk[current];
        lasha512::rounds(state, [kw](int t) { return kw[(t & ~1) * 2 + (t & 1)]; }, [&](int g) {
            if (left == 0) return;
            ahead.step(2 * g);
            ahead.step(2 * g + 1);
        });
        if (pair)
            lasha512::rounds(state, [kw](int t) { return kw[(t & ~1) * 2 + 2 + (t & 1)]; }, [&](int g) {
                if (left == 0) return;
                ahead.step(20 + 2 * g);
                ahead.step(21 + 2 * g);
            });
        current ^= 1;
        blocks = next;
        count = left;
    }
    laSecureZero(wk, sizeof wk);
    laSecureZero(w, sizeof w);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
