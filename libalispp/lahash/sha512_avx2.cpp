// SHA-512 compression with the message schedules of four blocks computed
// side by side in AVX2 registers (one block per 64-bit lane, one word of
// each block per step) while the scalar units run the rounds of the four
// blocks before them (with BMI2's rotations), rounds and steps in one asm
// statement.

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cpu/cpufeatures.h"
#include "labasic/latypes.h"
#include "labasic/lasecure.h"
#include "labasic/laupperclean.h"
#include "lahash/laendian.h"
#include "lahash/sha512_routines.h"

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

#include "lahash/sha512_asm_rounds.h"

#define LA_SHA512_INLINE __attribute__((always_inline)) inline

namespace {

// K[t] in each of four lanes, so that the schedule adds it from memory.
struct Sha512K4 {
    alignas(32) std::uint64_t k[80][4];
};

constexpr Sha512K4 makeK4() {
    Sha512K4 table{};
    for (int t = 0; t < 80; ++t)
        for (int lane = 0; lane < 4; ++lane) table.k[t][lane] = lasha512::K[t];
    return table;
}

constexpr Sha512K4 kK4 = makeK4();

// Fewer blocks go to the BMI2 routine: the first vector schedule runs
// beside no rounds and the frames cost their setting up and wiping, which
// for short inputs outweighs the scalar schedule; from eight blocks on the
// vector one wins. (This file's own copy of the scalar routine, compiled for
// AVX2, ran a fifth slower.)
constexpr std::size_t kMinVectorBlocks = 8;

// The shuffle that rotates each word right by one octet.
LA_SHA512_INLINE __m256i rotateOctetMask() {
    return _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11,
                            12, 13, 14, 15, 8);
}

// The frame of a schedule of four blocks, one block per lane: all 80 words
// (so that a step's reads lie at fixed distances from its own word, and a
// step run from the rounds of a block whose index is only known at run time
// costs no index arithmetic), the constants, and K + W at wk[4t + lane] for
// the rounds, all from one register (the asm below counts on these
// offsets).
struct ScheduleFrame {
    __m256i w[80];
    __m256i k[80];
    alignas(32) std::uint64_t wk[320];
};
static_assert(offsetof(ScheduleFrame, k) == 80 * sizeof(__m256i) &&
              offsetof(ScheduleFrame, wk) == 160 * sizeof(__m256i));

// The schedule of four blocks (a pointer may repeat the one before it) into
// a frame: load() makes words 0..15 (the steps, in asm below, the others).
struct QuadSchedule {
    const LaOctet *block[4];
    ScheduleFrame *frame;

    LA_SHA512_INLINE void store(int t) const {
        _mm256_store_si256(reinterpret_cast<__m256i *>(frame->wk + 4 * t), _mm256_add_epi64(frame->w[t], frame->k[t]));
    }

    LA_SHA512_INLINE void load() const {
        const __m256i bigEndian = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
                                                   3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
        for (int t = 0; t < 16; t += 4) {
            __m256i row[4];
            for (int lane = 0; lane < 4; ++lane)
                row[lane] = _mm256_shuffle_epi8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block[lane] + 8 * t)), bigEndian);
            const __m256i lo01 = _mm256_unpacklo_epi64(row[0], row[1]), hi01 = _mm256_unpackhi_epi64(row[0], row[1]);
            const __m256i lo23 = _mm256_unpacklo_epi64(row[2], row[3]), hi23 = _mm256_unpackhi_epi64(row[2], row[3]);
            __m256i *w = frame->w;
            w[t] = _mm256_permute2x128_si256(lo01, lo23, 0x20);
            w[t + 1] = _mm256_permute2x128_si256(hi01, hi23, 0x20);
            w[t + 2] = _mm256_permute2x128_si256(lo01, lo23, 0x31);
            w[t + 3] = _mm256_permute2x128_si256(hi01, hi23, 0x31);
            for (int i = 0; i < 4; ++i) store(t + i);
        }
    }

    static QuadSchedule at(const LaOctet *blocks, std::size_t count, ScheduleFrame *frame) {
        // Lanes past the last block repeat it; with no block left they are never read.
        QuadSchedule s{{blocks, blocks, blocks, blocks}, frame};
        for (std::size_t lane = 1; lane < count && lane < 4; ++lane) s.block[lane] = blocks + 128 * lane;
        for (std::size_t lane = count; lane > 0 && lane < 4; ++lane) s.block[lane] = blocks + 128 * (count - 1);
        return s;
    }
};

// One round in the asm of quadRounds, the working variables named by their
// roles: h += K + W (at kw), then the shared round with Sigma1 split.
#define LA_SHA512_AVX2_ROUND(I, A, B, D, E, F, G, H)                                                       \
    "addq 32*(" #I ")(%[kw]), %[" #H "]\n\t"                                                               \
    LA_SHA512_ROUND_TAIL(LA_SHA512_ADD_SIGMA1_SPLIT, LA_SHA512_BIG_SIGMA_RORX, A, B, D, E, F, G, H)

// Schedule step 16 + J of the four blocks ahead, w at the block's share of
// their frame: w[t] = sigma1(w[t - 2]) + w[t - 7] + sigma0(w[t - 15]) +
// w[t - 16], and K[t] + w[t] stored (the frame's K and K + W lie 80 and 160
// words past its W). In two halves, the second on from the first's ymm1, so
// that the rounds can take them two rounds apart.
#define LA_SHA512_AVX2_STEP_SIGMA0(J)                                                                      \
    "vmovdqa 32*(" #J "+1)(%[w]), %%ymm0\n\t"                                                              \
    "vpsrlq $1, %%ymm0, %%ymm1\n\t"                                                                        \
    "vpsllq $63, %%ymm0, %%ymm2\n\t"                                                                       \
    "vpor %%ymm2, %%ymm1, %%ymm1\n\t"                                                                      \
    "vpshufb %[rot8], %%ymm0, %%ymm2\n\t"                                                                  \
    "vpxor %%ymm2, %%ymm1, %%ymm1\n\t"                                                                     \
    "vpsrlq $7, %%ymm0, %%ymm0\n\t"                                                                        \
    "vpxor %%ymm0, %%ymm1, %%ymm1\n\t"                                                                     \
    "vpaddq 32*" #J "(%[w]), %%ymm1, %%ymm1\n\t"                                                           \
    "vpaddq 32*(" #J "+9)(%[w]), %%ymm1, %%ymm1\n\t"
#define LA_SHA512_AVX2_STEP_SIGMA1(J)                                                                      \
    "vmovdqa 32*(" #J "+14)(%[w]), %%ymm3\n\t"                                                             \
    "vpsrlq $19, %%ymm3, %%ymm4\n\t"                                                                       \
    "vpsllq $45, %%ymm3, %%ymm5\n\t"                                                                       \
    "vpor %%ymm5, %%ymm4, %%ymm4\n\t"                                                                      \
    "vpsrlq $61, %%ymm3, %%ymm5\n\t"                                                                       \
    "vpsllq $3, %%ymm3, %%ymm6\n\t"                                                                        \
    "vpor %%ymm6, %%ymm5, %%ymm5\n\t"                                                                      \
    "vpxor %%ymm5, %%ymm4, %%ymm4\n\t"                                                                     \
    "vpsrlq $6, %%ymm3, %%ymm3\n\t"                                                                        \
    "vpxor %%ymm3, %%ymm4, %%ymm4\n\t"                                                                     \
    "vpaddq %%ymm4, %%ymm1, %%ymm1\n\t"                                                                    \
    "vmovdqa %%ymm1, 32*(" #J "+16)(%[w])\n\t"                                                             \
    "vpaddq 32*(" #J "+96)(%[w]), %%ymm1, %%ymm1\n\t"                                                      \
    "vmovdqa %%ymm1, 32*(" #J "+176)(%[w])\n\t"
#define LA_SHA512_AVX2_STEP(J) LA_SHA512_AVX2_STEP_SIGMA0(J) LA_SHA512_AVX2_STEP_SIGMA1(J)

// Eight rounds from round I, the roles rotated one place a round, with
// S0 to S3 run before rounds 0, 2, 4 and 6.
#define LA_SHA512_AVX2_EIGHT(I, S0, S1, S2, S3)                                                            \
    S0                                                                                                     \
    LA_SHA512_AVX2_ROUND(I + 0, a, b, d, e, f, g, h)                                                       \
    LA_SHA512_AVX2_ROUND(I + 1, h, a, c, d, e, f, g)                                                       \
    S1                                                                                                     \
    LA_SHA512_AVX2_ROUND(I + 2, g, h, b, c, d, e, f)                                                       \
    LA_SHA512_AVX2_ROUND(I + 3, f, g, a, b, c, d, e)                                                       \
    S2                                                                                                     \
    LA_SHA512_AVX2_ROUND(I + 4, e, f, h, a, b, c, d)                                                       \
    LA_SHA512_AVX2_ROUND(I + 5, d, e, g, h, a, b, c)                                                       \
    S3                                                                                                     \
    LA_SHA512_AVX2_ROUND(I + 6, c, d, f, g, h, a, b)                                                       \
    LA_SHA512_AVX2_ROUND(I + 7, b, c, e, f, g, h, a)

// Sixteen rounds, with the four schedule steps of their share (half a step
// every two rounds) or none.
#define LA_SHA512_AVX2_SIXTEEN_STEPS                                                                       \
    LA_SHA512_AVX2_EIGHT(0, LA_SHA512_AVX2_STEP_SIGMA0(0), LA_SHA512_AVX2_STEP_SIGMA1(0),                  \
                         LA_SHA512_AVX2_STEP_SIGMA0(1), LA_SHA512_AVX2_STEP_SIGMA1(1))                     \
    LA_SHA512_AVX2_EIGHT(8, LA_SHA512_AVX2_STEP_SIGMA0(2), LA_SHA512_AVX2_STEP_SIGMA1(2),                  \
                         LA_SHA512_AVX2_STEP_SIGMA0(3), LA_SHA512_AVX2_STEP_SIGMA1(3))
#define LA_SHA512_AVX2_SIXTEEN_PLAIN LA_SHA512_AVX2_EIGHT(0, "", "", "", "") LA_SHA512_AVX2_EIGHT(8, "", "", "", "")

// Steps 16 to 19 of the schedule at w (the first schedule, beside no rounds).
LA_SHA512_INLINE void fourSteps(__m256i *w) {
    __asm__(LA_SHA512_AVX2_STEP(0) LA_SHA512_AVX2_STEP(1) LA_SHA512_AVX2_STEP(2) LA_SHA512_AVX2_STEP(3)
            :
            : [w] "r"(w), [rot8] "x"(rotateOctetMask())
            : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "memory");
}

// The 80 rounds of each of `here` blocks, block i's K + W read at kw + i
// (one word every four), the chaining words v updated; with WithSteps, the
// 16 schedule steps of the block's share of the four blocks ahead (at w + 16
// i) run among its first 64 rounds. One asm statement keeps the
// working variables in registers from the first block to the last, the
// rounds in turns of sixteen, a loop that stays in the processor's
// decoded-instruction cache (the 80 unrolled overflow it).
template <bool WithSteps>
LA_SHA512_INLINE void quadRounds(std::uint64_t (&v)[8], const std::uint64_t *kw, std::size_t here, __m256i *w) {
    const __m256i rot8 = rotateOctetMask();
    // Where kw stands for a block's last turn, and past the last block.
    const std::uint64_t *lastTurn = kw + 4 * 64;
    const std::uint64_t *const end = kw + here;
    std::uint64_t a, b, c, d, e, f, g, h, bc, t0, t1;
#define LA_SHA512_AVX2_LOAD                                                                                \
    "movq %[v0], %[a]\n\t"                                                                                 \
    "movq %[v1], %[b]\n\t"                                                                                 \
    "movq %[v2], %[c]\n\t"                                                                                 \
    "movq %[v3], %[d]\n\t"                                                                                 \
    "movq %[v4], %[e]\n\t"                                                                                 \
    "movq %[v5], %[f]\n\t"                                                                                 \
    "movq %[v6], %[g]\n\t"                                                                                 \
    "movq %[v7], %[h]\n\t"
// x += v[i], v[i] = x.
#define LA_SHA512_AVX2_FEED(X, I)                                                                          \
    "addq %[v" #I "], %[" #X "]\n\t"                                                                       \
    "movq %[" #X "], %[v" #I "]\n\t"
// A block: four turns of sixteen rounds (K + W and the steps' frame moving
// on a turn's worth each), the last sixteen, the chaining, then kw moved to
// the next block's lane (its four turns undone).
#define LA_SHA512_AVX2_BLOCKS(SIXTEEN)                                                                     \
    LA_SHA512_AVX2_LOAD                                                                                    \
    "2:\n\t"                                                                                               \
    "movq %[b], %[bc]\n\t"                                                                                 \
    "xorq %[c], %[bc]\n\t"                                                                                 \
    "1:\n\t"                                                                                               \
    SIXTEEN                                                                                                \
    "addq $512, %[kw]\n\t"                                                                                 \
    "addq $128, %[w]\n\t"                                                                                  \
    "cmpq %[lastTurn], %[kw]\n\t"                                                                          \
    "jne 1b\n\t"                                                                                           \
    LA_SHA512_AVX2_SIXTEEN_PLAIN                                                                           \
    LA_SHA512_AVX2_FEED(a, 0) LA_SHA512_AVX2_FEED(b, 1) LA_SHA512_AVX2_FEED(c, 2) LA_SHA512_AVX2_FEED(d, 3) \
    LA_SHA512_AVX2_FEED(e, 4) LA_SHA512_AVX2_FEED(f, 5) LA_SHA512_AVX2_FEED(g, 6) LA_SHA512_AVX2_FEED(h, 7) \
    "subq $2040, %[kw]\n\t"                                                                                \
    "addq $8, %[lastTurn]\n\t"                                                                             \
    "cmpq %[end], %[kw]\n\t"                                                                               \
    "jne 2b\n\t"
    // v is declared written as a whole and its words addressed one by one.
#define LA_SHA512_AVX2_OPERANDS                                                                            \
    : [a] "=&r"(a), [b] "=&r"(b), [c] "=&r"(c), [d] "=&r"(d), [e] "=&r"(e), [f] "=&r"(f), [g] "=&r"(g),   \
      [h] "=&r"(h), [bc] "=&r"(bc), [t0] "=&r"(t0), [t1] "=&r"(t1), [kw] "+r"(kw), [w] "+r"(w), "+m"(v),   \
      [lastTurn] "+m"(lastTurn)                                                                            \
    : [v0] "m"(v[0]), [v1] "m"(v[1]), [v2] "m"(v[2]), [v3] "m"(v[3]), [v4] "m"(v[4]), [v5] "m"(v[5]),       \
      [v6] "m"(v[6]), [v7] "m"(v[7]), [end] "m"(end), [rot8] "x"(rot8)                                      \
    : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "cc", "memory"
    if constexpr (WithSteps)
        __asm__(LA_SHA512_AVX2_BLOCKS(LA_SHA512_AVX2_SIXTEEN_STEPS) LA_SHA512_AVX2_OPERANDS);
    else
        __asm__(LA_SHA512_AVX2_BLOCKS(LA_SHA512_AVX2_SIXTEEN_PLAIN) LA_SHA512_AVX2_OPERANDS);
#undef LA_SHA512_AVX2_LOAD
#undef LA_SHA512_AVX2_FEED
#undef LA_SHA512_AVX2_BLOCKS
#undef LA_SHA512_AVX2_OPERANDS
}

}  // namespace

void laSha512CompressAvx2(std::uint64_t *state, const LaOctet *blocks, std::size_t count) {
    if (count < kMinVectorBlocks) {
        laSha512CompressBmi2(state, blocks, count);
        return;
    }
    // frame[buffer]: the four blocks being hashed and the next four.
    ScheduleFrame frame[2];
    std::uint64_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = state[i];
    {
        const LaUpperVectorsCleared cleared;
        for (ScheduleFrame &f : frame)
            for (int t = 0; t < 80; ++t) f.k[t] = _mm256_load_si256(reinterpret_cast<const __m256i *>(kK4.k[t]));
        int current = 0;
        QuadSchedule::at(blocks, count, &frame[0]).load();
        for (int t = 0; t < 64; t += 4) fourSteps(frame[0].w + t);
        while (count > 0) {
            const std::size_t here = count < 4 ? count : 4;
            const std::size_t left = count - here;
            const LaOctet *next = blocks + 128 * here;
            ScheduleFrame &ahead = frame[current ^ 1];
            if (left > 0) {
                QuadSchedule::at(next, left, &ahead).load();
                quadRounds<true>(v, frame[current].wk, here, ahead.w);
            } else {
                quadRounds<false>(v, frame[current].wk, here, ahead.w);
            }
            current ^= 1;
            blocks = next;
            count = left;
        }
    }
    for (int i = 0; i < 8; ++i) state[i] = v[i];
    // The chaining words and the message words may be a key's (HMAC).
    laSecureZero(v, sizeof v);
    for (ScheduleFrame &f : frame) {
        laSecureZero(f.w, sizeof f.w);
        laSecureZero(f.wk, sizeof f.wk);
    }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
