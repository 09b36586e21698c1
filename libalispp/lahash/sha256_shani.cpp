// SHA-256 compression with the SHA extension instructions.

#include <immintrin.h>

#include "lahash/sha256_compress.h"
#include "lahash/sha256_k.h"

#define LA_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))
#define LA_SHA_INLINE LA_SHA_TARGET __attribute__((always_inline)) inline

namespace {

// Working registers: the state as A,B,E,F and C,D,G,H (first letter in the
// top lane), and four groups of four message words.
struct Sha256Lanes {
    __m128i abef;
    __m128i cdgh;
    __m128i msg[4];
};

// Rounds 4G to 4G+3, then the message group G + 4 in the slot of group G:
// W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16].
template <int G>
LA_SHA_INLINE void sha256Group(Sha256Lanes &s) {
    __m128i &m = s.msg[G & 3];
    const __m128i wk = _mm_add_epi32(m, _mm_load_si128(reinterpret_cast<const __m128i *>(kSha256RoundConstants + 4 * G)));
    s.cdgh = _mm_sha256rnds2_epu32(s.cdgh, s.abef, wk);
    s.abef = _mm_sha256rnds2_epu32(s.abef, s.cdgh, _mm_shuffle_epi32(wk, 0x0e));
    if constexpr (G + 4 < 16) {
        const __m128i &next = s.msg[(G + 3) & 3];
        const __m128i w7 = _mm_alignr_epi8(next, s.msg[(G + 2) & 3], 4);
        m = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(m, s.msg[(G + 1) & 3]), w7), next);
    }
}

template <int G>
LA_SHA_INLINE void sha256Groups(Sha256Lanes &s) {
    sha256Group<G>(s);
    if constexpr (G + 1 < 16) sha256Groups<G + 1>(s);
}

}  // namespace

LA_SHA_TARGET void laSha256CompressShaExt(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0b, 0x0405060700010203);
    // Lanes are named from lane 0 up: the words a..h load as (a b c d) (e f g h)
    // and the instructions want (f e b a) and (h g d c).
    const __m128i badc = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0xb1);
    const __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4)), 0x1b);
    __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xf0);

    for (; count > 0; --count, blocks += 64) {
        Sha256Lanes s{abef, cdgh, {}};
        for (int i = 0; i < 4; ++i)
            s.msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), byteSwap);
        sha256Groups<0>(s);
        abef = _mm_add_epi32(abef, s.abef);
        cdgh = _mm_add_epi32(cdgh, s.cdgh);
    }

    const __m128i abef0 = _mm_shuffle_epi32(abef, 0x1b);  // (a b e f)
    const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xb1);   // (g h c d)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_blend_epi16(abef0, ghcd, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), _mm_alignr_epi8(ghcd, abef0, 8));
}
