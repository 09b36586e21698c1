// GCM over whole blocks on VAES and VPCLMULQDQ with 512-bit vectors
// (AVX-512F): 16 or 32 counter blocks per pass, four per vector, the AES
// rounds interleaved with the GHASH of as many ciphertext blocks (Karatsuba
// products with the powers of H, one reduction per pass). Decryption hashes
// the input of the same pass, encryption output written before; the blocks
// after the last whole pass go to the 128-bit GCM kernels.

#include "lasym/aes_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "labasic/laupperclean.h"
#include "lahash/ghash128_clmul.h"
#include "lahash/ghash128_kernels.h"
#include "lasym/aes_vaes512_ops.h"

#define LA_TARGET_GCM512 __attribute__((target("aes,pclmul,ssse3,avx2,avx512f,vaes,vpclmulqdq")))

// As in aes_vaes512_ops.h.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace {

using namespace laghash;
using namespace lavaes512;

// Passes of 16 blocks, four vectors, with H^16 .. H^1 from the table; runs
// of at least LONG_RUN blocks take passes of 32, eight vectors, with
// H^32 .. H^17 made for the call: one reduction per pass is the chain each
// pass waits for.
constexpr unsigned int SHORT = 4, LONG = 8;
constexpr std::size_t LONG_RUN = 128;

LA_TARGET_GCM512 inline __m512i fold512(__m512i v) { return _mm512_xor_si512(v, _mm512_shuffle_epi32(v, _MM_PERM_BADC)); }

// Vector v multiplies blocks 4v .. 4v + 3 by H^(4V - 4v) .. H^(4V - 4v - 3);
// the running value is multiplied by H^4V (`first`) on its own.
template <unsigned int V>
struct PassKeys {
    __m512i power[V], fold[V];
    __m128i first;
};

LA_TARGET_GCM512 PassKeys<SHORT> shortKeys(const LaGhashTable &table) {
    PassKeys<SHORT> k;
    for (unsigned int v = 0; v < SHORT; ++v) {
        k.power[v] = _mm512_load_si512(table.powers[4 * v]);
        k.fold[v] = fold512(k.power[v]);
    }
    k.first = loadPower(table, 0);
    return k;
}

// H^32 .. H^17 as H^16 times each power of the table, then the table's own.
LA_TARGET_GCM512 PassKeys<LONG> longKeys(const LaGhashTable &table, const PassKeys<SHORT> &shortKeys) {
    PassKeys<LONG> k;
    alignas(64) __m128i higher[POWERS];
    for (int i = 0; i < POWERS; ++i) higher[i] = reduce(multiply(shortKeys.first, loadPower(table, i)));
    for (unsigned int v = 0; v < SHORT; ++v) {
        k.power[v] = _mm512_load_si512(&higher[4 * v]);
        k.fold[v] = fold512(k.power[v]);
        k.power[SHORT + v] = shortKeys.power[v];
        k.fold[SHORT + v] = shortKeys.fold[v];
    }
    k.first = higher[0];
    return k;
}

// The octets of each 128-bit lane in reverse order (the GHASH form).
LA_TARGET_GCM512 inline __m512i reflect4(__m512i v) { return _mm512_shuffle_epi32(byteSwap32(v), _MM_PERM_ABCD); }

struct Wide4 {
    __m512i lo, mid, hi;
};

LA_TARGET_GCM512 inline void accumulate4(Wide4 &acc, __m512i x, __m512i key, __m512i keyFold) {
    acc.lo = _mm512_xor_si512(acc.lo, _mm512_clmulepi64_epi128(x, key, 0x00));
    acc.hi = _mm512_xor_si512(acc.hi, _mm512_clmulepi64_epi128(x, key, 0x11));
    acc.mid = _mm512_xor_si512(acc.mid, _mm512_clmulepi64_epi128(fold512(x), keyFold, 0x00));
}

LA_TARGET_GCM512 inline __m128i sumLanes(__m512i v) {
    const __m256i half = _mm256_xor_si256(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    return _mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
}

// One pass: 4V blocks of counter mode, and y = (y + h[0]) * H^4V + ... + h[4V - 1] * H
// for the 4V blocks at `hashed`. Only y's own product and the reduction
// wait for the pass before: the products of the blocks are summed first.
template <unsigned int Rounds, unsigned int V>
LA_TARGET_GCM512 inline __m128i pass(const __m512i *k, Counters &counters, const PassKeys<V> &keys, __m128i y,
                                     const LaOctet *hashed, const LaOctet *in, LaOctet *out) {
    __m512i b[V];
    counters.next(k[0], b);
    Wide4 acc = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
    accumulate4(acc, reflect4(load512(hashed)), keys.power[0], keys.fold[0]);
#pragma GCC unroll 14
    for (unsigned int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 8
        for (unsigned int i = 0; i < V; ++i) b[i] = _mm512_aesenc_epi128(b[i], k[r]);
        if (r < V) accumulate4(acc, reflect4(load512(hashed + 64 * r)), keys.power[r], keys.fold[r]);
    }
#pragma GCC unroll 8
    for (unsigned int i = 0; i < V; ++i)
        store512(out + 64 * i, _mm512_xor_si512(_mm512_aesenclast_epi128(b[i], k[Rounds]), load512(in + 64 * i)));
    const __m128i lo = sumLanes(acc.lo), hi = sumLanes(acc.hi);
    const Wide running = multiply(y, keys.first);
    return reduce({_mm_xor_si128(lo, running.lo),
                   _mm_xor_si128(_mm_xor_si128(sumLanes(acc.mid), _mm_xor_si128(lo, hi)), running.mid),
                   _mm_xor_si128(hi, running.hi)});
}

// Encryption hashes the output `lag` blocks behind, so that a pass never
// waits for its own ciphertext; the last `lag` blocks are hashed after.
template <unsigned int Rounds, bool Decrypt>
LA_TARGET_GCM512 void gcmBlocks(const std::uint32_t *rk, LaOctet *counter, const LaGhashTable &table,
                                LaOctet *yOctets, const LaOctet *in, LaOctet *out, std::size_t blocks) {
    constexpr std::size_t SHORT_BLOCKS = 4 * SHORT, LONG_BLOCKS = 4 * LONG;
    if (blocks >= (Decrypt ? SHORT_BLOCKS : 2 * SHORT_BLOCKS)) {
        const LaUpperVectorsCleared cleared;
        const PassKeys<SHORT> keys = shortKeys(table);
        __m512i k[Rounds + 1];
        broadcastRoundKeys4<Rounds>(rk, k);
        const bool longPasses = blocks >= LONG_RUN;
        const std::size_t lag = Decrypt ? 0 : longPasses ? LONG_BLOCKS : SHORT_BLOCKS;
        if (!Decrypt) {
            laAesVaesKernels()->ctr32EncryptBlocks(rk, Rounds, counter, in, out, lag);
            in += 16 * lag;
            out += 16 * lag;
            blocks -= lag;
        }
        Counters counters(counter);
        __m128i y = loadBlock(yOctets);
        const LaOctet *hashed = Decrypt ? in : out - 16 * lag;
        if (longPasses) {
            const PassKeys<LONG> wide = longKeys(table, keys);
            for (; blocks >= LONG_BLOCKS; blocks -= LONG_BLOCKS, in += 16 * LONG_BLOCKS, out += 16 * LONG_BLOCKS,
                                          hashed += 16 * LONG_BLOCKS)
                y = pass<Rounds, LONG>(k, counters, wide, y, hashed, in, out);
        }
        for (; blocks >= SHORT_BLOCKS; blocks -= SHORT_BLOCKS, in += 16 * SHORT_BLOCKS, out += 16 * SHORT_BLOCKS,
                                       hashed += 16 * SHORT_BLOCKS)
            y = pass<Rounds, SHORT>(k, counters, keys, y, hashed, in, out);
        counters.store(counter);
        storeBlock(yOctets, y);
        if (!Decrypt) laGhashVpclmulKernels()->absorb(table, yOctets, hashed, lag);
    }
    if (blocks == 0) return;
    (Decrypt ? laGcmAesNiDecryptBlocks : laGcmAesNiEncryptBlocks)(rk, Rounds, counter, table, yOctets, in, out, blocks);
}

}  // namespace

#pragma GCC diagnostic pop

void laGcmVaes512EncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter,
                               const LaGhashTable &table, LaOctet *y, const LaOctet *in, LaOctet *out,
                               std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { gcmBlocks<decltype(r)::value, false>(rk, counter, table, y, in, out, blocks); });
}

void laGcmVaes512DecryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter,
                               const LaGhashTable &table, LaOctet *y, const LaOctet *in, LaOctet *out,
                               std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { gcmBlocks<decltype(r)::value, true>(rk, counter, table, y, in, out, blocks); });
}

#endif
