// GCM over whole blocks on AES-NI and PCLMULQDQ: eight counter blocks per
// pass, the AES rounds interleaved with the GHASH of eight ciphertext
// blocks (Karatsuba products with H^8 .. H^1, one reduction per pass).
// Decryption hashes the input blocks of the same pass; encryption hashes
// the output blocks of the pass before, so both units work at once.

#include "lasym/aes_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "lahash/ghash128_clmul.h"
#include "lahash/ghash128_kernels.h"
#include "lasym/aes_ni_ops.h"

#define LA_TARGET_GCM __attribute__((target("aes,pclmul,ssse3")))

namespace {

using namespace laaesni;
using namespace laghash;

constexpr int PASS = 8;

// H^8 .. H^1 and the folded halves of each, for Karatsuba's middle products.
struct PassKeys {
    __m128i power[PASS], fold[PASS];
};

LA_TARGET_GCM PassKeys passKeys(const LaGhashTable &table) {
    PassKeys k;
    for (int i = 0; i < PASS; ++i) {
        k.power[i] = loadPower(table, POWERS - PASS + i);
        k.fold[i] = foldHalves(k.power[i]);
    }
    return k;
}

// One pass: out[i] = in[i] XOR E(counter + i) for eight blocks, and
// y = (y + h[0]) * H^8 + h[1] * H^7 + ... + h[7] * H for the eight blocks at `hashed`.
template <unsigned int Rounds>
LA_TARGET_GCM inline __m128i pass(const std::uint32_t *rk, __m128i &ctr, const PassKeys &keys, __m128i y,
                                  const LaOctet *hashed, const LaOctet *in, LaOctet *out) {
    const __m128i one = _mm_setr_epi32(0, 0, 0, 1);
    __m128i b[PASS];
    __m128i k = roundKey(rk, 0);
#pragma GCC unroll 8
    for (int i = 0; i < PASS; ++i) {
        b[i] = _mm_xor_si128(swapCounter(ctr), k);
        ctr = _mm_add_epi32(ctr, one);
    }
    const __m128i first = _mm_xor_si128(loadBlock(hashed), y);
    Wide acc = {_mm_clmulepi64_si128(first, keys.power[0], 0x00), _mm_clmulepi64_si128(foldHalves(first), keys.fold[0], 0x00),
                _mm_clmulepi64_si128(first, keys.power[0], 0x11)};
    // Rounds - 1 >= 9 middle rounds: the products of blocks 1..7 go to rounds 1..7.
#pragma GCC unroll 14
    for (unsigned int r = 1; r < Rounds; ++r) {
        k = roundKey(rk, r);
#pragma GCC unroll 8
        for (int i = 0; i < PASS; ++i) b[i] = _mm_aesenc_si128(b[i], k);
        if (r < PASS) accumulateKaratsuba(acc, loadBlock(hashed + 16 * r), keys.power[r], keys.fold[r]);
        // Keeps each round's products beside its AES rounds: scheduled freely,
        // the products run ahead and spill.
        __asm__("" : "+x"(acc.lo), "+x"(acc.mid), "+x"(acc.hi));
    }
    k = roundKey(rk, Rounds);
#pragma GCC unroll 8
    for (int i = 0; i < PASS; ++i) store128(out + 16 * i, _mm_xor_si128(_mm_aesenclast_si128(b[i], k), load128(in + 16 * i)));
    return reduce(finishKaratsuba(acc));
}

// The blocks after the last whole pass go through the single-routine kernels.
template <unsigned int Rounds, bool Decrypt>
LA_TARGET_GCM void gcmBlocks(const std::uint32_t *rk, LaOctet *counter, const LaGhashTable &table, LaOctet *yOctets,
                             const LaOctet *in, LaOctet *out, std::size_t blocks) {
    if (blocks >= PASS) {
        const PassKeys keys = passKeys(table);
        __m128i y = loadBlock(yOctets);
        if (!Decrypt) {
            // The first pass has no ciphertext to hash yet: plain counter mode.
            laAesNiKernels()->ctr32EncryptBlocks(rk, Rounds, counter, in, out, PASS);
            in += 16 * PASS;
            out += 16 * PASS;
            blocks -= PASS;
        }
        __m128i ctr = swapCounter(load128(counter));
        const LaOctet *hashed = Decrypt ? in : out - 16 * PASS;
        for (; blocks >= PASS; blocks -= PASS, in += 16 * PASS, out += 16 * PASS, hashed += 16 * PASS)
            y = pass<Rounds>(rk, ctr, keys, y, hashed, in, out);
        store128(counter, swapCounter(ctr));
        storeBlock(yOctets, y);
        // Encryption hashes its last pass after it.
        if (!Decrypt) laGhashClmulKernels()->absorb(table, yOctets, hashed, PASS);
    }
    if (blocks == 0) return;
    if (Decrypt) laGhashClmulKernels()->absorb(table, yOctets, in, blocks);
    laAesNiKernels()->ctr32EncryptBlocks(rk, Rounds, counter, in, out, blocks);
    if (!Decrypt) laGhashClmulKernels()->absorb(table, yOctets, out, blocks);
}

}  // namespace

void laGcmAesNiEncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter,
                             const LaGhashTable &table, LaOctet *y, const LaOctet *in, LaOctet *out,
                             std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { gcmBlocks<decltype(r)::value, false>(rk, counter, table, y, in, out, blocks); });
}

void laGcmAesNiDecryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter,
                             const LaGhashTable &table, LaOctet *y, const LaOctet *in, LaOctet *out,
                             std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { gcmBlocks<decltype(r)::value, true>(rk, counter, table, y, in, out, blocks); });
}

#endif
