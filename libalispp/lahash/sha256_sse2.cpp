// SHA-256 compression with the message schedule computed four words at a
// time in SSE2 registers (the x86-64 baseline), each group of four made
// during the rounds twelve ahead of its use, so that the integer units run
// the rounds alone.

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"
#include "labasic/lasecure.h"
#include "lahash/sha256_compress.h"
#include "lahash/sha256_k.h"
#include "lahash/sha256_sigmas.h"
#include "lahash/sha2_rounds.h"

namespace {

#define LA_SHA256_INLINE __attribute__((always_inline)) inline

template <int N> LA_SHA256_INLINE __m128i rotr(__m128i x) {
    return _mm_or_si128(_mm_srli_epi32(x, N), _mm_slli_epi32(x, 32 - N));
}

// The sigmas of four words, as rotations of rotations (as the scalar ones).
LA_SHA256_INLINE __m128i smallSigma0(__m128i x) {
    return _mm_xor_si128(rotr<7>(_mm_xor_si128(rotr<11>(x), x)), _mm_srli_epi32(x, 3));
}
LA_SHA256_INLINE __m128i smallSigma1(__m128i x) {
    return _mm_xor_si128(rotr<17>(_mm_xor_si128(rotr<2>(x), x)), _mm_srli_epi32(x, 10));
}

// Four big-endian words from `p`, without SSSE3's byte shuffle: the octets
// of each 16-bit half swapped, then the halves.
LA_SHA256_INLINE __m128i loadWords(const LaOctet *p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i swapped = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(swapped, 0xb1), 0xb1);
}

// The last sixteen schedule words in four registers (w[0] the oldest) and
// K[t] + W[t] of the block in memory for the rounds.
struct Schedule {
    __m128i w[4];
    alignas(16) std::uint32_t kw[64];

    LA_SHA256_INLINE void store(int t, __m128i words) {
        _mm_store_si128(reinterpret_cast<__m128i *>(kw + t),
                        _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i *>(kSha256RoundConstants + t))));
    }

    LA_SHA256_INLINE void load(const LaOctet *block) {
        for (int i = 0; i < 4; ++i) {
            w[i] = loadWords(block + 16 * i);
            store(4 * i, w[i]);
        }
    }

    // Words t to t + 3 (t = 16, 20, ..., 60) from the sixteen before them:
    // W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16]. sigma1 of
    // the first two new words feeds the last two, so it runs in two halves.
    LA_SHA256_INLINE void step(int t) {
        const __m128i w15 = _mm_or_si128(_mm_srli_si128(w[0], 4), _mm_slli_si128(w[1], 12));
        const __m128i w7 = _mm_or_si128(_mm_srli_si128(w[2], 4), _mm_slli_si128(w[3], 12));
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(w[0], smallSigma0(w15)), w7);
        // Lanes 0 and 1: sigma1 of W[t-2] and W[t-1], lanes 2 and 3 zero.
        const __m128i low = _mm_add_epi32(sum, _mm_move_epi64(smallSigma1(_mm_shuffle_epi32(w[3], 0xfe))));
        // Lanes 2 and 3: sigma1 of the two words just made.
        const __m128i high = _mm_unpackhi_epi64(_mm_setzero_si128(), smallSigma1(_mm_shuffle_epi32(low, 0x40)));
        const __m128i next = _mm_add_epi32(low, high);
        w[0] = w[1];
        w[1] = w[2];
        w[2] = w[3];
        w[3] = next;
        store(t, next);
    }
};

}  // namespace

void laSha256CompressSse2(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
    Schedule s;
    for (; count > 0; --count, blocks += 64) {
        s.load(blocks);
        // Quarter q of the rounds (rounds 4q to 4q + 3) beside the words
        // 16 + 4q to 19 + 4q, which the rounds need from quarter q + 4 on.
        lasha2::rounds<lasha256::Sigmas, 64>(state, [&s](int t) { return s.kw[t]; }, [&s](int q) {
            if (q < 12) s.step(16 + 4 * q);
        });
    }
    laSecureZero(&s, sizeof s);
}
