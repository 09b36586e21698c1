#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/lasecure.h"
#include "labasic/latypes.h"
#include "lahash/laendian.h"

// The SHA-1 rounds as asm statements on plain x86-64 (no BMI): the five
// working variables in registers, the schedule in a linear array of 80 words
// on the stack, each word made by the round that uses it (W[t - 3] ..
// W[t - 16] at fixed distances below W[t]). With internal linkage: each file
// compiles its own copy.
#if defined(__x86_64__)
#define LA_SHA1_ASM_ROUNDS 1

namespace lasha1 {

namespace {

enum class Fn { CH, PARITY, MAJ };

// e += f(b, c, d) + rotl(a, 5), b = rotl(b, 30), with K and W already in e.
// Ch as d ^ (b & (c ^ d)); Maj as the sum of its disjoint parts b & c and
// d & (b ^ c).
template <Fn F>
inline __attribute__((always_inline)) void asmRoundTail(std::uint32_t a, std::uint32_t &b, std::uint32_t c,
                                                        std::uint32_t d, std::uint32_t &e) {
    std::uint32_t t;
#define LA_SHA1_ROUND_END                                                                    \
    "movl %[a], %[t]\n\t"                                                                     \
    "roll $5, %[t]\n\t"                                                                       \
    "addl %[t], %[e]\n\t"                                                                     \
    "rorl $2, %[b]\n\t"                                                                       \
    : [b] "+r"(b), [e] "+r"(e), [t] "=&r"(t)                                                  \
    : [a] "r"(a), [c] "r"(c), [d] "r"(d)
    if constexpr (F == Fn::CH)
        __asm__("movl %[c], %[t]\n\t"
                "xorl %[d], %[t]\n\t"
                "andl %[b], %[t]\n\t"
                "xorl %[d], %[t]\n\t"
                "addl %[t], %[e]\n\t" LA_SHA1_ROUND_END);
    else if constexpr (F == Fn::PARITY)
        __asm__("movl %[b], %[t]\n\t"
                "xorl %[c], %[t]\n\t"
                "xorl %[d], %[t]\n\t"
                "addl %[t], %[e]\n\t" LA_SHA1_ROUND_END);
    else
        __asm__("movl %[b], %[t]\n\t"
                "andl %[c], %[t]\n\t"
                "addl %[t], %[e]\n\t"
                "movl %[b], %[t]\n\t"
                "xorl %[c], %[t]\n\t"
                "andl %[d], %[t]\n\t"
                "addl %[t], %[e]\n\t" LA_SHA1_ROUND_END);
#undef LA_SHA1_ROUND_END
}

// e += K + W[t], w pointing at W[t]; from t = 16 on W[t] is made first:
// rotl(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1).
template <std::uint32_t K, bool Schedule>
inline __attribute__((always_inline)) void asmAddKW(std::uint32_t &e, std::uint32_t *w) {
    std::uint32_t x;
    if constexpr (Schedule)
        __asm__("movl %[w3], %[x]\n\t"
                "xorl %[w8], %[x]\n\t"
                "xorl %[w14], %[x]\n\t"
                "xorl %[w16], %[x]\n\t"
                "roll $1, %[x]\n\t"
                "movl %[x], %[w0]\n\t"
                "leal %c[k](%q[e], %q[x]), %[e]\n\t"
                : [e] "+r"(e), [x] "=&r"(x), [w0] "=m"(w[0])
                : [w3] "m"(w[-3]), [w8] "m"(w[-8]), [w14] "m"(w[-14]), [w16] "m"(w[-16]),
                  [k] "i"(static_cast<std::int32_t>(K)));
    else
        __asm__("movl %[w0], %[x]\n\t"
                "leal %c[k](%q[e], %q[x]), %[e]\n\t"
                : [e] "+r"(e), [x] "=&r"(x)
                : [w0] "m"(w[0]), [k] "i"(static_cast<std::int32_t>(K)));
}

// Five rounds from W[t] at w: the names rotate once through all five.
template <Fn F, std::uint32_t K, int ScheduleFrom>
inline __attribute__((always_inline)) void asmFiveRounds(std::uint32_t (&v)[5], std::uint32_t *w) {
    std::uint32_t &a = v[0], &b = v[1], &c = v[2], &d = v[3], &e = v[4];
    asmAddKW<K, (ScheduleFrom <= 0)>(e, w);
    asmRoundTail<F>(a, b, c, d, e);
    asmAddKW<K, (ScheduleFrom <= 1)>(d, w + 1);
    asmRoundTail<F>(e, a, b, c, d);
    asmAddKW<K, (ScheduleFrom <= 2)>(c, w + 2);
    asmRoundTail<F>(d, e, a, b, c);
    asmAddKW<K, (ScheduleFrom <= 3)>(b, w + 3);
    asmRoundTail<F>(c, d, e, a, b);
    asmAddKW<K, (ScheduleFrom <= 4)>(a, w + 4);
    asmRoundTail<F>(b, c, d, e, a);
}

// Twenty rounds from W[t] at w with the schedule made in all of them
// (unrolled: a loop addressing the words through a pointer ran slower).
template <Fn F, std::uint32_t K>
inline __attribute__((always_inline)) void asmTwentyRounds(std::uint32_t (&v)[5], std::uint32_t *w) {
#pragma GCC unroll 4
    for (int i = 0; i < 20; i += 5) asmFiveRounds<F, K, 0>(v, w + i);
}

inline void asmCompressBlocks(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
    std::uint32_t w[80];
    for (; count > 0; --count, blocks += 64) {
        for (int t = 0; t < 16; ++t) w[t] = laLoadBE32(blocks + 4 * t);
        std::uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
        asmFiveRounds<Fn::CH, 0x5a827999, 5>(v, w);
        asmFiveRounds<Fn::CH, 0x5a827999, 5>(v, w + 5);
        asmFiveRounds<Fn::CH, 0x5a827999, 5>(v, w + 10);
        asmFiveRounds<Fn::CH, 0x5a827999, 1>(v, w + 15);
        asmTwentyRounds<Fn::PARITY, 0x6ed9eba1>(v, w + 20);
        asmTwentyRounds<Fn::MAJ, 0x8f1bbcdc>(v, w + 40);
        asmTwentyRounds<Fn::PARITY, 0xca62c1d6>(v, w + 60);
        for (int i = 0; i < 5; ++i) state[i] += v[i];
    }
    // The message words may be a key's (HMAC).
    laSecureZero(w, sizeof w);
}

}  // namespace

}  // namespace lasha1

#endif
