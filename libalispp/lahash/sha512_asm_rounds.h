#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/lasecure.h"
#include "labasic/latypes.h"
#include "lahash/laendian.h"
#include "lahash/sha512_compress.h"

// The SHA-512 round and message schedule step as x86-64 asm statements, the
// working variables held in registers from the first round to the last
// (the compiled C rounds kept some on the stack). Rorx picks BMI2's
// three-operand rotations; otherwise the Sigmas nest their rotations on one
// copy (Sigma(x) = rotr(rotr(rotr(x, R3 - R2) ^ x, R2 - R1) ^ x, R1)). With
// internal linkage, as the rounds of sha2_rounds.h.
#if defined(__x86_64__)
#define LA_SHA512_ASM_ROUNDS 1

namespace lasha512 {

namespace {

// t0 = Sigma(x) for the rotations R1, R2, R3 (t1 overwritten); X, as the
// other words of the round macros, names an asm operand.
#define LA_SHA512_BIG_SIGMA_RORX(X, R1, R2, R3)        \
    "rorx $" #R1 ", %[" #X "], %[t0]\n\t"              \
    "rorx $" #R2 ", %[" #X "], %[t1]\n\t"              \
    "xorq %[t1], %[t0]\n\t"                            \
    "rorx $" #R3 ", %[" #X "], %[t1]\n\t"              \
    "xorq %[t1], %[t0]\n\t"
#define LA_SHA512_BIG_SIGMA_ROR(X, R1, R2, R3)         \
    "movq %[" #X "], %[t0]\n\t"                        \
    "rorq $" #R3 "-" #R2 ", %[t0]\n\t"                  \
    "xorq %[" #X "], %[t0]\n\t"                        \
    "rorq $" #R2 "-" #R1 ", %[t0]\n\t"                  \
    "xorq %[" #X "], %[t0]\n\t"                        \
    "rorq $" #R1 ", %[t0]\n\t"

// h += Sigma1(e), d += h (h holding K + W + Ch), joint, or split: d takes
// h before Sigma1 and Sigma1 apart, one addition more for a shorter path
// from e to the new e (the better where the rounds are not short of
// arithmetic units: the nested rotations' five steps, or the schedule in
// the vector unit).
#define LA_SHA512_ADD_SIGMA1_JOINT(SIGMA, D, E, H)     \
    SIGMA(E, 14, 18, 41)                               \
    "addq %[t0], %[" #H "]\n\t"                        \
    "addq %[" #H "], %[" #D "]\n\t"
#define LA_SHA512_ADD_SIGMA1_SPLIT(SIGMA, D, E, H)     \
    SIGMA(E, 14, 18, 41)                               \
    "addq %[" #H "], %[" #D "]\n\t"                    \
    "addq %[t0], %[" #H "]\n\t"                        \
    "addq %[t0], %[" #D "]\n\t"

// h += Ch(e, f, g) + Sigma1(e) (K and W already in h), d += h, then
// h += Maj(a, b, c) + Sigma0(a). bc holds b ^ c and leaves with a ^ b, so
// that Maj = b ^ ((a ^ b) & (b ^ c)) costs three operations.
#define LA_SHA512_ROUND_TAIL(ADD_SIGMA1, SIGMA, A, B, D, E, F, G, H) \
    "movq %[" #F "], %[t0]\n\t"                        \
    "xorq %[" #G "], %[t0]\n\t"                        \
    "andq %[" #E "], %[t0]\n\t"                        \
    "xorq %[" #G "], %[t0]\n\t"                        \
    "addq %[t0], %[" #H "]\n\t"                        \
    ADD_SIGMA1(SIGMA, D, E, H)                         \
    "movq %[" #A "], %[t1]\n\t"                        \
    "xorq %[" #B "], %[t1]\n\t"                        \
    "andq %[t1], %[bc]\n\t"                            \
    "xorq %[" #B "], %[bc]\n\t"                        \
    "addq %[bc], %[" #H "]\n\t"                        \
    "movq %[t1], %[bc]\n\t"                            \
    SIGMA(A, 28, 34, 39)                               \
    "addq %[t0], %[" #H "]\n\t"

// One round with K[t] + W[t] already added into h.
template <bool Rorx>
inline __attribute__((always_inline)) void asmRoundTail(std::uint64_t a, std::uint64_t b, std::uint64_t &d,
                                                        std::uint64_t e, std::uint64_t f, std::uint64_t g,
                                                        std::uint64_t &h, std::uint64_t &bc) {
    std::uint64_t t0, t1;
#define LA_SHA512_ROUND_OPERANDS                                                                           \
    : [d] "+r"(d), [h] "+r"(h), [bc] "+r"(bc), [t0] "=&r"(t0), [t1] "=&r"(t1)                               \
    : [a] "r"(a), [b] "r"(b), [e] "r"(e), [f] "r"(f), [g] "r"(g)
    if constexpr (Rorx)
        __asm__(LA_SHA512_ROUND_TAIL(LA_SHA512_ADD_SIGMA1_JOINT, LA_SHA512_BIG_SIGMA_RORX, a, b, d, e, f, g, h)
                    LA_SHA512_ROUND_OPERANDS);
    else
        __asm__(LA_SHA512_ROUND_TAIL(LA_SHA512_ADD_SIGMA1_SPLIT, LA_SHA512_BIG_SIGMA_ROR, a, b, d, e, f, g, h)
                    LA_SHA512_ROUND_OPERANDS);
#undef LA_SHA512_ROUND_OPERANDS
}

inline __attribute__((always_inline)) void asmAdd(std::uint64_t &h, const std::uint64_t &x) {
    __asm__("addq %[x], %[h]" : [h] "+r"(h) : [x] "m"(x));
}

// One round with K[t] + W[t] read from memory at kw.
template <bool Rorx>
inline __attribute__((always_inline)) void asmRound(std::uint64_t a, std::uint64_t b, std::uint64_t &d,
                                                    std::uint64_t e, std::uint64_t f, std::uint64_t g,
                                                    std::uint64_t &h, std::uint64_t &bc, const std::uint64_t &kw) {
    asmAdd(h, kw);
    asmRoundTail<Rorx>(a, b, d, e, f, g, h, bc);
}

// h += K[t] + W[t] for t >= 16, W[t] made first in the ring: w16 holds
// W[t - 16] and leaves with W[t] = sigma1(W[t - 2]) + W[t - 7] +
// sigma0(W[t - 15]) + W[t - 16]. The small sigmas nest their rotations
// (sigma1(x) = rotr(rotr(x, 42) ^ x, 19) ^ (x >> 6), sigma0(x) =
// rotr(rotr(x, 7) ^ x, 1) ^ (x >> 7)): off the rounds' paths, two registers.
#define LA_SHA512_SMALL_SIGMA(RA, RB, SH)               \
    "movq %[t2], %[t1]\n\t"                             \
    "rorq $" #RA ", %[t1]\n\t"                          \
    "xorq %[t2], %[t1]\n\t"                             \
    "rorq $" #RB ", %[t1]\n\t"                          \
    "shrq $" #SH ", %[t2]\n\t"                          \
    "xorq %[t2], %[t1]\n\t"
inline __attribute__((always_inline)) void asmScheduleStep(std::uint64_t &h, const std::uint64_t &k,
                                                           std::uint64_t &w16, const std::uint64_t &w15,
                                                           const std::uint64_t &w7, const std::uint64_t &w2) {
    std::uint64_t t0, t1, t2;
    __asm__("movq %[w2], %[t2]\n\t"
            LA_SHA512_SMALL_SIGMA(42, 19, 6)
            "movq %[w16], %[t0]\n\t"
            "addq %[w7], %[t0]\n\t"
            "addq %[t1], %[t0]\n\t"
            "movq %[w15], %[t2]\n\t"
            LA_SHA512_SMALL_SIGMA(7, 1, 7)
            "addq %[t1], %[t0]\n\t"
            "movq %[t0], %[w16]\n\t"
            "addq %[t0], %[h]\n\t"
            "addq %[k], %[h]\n\t"
            : [h] "+r"(h), [w16] "+m"(w16), [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2)
            : [k] "m"(k), [w15] "m"(w15), [w7] "m"(w7), [w2] "m"(w2));
}

// The working variables of one block and bc = b ^ c, from the chaining words.
inline __attribute__((always_inline)) void asmStart(std::uint64_t (&v)[9], const std::uint64_t *state) {
    for (int i = 0; i < 8; ++i) v[i] = state[i];
    v[8] = v[1] ^ v[2];
}

inline __attribute__((always_inline)) void asmFinish(const std::uint64_t (&v)[9], std::uint64_t *state) {
    for (int i = 0; i < 8; ++i) state[i] += v[i];
}

// Sixteen rounds, the working variables passed in their rotated roles (eight
// rounds need no moves); round(i, a, b, d, e, f, g, h, bc) runs round i of
// the sixteen, between(q) runs before each quarter q = 0..3. Sixteen rounds
// per turn keep the loop in the processor's decoded-instruction cache,
// which all 80 unrolled overflow.
template <typename Round, typename Between>
inline __attribute__((always_inline)) void asmSixteenRounds(std::uint64_t (&v)[9], Round round, Between between) {
    std::uint64_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5], g = v[6], h = v[7], bc = v[8];
#pragma GCC unroll 2
    for (int i = 0; i < 16; i += 8) {
        between(i / 4);
        round(i, a, b, d, e, f, g, h, bc);
        round(i + 1, h, a, c, d, e, f, g, bc);
        round(i + 2, g, h, b, c, d, e, f, bc);
        round(i + 3, f, g, a, b, c, d, e, bc);
        between(i / 4 + 1);
        round(i + 4, e, f, h, a, b, c, d, bc);
        round(i + 5, d, e, g, h, a, b, c, bc);
        round(i + 6, c, d, f, g, h, a, b, bc);
        round(i + 7, b, c, e, f, g, h, a, bc);
    }
    v[0] = a, v[1] = b, v[2] = c, v[3] = d, v[4] = e, v[5] = f, v[6] = g, v[7] = h, v[8] = bc;
}

// The compression with the schedule in a ring of 16 words on the stack,
// each word made by the round that uses it.
template <bool Rorx> inline void asmCompressBlocks(std::uint64_t *state, const LaOctet *blocks, std::size_t count) {
    std::uint64_t w[16];
    for (; count > 0; --count, blocks += 128) {
        for (int t = 0; t < 16; ++t) w[t] = laLoadBE64(blocks + 8 * t);
        std::uint64_t v[9];
        asmStart(v, state);
        asmSixteenRounds(
            v,
            [&w](int i, std::uint64_t a, std::uint64_t b, std::uint64_t &d, std::uint64_t e, std::uint64_t f,
                 std::uint64_t g, std::uint64_t &h, std::uint64_t &bc) __attribute__((always_inline)) {
                asmAdd(h, w[i]);
                asmRound<Rorx>(a, b, d, e, f, g, h, bc, K[i]);
            },
            [](int) {});
#pragma GCC unroll 1
        for (const std::uint64_t *k = K + 16; k < K + 80; k += 16)
            asmSixteenRounds(
                v,
                [&w, k](int i, std::uint64_t a, std::uint64_t b, std::uint64_t &d, std::uint64_t e, std::uint64_t f,
                        std::uint64_t g, std::uint64_t &h, std::uint64_t &bc) __attribute__((always_inline)) {
                    asmScheduleStep(h, k[i], w[i], w[(i + 1) & 15], w[(i + 9) & 15], w[(i + 14) & 15]);
                    asmRoundTail<Rorx>(a, b, d, e, f, g, h, bc);
                },
                [](int) {});
        asmFinish(v, state);
    }
    // The message words may be a key's (HMAC).
    laSecureZero(w, sizeof w);
}

}  // namespace

}  // namespace lasha512

#endif
