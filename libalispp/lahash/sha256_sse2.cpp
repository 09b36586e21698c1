// SHA-256 compression with the message schedule computed four words at a
// time in SSE2 registers (the x86-64 baseline), each group of four made
// during the rounds eight ahead of its use, so that the integer units run
// the rounds alone; the rounds as asm statements, the working variables in
// registers from the first block to the last.

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"
#include "labasic/lasecure.h"
#include "lahash/sha256_compress.h"
#include "lahash/sha256_k.h"

namespace {

#define LA_SHA256_INLINE __attribute__((always_inline)) inline

template <int N> LA_SHA256_INLINE __m128i rotr(__m128i x) {
    return _mm_or_si128(_mm_srli_epi32(x, N), _mm_slli_epi32(x, 32 - N));
}

// The sigmas of four words. sigma0 (off the schedule's chain of steps) as
// rotations of rotations; sigma1, twice on that chain in each step, flat:
// four operations deep (a shift, three exclusive-ors) instead of six.
LA_SHA256_INLINE __m128i smallSigma0(__m128i x) {
    return _mm_xor_si128(rotr<7>(_mm_xor_si128(rotr<11>(x), x)), _mm_srli_epi32(x, 3));
}
LA_SHA256_INLINE __m128i smallSigma1(__m128i x) {
    const __m128i r17 = _mm_xor_si128(_mm_srli_epi32(x, 17), _mm_slli_epi32(x, 15));
    const __m128i r19 = _mm_xor_si128(_mm_srli_epi32(x, 19), _mm_slli_epi32(x, 13));
    return _mm_xor_si128(_mm_xor_si128(r17, _mm_srli_epi32(x, 10)), r19);
}

// Four big-endian words from `p`, without SSSE3's byte shuffle: the octets
// of each 16-bit half swapped, then the halves.
LA_SHA256_INLINE __m128i loadWords(const LaOctet *p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i swapped = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(swapped, 0xb1), 0xb1);
}

// The last sixteen schedule words in four registers (w[0] the oldest), the
// last two also in lanes 0 and 1 of `last`, and K[t] + W[t] of the block in
// memory for the rounds.
struct Schedule {
    __m128i w[4];
    __m128i last;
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
        last = _mm_shuffle_epi32(w[3], 0xee);
    }

    // Words t to t + 3 (t = 16, 20, ..., 60) from the sixteen before them:
    // W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16]. sigma1 of
    // the first two new words feeds the last two, so it runs in two halves.
    // Each step waits for the one before through that chain, two sigma1s
    // and two sums (the rounds in flight stall behind it when it is the
    // longer): its words stay in lanes 0 and 1 (`low` holds W[t], W[t+1],
    // `high` W[t+2], W[t+3], the upper half of the sum moved down beside
    // it), with no shuffle on the chain.
    LA_SHA256_INLINE void step(int t) {
        const __m128i w15 = _mm_or_si128(_mm_srli_si128(w[0], 4), _mm_slli_si128(w[1], 12));
        const __m128i w7 = _mm_or_si128(_mm_srli_si128(w[2], 4), _mm_slli_si128(w[3], 12));
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(w[0], smallSigma0(w15)), w7);
        const __m128i low = _mm_add_epi32(sum, smallSigma1(last));
        const __m128i high = _mm_add_epi32(_mm_shuffle_epi32(sum, 0xee), smallSigma1(low));
        const __m128i next = _mm_unpacklo_epi64(low, high);
        last = high;
        w[0] = w[1];
        w[1] = w[2];
        w[2] = w[3];
        w[3] = next;
        store(t, next);
    }
};

// One round as an asm statement, K[t] + W[t] read from memory at kw, the
// working variables passed in their rotated roles (eight rounds need no
// moves): d leaves as the new e, h as the new a. bc holds b ^ c and band
// b & c; both leave as a ^ b and a & b for the next round, so that Maj is
// the sum of its disjoint parts band + (a & bc). With Ch = ((f ^ g) & e) ^ g
// and the new e = d + T1, the new a = T1 + Maj + Sigma0(a):
//   new e = ((d + (h + K + W)) + Ch) + Sigma1(e),
//   new a = ((new e + (band - d)) + (a & bc)) + Sigma0(a),
// so that from e to the new e there are four steps (Ch two deep, Sigma1 of
// independent rotations three) and from a to the new a four (Sigma0 three),
// for one operation more than d + T1 after T1 and Maj as b ^ ((a ^ b) & bc).
LA_SHA256_INLINE void round(std::uint32_t a, std::uint32_t b, std::uint32_t &d, std::uint32_t e, std::uint32_t f,
                            std::uint32_t g, std::uint32_t &h, std::uint32_t &bc, std::uint32_t &band,
                            const std::uint32_t &kw) {
    std::uint32_t t0, t1;
    __asm__("addl %[kw], %[h]\n\t"
            "subl %[d], %[band]\n\t"
            "addl %[h], %[d]\n\t"
            "movl %[f], %[t0]\n\t"
            "xorl %[g], %[t0]\n\t"
            "andl %[e], %[t0]\n\t"
            "xorl %[g], %[t0]\n\t"
            "addl %[t0], %[d]\n\t"
            "movl %[e], %[t0]\n\t"
            "rorl $6, %[t0]\n\t"
            "movl %[e], %[t1]\n\t"
            "rorl $11, %[t1]\n\t"
            "xorl %[t1], %[t0]\n\t"
            "rorl $14, %[t1]\n\t"
            "xorl %[t1], %[t0]\n\t"
            "addl %[t0], %[d]\n\t"
            "andl %[a], %[bc]\n\t"
            "leal (%q[d], %q[band]), %[h]\n\t"
            "addl %[bc], %[h]\n\t"
            "movl %[a], %[bc]\n\t"
            "xorl %[b], %[bc]\n\t"
            "movl %[a], %[band]\n\t"
            "andl %[b], %[band]\n\t"
            "movl %[a], %[t0]\n\t"
            "rorl $2, %[t0]\n\t"
            "movl %[a], %[t1]\n\t"
            "rorl $13, %[t1]\n\t"
            "xorl %[t1], %[t0]\n\t"
            "rorl $9, %[t1]\n\t"
            "xorl %[t1], %[t0]\n\t"
            "addl %[t0], %[h]\n\t"
            : [d] "+r"(d), [h] "+r"(h), [bc] "+r"(bc), [band] "+r"(band), [t0] "=&r"(t0), [t1] "=&r"(t1)
            : [a] "r"(a), [b] "r"(b), [e] "r"(e), [f] "r"(f), [g] "r"(g), [kw] "m"(kw));
}

}  // namespace

void laSha256CompressSse2(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
    Schedule s;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (; count > 0; --count, blocks += 64) {
        s.load(blocks);
        std::uint32_t bc = b ^ c, band = b & c;
        // Before quarter q of the rounds (rounds 4q to 4q + 3), from q = 2
        // on, the words 8 + 4q to 11 + 4q, which the rounds need from
        // quarter q + 2 on: made earlier, the steps wait longer for each
        // other in the processor's queues (on Zen 5, 114 ns a block twelve
        // rounds ahead, 102 ns eight ahead, 105 ns four ahead).
#pragma GCC unroll 8
        for (int t = 0; t < 64; t += 8) {
            if (t >= 8 && t < 56) s.step(8 + t);
            round(a, b, d, e, f, g, h, bc, band, s.kw[t]);
            round(h, a, c, d, e, f, g, bc, band, s.kw[t + 1]);
            round(g, h, b, c, d, e, f, bc, band, s.kw[t + 2]);
            round(f, g, a, b, c, d, e, bc, band, s.kw[t + 3]);
            if (t >= 4 && t < 52) s.step(12 + t);
            round(e, f, h, a, b, c, d, bc, band, s.kw[t + 4]);
            round(d, e, g, h, a, b, c, bc, band, s.kw[t + 5]);
            round(c, d, f, g, h, a, b, bc, band, s.kw[t + 6]);
            round(b, c, e, f, g, h, a, bc, band, s.kw[t + 7]);
        }
        a = state[0] += a;
        b = state[1] += b;
        c = state[2] += c;
        d = state[3] += d;
        e = state[4] += e;
        f = state[5] += f;
        g = state[6] += g;
        h = state[7] += h;
    }
    laSecureZero(&s, sizeof s);
}
