// GCM over whole blocks on VAES and VPCLMULQDQ with 256-bit vectors (AVX2,
// no AVX-512): sixteen counter blocks per pass, two per vector, the AES
// rounds interleaved with the GHASH of sixteen ciphertext blocks (Karatsuba
// products with H^16 .. H^1, one reduction per pass). Decryption hashes the
// input of the same pass, encryption the output of the pass before; the
// blocks after the last whole pass go to the 128-bit GCM kernels.

#include "lasym/aes_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "labasic/laupperclean.h"
#include "lahash/ghash128_clmul.h"
#include "lahash/ghash128_kernels.h"
#include "lasym/aes_vaes256_ops.h"

#define LA_TARGET_GCM256 __attribute__((target("aes,pclmul,ssse3,avx2,vaes,vpclmulqdq")))

namespace {

using namespace laghash;
using namespace lavaes256;

constexpr int VECTORS = 8;
constexpr std::size_t PASS = 2 * VECTORS;

LA_TARGET_GCM256 inline __m256i fold256(__m256i v) { return _mm256_xor_si256(v, _mm256_shuffle_epi32(v, 0x4E)); }

// Vector v multiplies blocks 2v and 2v + 1 by H^(16 - 2v) and H^(15 - 2v).
struct PassKeys {
    __m256i power[VECTORS], fold[VECTORS];
};

LA_TARGET_GCM256 PassKeys passKeys(const LaGhashTable &table) {
    PassKeys k;
    for (int v = 0; v < VECTORS; ++v) {
        k.power[v] = _mm256_load_si256(reinterpret_cast<const __m256i *>(table.powers[2 * v]));
        k.fold[v] = fold256(k.power[v]);
    }
    return k;
}

LA_TARGET_GCM256 inline __m256i reflect2(__m256i v) {
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                             15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_shuffle_epi8(v, reverse);
}

struct Wide2 {
    __m256i lo, mid, hi;
};

LA_TARGET_GCM256 inline void accumulate2(Wide2 &acc, __m256i x, __m256i key, __m256i keyFold) {
    acc.lo = _mm256_xor_si256(acc.lo, _mm256_clmulepi64_epi128(x, key, 0x00));
    acc.hi = _mm256_xor_si256(acc.hi, _mm256_clmulepi64_epi128(x, key, 0x11));
    acc.mid = _mm256_xor_si256(acc.mid, _mm256_clmulepi64_epi128(fold256(x), keyFold, 0x00));
}

LA_TARGET_GCM256 inline __m128i sumLanes(__m256i v) {
    return _mm_xor_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// One pass: sixteen blocks of counter mode, and y = (y + h[0]) * H^16 + ... + h[15] * H
// for the sixteen blocks at `hashed`. `ctr` holds the counters of the next
// two blocks, dword 3 of each lane in host order.
template <unsigned int Rounds>
LA_TARGET_GCM256 inline __m128i pass(const __m256i *k, __m256i &ctr, const PassKeys &keys, __m128i y,
                                     const LaOctet *hashed, const LaOctet *in, LaOctet *out) {
    const __m256i step = _mm256_setr_epi32(0, 0, 0, 2, 0, 0, 0, 2);
    __m256i b[VECTORS];
#pragma GCC unroll 8
    for (int i = 0; i < VECTORS; ++i) {
        b[i] = _mm256_xor_si256(swapCounters(ctr), k[0]);
        ctr = _mm256_add_epi32(ctr, step);
    }
    Wide2 acc = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    accumulate2(acc, _mm256_xor_si256(reflect2(load256(hashed)), _mm256_zextsi128_si256(y)), keys.power[0], keys.fold[0]);
#pragma GCC unroll 14
    for (unsigned int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 8
        for (int i = 0; i < VECTORS; ++i) b[i] = _mm256_aesenc_epi128(b[i], k[r]);
        if (r < VECTORS) accumulate2(acc, reflect2(load256(hashed + 32 * r)), keys.power[r], keys.fold[r]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < VECTORS; ++i)
        store256(out + 32 * i, _mm256_xor_si256(_mm256_aesenclast_epi128(b[i], k[Rounds]), load256(in + 32 * i)));
    const __m128i lo = sumLanes(acc.lo), hi = sumLanes(acc.hi);
    return reduce({lo, _mm_xor_si128(sumLanes(acc.mid), _mm_xor_si128(lo, hi)), hi});
}

template <unsigned int Rounds, bool Decrypt>
LA_TARGET_GCM256 void gcmBlocks(const std::uint32_t *rk, LaOctet *counter, const LaGhashTable &table,
                                LaOctet *yOctets, const LaOctet *in, LaOctet *out, std::size_t blocks) {
    if (blocks >= (Decrypt ? PASS : 2 * PASS)) {
        const LaUpperVectorsCleared cleared;
        const PassKeys keys = passKeys(table);
        __m256i k[Rounds + 1];
        broadcastRoundKeys<Rounds>(rk, k);
        if (!Decrypt) {
            // The first pass has no ciphertext to hash yet: plain counter mode.
            laAesVaes256Kernels()->ctr32EncryptBlocks(rk, Rounds, counter, in, out, PASS);
            in += 16 * PASS;
            out += 16 * PASS;
            blocks -= PASS;
        }
        __m256i ctr = firstCounters(counter);
        __m128i y = loadBlock(yOctets);
        const LaOctet *hashed = Decrypt ? in : out - 16 * PASS;
        for (; blocks >= PASS; blocks -= PASS, in += 16 * PASS, out += 16 * PASS, hashed += 16 * PASS)
            y = pass<Rounds>(k, ctr, keys, y, hashed, in, out);
        storeCounter(counter, ctr);
        storeBlock(yOctets, y);
        // Encryption hashes its last pass after it.
        if (!Decrypt) laGhashVpclmulKernels()->absorb(table, yOctets, hashed, PASS);
    }
    if (blocks == 0) return;
    (Decrypt ? laGcmAesNiDecryptBlocks : laGcmAesNiEncryptBlocks)(rk, Rounds, counter, table, yOctets, in, out, blocks);
}

}  // namespace

void laGcmVaes256EncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter,
                               const LaGhashTable &table, LaOctet *y, const LaOctet *in, LaOctet *out,
                               std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { gcmBlocks<decltype(r)::value, false>(rk, counter, table, y, in, out, blocks); });
}

void laGcmVaes256DecryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter,
                               const LaGhashTable &table, LaOctet *y, const LaOctet *in, LaOctet *out,
                               std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { gcmBlocks<decltype(r)::value, true>(rk, counter, table, y, in, out, blocks); });
}

#endif
