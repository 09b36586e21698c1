// SHA-512 compression with the message schedules of four blocks computed
// side by side in AVX2 registers (one block per 64-bit lane, one word of
// each block per step) while the scalar units run the rounds of the four
// blocks before them (with BMI2's rotations).

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cpu/cpufeatures.h"
#include "labasic/latypes.h"
#include "labasic/lasecure.h"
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

// A single block goes to the BMI2 routine: the first vector schedule runs
// beside no rounds, and for one block that costs more than the scalar
// schedule; from two blocks on the vector one wins. (This file's own copy of
// the scalar routine, compiled for AVX2, ran a fifth slower.)
constexpr std::size_t kMinVectorBlocks = 2;

template <int N> LA_SHA512_INLINE __m256i rotr(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi64(x, N), _mm256_slli_epi64(x, 64 - N));
}

// A rotation by whole octets is one shuffle.
LA_SHA512_INLINE __m256i rotr8(__m256i x) {
    const __m256i octets = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8, 1, 2, 3, 4, 5, 6, 7,
                                            0, 9, 10, 11, 12, 13, 14, 15, 8);
    return _mm256_shuffle_epi8(x, octets);
}

LA_SHA512_INLINE __m256i sigma0(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<1>(x), rotr8(x)), _mm256_srli_epi64(x, 7));
}

LA_SHA512_INLINE __m256i sigma1(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<19>(x), rotr<61>(x)), _mm256_srli_epi64(x, 6));
}

// The schedule of four blocks (a pointer may repeat the one before it), one
// block per lane: load() reads words 0..15, step(t) for t = 16..79 makes
// word t from the ones before it; every word also leaves as K + W at
// wk[4t + lane]. All 80 words are kept, so that a step's reads are at fixed
// distances from its own word: a step run from the rounds of a block whose
// index is only known at run time costs no index arithmetic.
// The words and the constants in one frame, so that a schedule step finds
// both from one register.
struct ScheduleFrame {
    __m256i w[80];
    __m256i k[80];
};
constexpr std::ptrdiff_t kFrameK = offsetof(ScheduleFrame, k) / sizeof(__m256i);

struct QuadSchedule {
    const LaOctet *block[4];
    __m256i *w;
    std::uint64_t *wk;

    LA_SHA512_INLINE void store(int t) const {
        _mm256_store_si256(reinterpret_cast<__m256i *>(wk + 4 * t), _mm256_add_epi64(w[t], w[kFrameK + t]));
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
            w[t] = _mm256_permute2x128_si256(lo01, lo23, 0x20);
            w[t + 1] = _mm256_permute2x128_si256(hi01, hi23, 0x20);
            w[t + 2] = _mm256_permute2x128_si256(lo01, lo23, 0x31);
            w[t + 3] = _mm256_permute2x128_si256(hi01, hi23, 0x31);
            for (int i = 0; i < 4; ++i) store(t + i);
        }
    }

    LA_SHA512_INLINE void step(int t) const {
        w[t] = _mm256_add_epi64(_mm256_add_epi64(sigma1(w[t - 2]), w[t - 7]),
                                _mm256_add_epi64(sigma0(w[t - 15]), w[t - 16]));
        store(t);
    }

    // The same schedule `shift` words on (the pointers moved, the lanes kept).
    LA_SHA512_INLINE QuadSchedule from(int shift) const { return {{}, w + shift, wk + 4 * shift}; }

    static QuadSchedule at(const LaOctet *blocks, std::size_t count, __m256i *w, std::uint64_t *wk) {
        // Lanes past the last block repeat it; with no block left they are never read.
        QuadSchedule s{{blocks, blocks, blocks, blocks}, w, wk};
        for (std::size_t lane = 1; lane < count && lane < 4; ++lane) s.block[lane] = blocks + 128 * lane;
        for (std::size_t lane = count; lane > 0 && lane < 4; ++lane) s.block[lane] = blocks + 128 * (count - 1);
        return s;
    }
};

// The rounds of the four blocks of wk (the first `here` of them), with the
// 64 steps of `ahead` spread over them: steps 16 + 16 * lane + q in the
// block's quarters q = 0..15; the rounds in turns of sixteen, the last turn
// (no steps left) apart so that no turn tests for them.
template <bool WithAhead>
LA_SHA512_INLINE void quadRounds(std::uint64_t *state, const std::uint64_t *kw, std::size_t here,
                                 const QuadSchedule &ahead) {
    for (std::size_t lane = 0; lane < here; ++lane) {
        const QuadSchedule part = ahead.from(16 * static_cast<int>(lane));
        std::uint64_t v[9];
        lasha512::asmStart(v, state);
        const auto turn = [&v, kw, lane, &part](int base, bool steps) __attribute__((always_inline)) {
            const std::uint64_t *p = kw + 4 * base + lane;
            const QuadSchedule at = part.from(base / 4);
            lasha512::asmSixteenRounds(
                v,
                [p](int i, std::uint64_t a, std::uint64_t b, std::uint64_t &d, std::uint64_t e, std::uint64_t f,
                    std::uint64_t g, std::uint64_t &h, std::uint64_t &bc) __attribute__((always_inline)) {
                    lasha512::asmRound<true>(a, b, d, e, f, g, h, bc, p[4 * i]);
                },
                [&at, steps](int q) {
                    if (steps) at.step(16 + q);
                });
        };
#pragma GCC unroll 1
        for (int base = 0; base < 64; base += 16) turn(base, WithAhead);
        turn(64, false);
        lasha512::asmFinish(v, state);
    }
}

}  // namespace

void laSha512CompressAvx2(std::uint64_t *state, const LaOctet *blocks, std::size_t count) {
    if (count < kMinVectorBlocks) {
        laSha512CompressBmi2(state, blocks, count);
        return;
    }
    // wk[buffer]: the four blocks being hashed and the next four.
    alignas(32) std::uint64_t wk[2][320];
    ScheduleFrame frame;
    for (int t = 0; t < 80; ++t) frame.k[t] = _mm256_load_si256(reinterpret_cast<const __m256i *>(kK4.k[t]));
    __m256i *w = frame.w;
    int current = 0;
    const QuadSchedule first = QuadSchedule::at(blocks, count, w, wk[0]);
    first.load();
    for (int t = 16; t < 80; ++t) first.step(t);
    while (count > 0) {
        const std::size_t here = count < 4 ? count : 4;
        const std::size_t left = count - here;
        const LaOctet *next = blocks + 128 * here;
        const std::uint64_t *kw = wk[current];
        const QuadSchedule ahead = QuadSchedule::at(next, left, w, wk[current ^ 1]);
        if (left > 0) {
            ahead.load();
            quadRounds<true>(state, kw, here, ahead);
        } else {
            quadRounds<false>(state, kw, here, ahead);
        }
        current ^= 1;
        blocks = next;
        count = left;
    }
    laSecureZero(wk, sizeof wk);
    laSecureZero(frame.w, sizeof frame.w);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
