// SHA-1 compression with the SHA extension instructions.

#include <immintrin.h>

#include "lahash/sha1_compress.h"

#define LA_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))
#define LA_SHA_INLINE LA_SHA_TARGET __attribute__((always_inline)) inline

namespace {

// Working registers: A..D (A in the top lane); the source of E for the next
// four rounds (E itself in the top lane before the first group, then the ABCD
// value four rounds back, whose A rotated by 30 is E); four message groups.
struct Sha1Lanes {
    __m128i abcd;
    __m128i eSource;
    __m128i msg[4];
};

// Rounds 4G to 4G+3, then the message group G + 4 in the slot of group G:
// W[t] = rotl1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]).
template <int G>
LA_SHA_INLINE void sha1Group(Sha1Lanes &s) {
    __m128i &m = s.msg[G & 3];
    __m128i withE;
    if constexpr (G == 0)
        withE = _mm_add_epi32(s.eSource, m);
    else
        withE = _mm_sha1nexte_epu32(s.eSource, m);
    s.eSource = s.abcd;
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, withE, G / 5);
    if constexpr (G + 4 < 20) {
        const __m128i partial = _mm_xor_si128(_mm_sha1msg1_epu32(m, s.msg[(G + 1) & 3]), s.msg[(G + 2) & 3]);
        m = _mm_sha1msg2_epu32(partial, s.msg[(G + 3) & 3]);
    }
}

template <int G>
LA_SHA_INLINE void sha1Groups(Sha1Lanes &s) {
    sha1Group<G>(s);
    if constexpr (G + 1 < 20) sha1Groups<G + 1>(s);
}

}  // namespace

LA_SHA_TARGET void laSha1CompressShaExt(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
    // Whole-register byte reversal: big-endian words with W[t] in the top lane.
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1b);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; count > 0; --count, blocks += 64) {
        Sha1Lanes s;
        for (int i = 0; i < 4; ++i)
            s.msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), reverse);
        s.eSource = e;
        s.abcd = abcd;
        sha1Groups<0>(s);
        abcd = _mm_add_epi32(abcd, s.abcd);
        e = _mm_sha1nexte_epu32(s.eSource, e);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}
