#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"
#include "lahash/laendian.h"

// The SHA-2 rounds, for 32- and 64-bit words. They have internal linkage:
// each routine's file compiles its own copy for the instructions it may use,
// and no copy with wider instructions can stand in for another at link time.
namespace lasha2 {

namespace {

// The value of x as computed, kept from being merged into the expressions
// that use it (so that the sums below keep their order).
template <typename Word> inline __attribute__((always_inline)) Word kept(Word x) {
    __asm__("" : "+r"(x));
    return x;
}

// One round with the working variables passed in their rotated roles, so
// that eight consecutive rounds need no moves: d and h are updated in place.
// c enters only through bc, which holds b ^ c and leaves with a ^ b (the
// next round's b ^ c), so that Maj(a, b, c) = b ^ ((a ^ b) & (b ^ c)) costs
// three operations. u = h + K[t] + W[t] + Ch(e, f, g) + Sigma1(e) is shared
// by the new e (d + u) and the new a (u + Maj + Sigma0(a)); Sigma0 comes
// last, so that from a to the new a there are Maj or Sigma0 and two sums.
// Sigmas gives bigSigma0 and bigSigma1 of the word size.
template <typename Sigmas, typename Word>
inline __attribute__((always_inline)) void round(Word a, Word b, Word &d, Word e, Word f, Word g, Word &h, Word kw,
                                                 Word &bc) {
    const Word t = kept<Word>((h + kw) + (g ^ (e & (f ^ g))));
    const Word u = kept<Word>(t + Sigmas::bigSigma1(e));
    const Word ab = a ^ b;
    d += u;
    h = kept<Word>(u + (b ^ (ab & bc))) + Sigmas::bigSigma0(a);
    bc = ab;
}

// The `Rounds` rounds (a multiple of 8) of one block into the chaining
// words; kw(t) is K[t] + W[t]. between(q) runs before each quarter q of four
// rounds (other work to interleave with them).
template <typename Sigmas, int Rounds, typename Word, typename Kw, typename Between>
inline __attribute__((always_inline)) void rounds(Word *state, Kw kw, Between between) {
    Word a = state[0], b = state[1], c = state[2], d = state[3];
    Word e = state[4], f = state[5], g = state[6], h = state[7];
    Word bc = b ^ c;
#pragma GCC unroll 10
    for (int t = 0; t < Rounds; t += 8) {
        between(t / 4);
        round<Sigmas>(a, b, d, e, f, g, h, kw(t), bc);
        round<Sigmas>(h, a, c, d, e, f, g, kw(t + 1), bc);
        round<Sigmas>(g, h, b, c, d, e, f, kw(t + 2), bc);
        round<Sigmas>(f, g, a, b, c, d, e, kw(t + 3), bc);
        between(t / 4 + 1);
        round<Sigmas>(e, f, h, a, b, c, d, kw(t + 4), bc);
        round<Sigmas>(d, e, g, h, a, b, c, kw(t + 5), bc);
        round<Sigmas>(c, d, f, g, h, a, b, kw(t + 6), bc);
        round<Sigmas>(b, c, e, f, g, h, a, kw(t + 7), bc);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// The compression of `count` blocks of 16 words with the schedule in a ring
// of 16 words, each word made in the round that uses it (a schedule made
// ahead in a separate loop costs a store and a load per word). Sigmas also
// gives smallSigma0 and smallSigma1; k holds the Rounds round constants.
template <typename Sigmas, int Rounds, typename Word>
inline void compressBlocks(Word *state, const Word *k, const LaOctet *blocks, std::size_t count) {
    // 64-bit constants read from memory, each as the operand of its sum (the
    // compiler would otherwise load each into a register first); 32-bit
    // ones stay immediates.
    if constexpr (sizeof(Word) == 8) __asm__("" : "+r"(k));
    for (; count > 0; --count, blocks += 16 * sizeof(Word)) {
        Word w[16];
        for (int t = 0; t < 16; ++t) {
            if constexpr (sizeof(Word) == 8) w[t] = laLoadBE64(blocks + 8 * t);
            else w[t] = laLoadBE32(blocks + 4 * t);
        }
        rounds<Sigmas, Rounds>(
            state,
            [&w, k](int t) {
                if (t >= 16)
                    w[t & 15] += Sigmas::smallSigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] +
                                 Sigmas::smallSigma0(w[(t - 15) & 15]);
                return k[t] + w[t & 15];
            },
            [](int) {});
    }
}

}  // namespace

}  // namespace lasha2
