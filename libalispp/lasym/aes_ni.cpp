// AES kernels on the AES-NI instructions, and on VAES with 512-bit vectors
// for the bulk kernels. The schedules are those of LaRijndael (4-word
// blocks): on a little-endian host their octets are the AESENC / AESDEC
// round keys as they stand.

#include "lasym/aes_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "cpu/cpufeatures.h"
#include "labasic/laupperclean.h"
#include "lasym/aes_ni_ops.h"
#include "lasym/aes_vaes512_ops.h"

namespace {

// ---- 128-bit AES-NI ----

using namespace laaesni;
using namespace lavaes512;

// Runs AES on whole 16-octet blocks with the processor's AES instructions and hands out the kernel
// tables that point to these functions. The templates take the number of rounds as a constant, so
// their loops unroll fully; the dispatch functions turn the run-time `rounds` into that constant
// through laAesByRounds. For long inputs the 512-bit functions handle a multiple of 16 blocks and
// return that count, and the 128-bit ones finish from there, picking up the chaining block or
// counter that the wide pass stored. The accessors at the end test the processor's features before
// giving out a table, because the instructions fault where they are not supported.
template <bool Decrypt>
LA_TARGET_AESNI inline __m128i aesRound(__m128i b, __m128i k) {
    return Decrypt ? _mm_aesdec_si128(b, k) : _mm_aesenc_si128(b, k);
}

// The final AES round has no MixColumns step, so it needs its own instruction; using aesRound for
// it would give a wrong block.
template <bool Decrypt>
LA_TARGET_AESNI inline __m128i aesLast(__m128i b, __m128i k) {
    return Decrypt ? _mm_aesdeclast_si128(b, k) : _mm_aesenclast_si128(b, k);
}

// Uses Rounds + 1 keys: key 0 for whitening, keys 1 to Rounds - 1 for the middle rounds, key
// Rounds for the last. For 10 rounds that is keys 0 to 10, or 44 words of `rk`. When Decrypt is
// set the schedule must be that of the equivalent inverse cipher, because AESDEC applies
// InvMixColumns before it XORs the key.
template <unsigned int Rounds, bool Decrypt>
LA_TARGET_AESNI inline __m128i cryptOne(const std::uint32_t *rk, __m128i b) {
    b = _mm_xor_si128(b, roundKey(rk, 0));
#pragma GCC unroll 14
    for (unsigned int r = 1; r < Rounds; ++r) b = aesRound<Decrypt>(b, roundKey(rk, r));
    return aesLast<Decrypt>(b, roundKey(rk, Rounds));
}

// The block is fully loaded before the store, so `in` and `out` may be the same; neither needs
// alignment.
template <unsigned int Rounds, bool Decrypt>
LA_TARGET_AESNI void cryptBlock(const std::uint32_t *rk, const LaOctet *in, LaOctet *out) {
    store128(out, cryptOne<Rounds, Decrypt>(rk, load128(in)));
}

// Eight independent blocks per pass keep the AES unit busy.
template <unsigned int Rounds, bool Decrypt>
LA_TARGET_AESNI void cryptBlocks(const std::uint32_t *rk, const LaOctet *in, LaOctet *out, std::size_t blocks) {
    // 21 blocks make two passes of eight and leave five for the single-block loop below.
    for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
        __m128i b[8];
        __m128i k = roundKey(rk, 0);
#pragma GCC unroll 8
        // All eight blocks are read before the first store of the pass, which lets `out` be the
        // same buffer as `in`.
        for (int i = 0; i < 8; ++i) b[i] = _mm_xor_si128(load128(in + 16 * i), k);
#pragma GCC unroll 14
        for (unsigned int r = 1; r < Rounds; ++r) {
            k = roundKey(rk, r);
#pragma GCC unroll 8
            // The inner loop goes over the blocks, not the rounds: no block waits for another, so
            // a new AESENC or AESDEC can start while earlier ones are still in flight.
            for (int i = 0; i < 8; ++i) b[i] = aesRound<Decrypt>(b[i], k);
        }
        k = roundKey(rk, Rounds);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) store128(out + 16 * i, aesLast<Decrypt>(b[i], k));
    }
    for (; blocks > 0; --blocks, in += 16, out += 16) cryptBlock<Rounds, Decrypt>(rk, in, out);
}

// Serial by nature: the round keys stay in registers across blocks. The
// last round runs twice: once for the ciphertext, once with its key XOR the
// next block and the first key, which makes the next block's first state
// without an XOR on the chain.
template <unsigned int Rounds>
LA_TARGET_AESNI void cbcEncrypt(const std::uint32_t *rk, LaOctet *iv, const LaOctet *in, LaOctet *out,
                                std::size_t blocks) {
    // The code below reads the first block before it looks at the count, and decrements before
    // testing, so zero blocks would read input that is not there and wrap `blocks`.
    if (blocks == 0) return;
    __m128i k[Rounds + 1];
#pragma GCC unroll 15
    for (unsigned int r = 0; r <= Rounds; ++r) k[r] = roundKey(rk, r);
    // AESENCLAST ends by XORing its key, so this sum applies the last key of one block and the
    // whitening key of the next in one step.
    const __m128i lastThenFirst = _mm_xor_si128(k[Rounds], k[0]);
    // First state: iv XOR plaintext XOR key 0. The two terms that do not depend on the chain are
    // combined first.
    __m128i x = _mm_xor_si128(load128(iv), _mm_xor_si128(load128(in), k[0]));
    for (;;) {
#pragma GCC unroll 14
        for (unsigned int r = 1; r < Rounds; ++r) x = _mm_aesenc_si128(x, k[r]);
        const __m128i c = _mm_aesenclast_si128(x, k[Rounds]);
        // Stored before the next block is loaded. In place this is harmless, since it overwrites
        // only the plaintext block already taken into `x`.
        store128(out, c);
        if (--blocks == 0) {
            // The last ciphertext block becomes the iv, so a following call continues the same
            // chain.
            store128(iv, c);
            return;
        }
        in += 16;
        out += 16;
        // With S for the last round without its key, the ciphertext is S(x) ^ k[Rounds], and the
        // next state must be that ^ k[0] ^ next plaintext. This computes S(x) ^ (k[Rounds] ^ k[0]
        // ^ next plaintext), the same value, without waiting for `c`.
        x = _mm_aesenclast_si128(x, _mm_xor_si128(lastThenFirst, load128(in)));
    }
}

// N blocks per pass. Out of place the chaining blocks are read again from
// `in`, which leaves the registers to twelve blocks in flight; in place the
// ciphertext of eight stays in registers (spilled where they run short),
// read before any block is written.
template <unsigned int Rounds, bool InPlace, int N = InPlace ? 8 : 12>
LA_TARGET_AESNI void cbcDecryptPasses(const std::uint32_t *rk, __m128i &prev, const LaOctet *&in, LaOctet *&out,
                                      std::size_t &blocks) {
    // The parameters are references, so the caller continues where the passes stop. 30 blocks take
    // two passes of 12 out of place or three passes of 8 in place; either way 6 remain.
    for (; blocks >= N; blocks -= N, in += 16 * N, out += 16 * N) {
        __m128i c[N], b[N];
        __m128i k = roundKey(rk, 0);
#pragma GCC unroll 12
        for (int i = 0; i < N; ++i) {
            const __m128i ci = load128(in + 16 * i);
            // In place the stores below overwrite the ciphertext that later blocks of the pass
            // still need for chaining, so it is kept here.
            if (InPlace) c[i] = ci;
            b[i] = _mm_xor_si128(ci, k);
        }
#pragma GCC unroll 14
        for (unsigned int r = 1; r < Rounds; ++r) {
            k = roundKey(rk, r);
#pragma GCC unroll 12
            for (int i = 0; i < N; ++i) b[i] = _mm_aesdec_si128(b[i], k);
        }
        // AESDECLAST ends by XORing its key: the chaining block joins the key.
        k = roundKey(rk, Rounds);
        // The ciphertext block that chains into the next pass, taken before the stores and before
        // the loop step moves `in`.
        const __m128i last = InPlace ? c[N - 1] : load128(in + 16 * (N - 1));
        // Block 0 chains to the last ciphertext of the pass before, or to the iv in the first
        // pass; the others chain within the pass.
        store128(out, _mm_aesdeclast_si128(b[0], _mm_xor_si128(k, prev)));
#pragma GCC unroll 11
        for (int i = 1; i < N; ++i)
            store128(out + 16 * i,
                     _mm_aesdeclast_si128(b[i], _mm_xor_si128(k, InPlace ? c[i - 1] : load128(in + 16 * (i - 1)))));
        prev = last;
    }
}

template <unsigned int Rounds>
LA_TARGET_AESNI void cbcDecrypt(const std::uint32_t *rk, LaOctet *iv, const LaOctet *in, LaOctet *out,
                                std::size_t blocks) {
    // Carries the previous ciphertext block through the passes and then through the single blocks.
    __m128i prev = load128(iv);
    // Overlapping buffers other than the same one are not a use of this kernel.
    if (in == out)
        cbcDecryptPasses<Rounds, true>(rk, prev, in, out, blocks);
    else
        cbcDecryptPasses<Rounds, false>(rk, prev, in, out, blocks);
    // At most 11 blocks out of place, or 7 in place. The ciphertext is held in `c` across the
    // store, so this loop serves both cases.
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        const __m128i c = load128(in);
        store128(out, _mm_xor_si128(cryptOne<Rounds, true>(rk, c), prev));
        prev = c;
    }
    // Leaves the last ciphertext block for the next call; with zero blocks the iv is written back
    // unchanged.
    store128(iv, prev);
}

template <unsigned int Rounds>
LA_TARGET_AESNI void ctr32Encrypt(const std::uint32_t *rk, LaOctet *counter, const LaOctet *in, LaOctet *out,
                                  std::size_t blocks) {
    // The counter is kept with its last four octets in host order, so that a plain 32-bit add can
    // step it.
    __m128i ctr = swapCounter(load128(counter));
    // Adds to dword 3 only. FFFFFFFF steps to 00000000 with no carry into the first 12 octets, as
    // a 32-bit counter mode requires.
    const __m128i one = _mm_setr_epi32(0, 0, 0, 1);
    for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
        __m128i b[8];
        __m128i k = roundKey(rk, 0);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            // The block that is encrypted needs the counter back in big-endian order, so it is
            // swapped before the whitening key goes in.
            b[i] = _mm_xor_si128(swapCounter(ctr), k);
            ctr = _mm_add_epi32(ctr, one);
        }
#pragma GCC unroll 14
        for (unsigned int r = 1; r < Rounds; ++r) {
            k = roundKey(rk, r);
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) b[i] = _mm_aesenc_si128(b[i], k);
        }
        k = roundKey(rk, Rounds);
#pragma GCC unroll 8
        // Each input block is loaded before the store to the same position, so encrypting in place
        // works.
        for (int i = 0; i < 8; ++i) store128(out + 16 * i, _mm_xor_si128(_mm_aesenclast_si128(b[i], k), load128(in + 16 * i)));
    }
    for (; blocks > 0; --blocks, in += 16, out += 16) {
        store128(out, _mm_xor_si128(cryptOne<Rounds, false>(rk, swapCounter(ctr)), load128(in)));
        ctr = _mm_add_epi32(ctr, one);
    }
    // The counter ends at the first unused value, so the next call does not repeat key stream.
    store128(counter, swapCounter(ctr));
}

// ---- VAES, four blocks per 512-bit vector ----

// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined"
// vector and trip -Wmaybe-uninitialized in its own headers.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// One round on four blocks at once, one per 128-bit lane. `k` must hold the same round key in all
// four lanes.
template <bool Decrypt>
LA_TARGET_VAES inline __m512i aesRound4(__m512i b, __m512i k) {
    return Decrypt ? _mm512_aesdec_epi128(b, k) : _mm512_aesenc_epi128(b, k);
}

template <bool Decrypt>
LA_TARGET_VAES inline __m512i aesLast4(__m512i b, __m512i k) {
    return Decrypt ? _mm512_aesdeclast_epi128(b, k) : _mm512_aesenclast_epi128(b, k);
}

constexpr unsigned int VAES_VECTORS = 4;  // 16 blocks in flight
constexpr std::size_t VAES_BLOCKS = 4 * VAES_VECTORS;

// The wide kernels run the whole passes of 16 blocks, clear the upper
// halves of the vector registers and return their number of blocks; the
// caller runs the rest on AES-NI.
constexpr std::size_t wholePasses(std::size_t blocks) { return blocks - blocks % VAES_BLOCKS; }

// Returns the number of blocks done, always a multiple of 16: 37 blocks give 32, and fewer than 16
// give 0 with nothing read or written.
template <unsigned int Rounds, bool Decrypt>
LA_TARGET_VAES std::size_t cryptPassesVaes(const std::uint32_t *rk, const LaOctet *in, LaOctet *out,
                                           std::size_t blocks) {
    // Taken before the loop, which counts `blocks` down.
    const std::size_t passes = wholePasses(blocks);
    if (passes != 0) {
        // Lives only inside this branch, so it is destroyed before control returns to the 128-bit
        // code. A call without a whole pass skips it and the key broadcast.
        const LaUpperVectorsCleared cleared;
        __m512i k[Rounds + 1];
        broadcastRoundKeys4<Rounds>(rk, k);
        for (; blocks >= VAES_BLOCKS; blocks -= VAES_BLOCKS, in += 16 * VAES_BLOCKS, out += 16 * VAES_BLOCKS) {
            __m512i b[VAES_VECTORS];
#pragma GCC unroll 4
            for (unsigned int i = 0; i < VAES_VECTORS; ++i) b[i] = _mm512_xor_si512(load512(in + 64 * i), k[0]);
#pragma GCC unroll 14
            for (unsigned int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 4
                for (unsigned int i = 0; i < VAES_VECTORS; ++i) b[i] = aesRound4<Decrypt>(b[i], k[r]);
            }
#pragma GCC unroll 4
            for (unsigned int i = 0; i < VAES_VECTORS; ++i) store512(out + 64 * i, aesLast4<Decrypt>(b[i], k[Rounds]));
        }
    }
    return passes;
}

// Sixteen blocks per pass; the vector of the blocks before each four comes
// from the ciphertext in registers, so that `out` may overwrite `in`.
template <unsigned int Rounds>
LA_TARGET_VAES std::size_t cbcDecryptPassesVaes(const std::uint32_t *rk, LaOctet *iv, const LaOctet *in, LaOctet *out,
                                                std::size_t blocks) {
    const std::size_t passes = wholePasses(blocks);
    if (passes != 0) {
        const LaUpperVectorsCleared cleared;
        __m512i k[Rounds + 1];
        broadcastRoundKeys4<Rounds>(rk, k);
        // Lane 3 of `last` is the block before the next pass.
        __m512i last = _mm512_broadcast_i32x4(load128(iv));
        // Indices 0 to 7 pick quadwords of the first operand and 8 to 15 those of the second.
        // Listed from the top down, this puts 6 and 7 (lane 3 of the first) at the bottom and 8 to
        // 13 (lanes 0 to 2 of the second) above them.
        const __m512i shiftUp = _mm512_set_epi64(13, 12, 11, 10, 9, 8, 7, 6);
        for (; blocks >= VAES_BLOCKS; blocks -= VAES_BLOCKS, in += 16 * VAES_BLOCKS, out += 16 * VAES_BLOCKS) {
            __m512i c[VAES_VECTORS], b[VAES_VECTORS];
#pragma GCC unroll 4
            // All sixteen ciphertext blocks are in registers before any plaintext is stored.
            for (unsigned int i = 0; i < VAES_VECTORS; ++i) {
                c[i] = load512(in + 64 * i);
                b[i] = _mm512_xor_si512(c[i], k[0]);
            }
#pragma GCC unroll 14
            for (unsigned int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 4
                for (unsigned int i = 0; i < VAES_VECTORS; ++i) b[i] = _mm512_aesdec_epi128(b[i], k[r]);
            }
#pragma GCC unroll 4
            for (unsigned int i = 0; i < VAES_VECTORS; ++i) {
                // Lanes 3 of the vector before, then 0..2 of this one.
                const __m512i before = _mm512_permutex2var_epi64(i == 0 ? last : c[i - 1], shiftUp, c[i]);
                // For i = 0 in the first pass `before` is iv, c0, c1, c2, which lines up with the
                // decrypted blocks 0 to 3; for i = 1 it is c3, c4, c5, c6.
                store512(out + 64 * i, _mm512_xor_si512(_mm512_aesdeclast_epi128(b[i], k[Rounds]), before));
            }
            last = c[VAES_VECTORS - 1];
        }
        // Lane 3 holds the last ciphertext block processed; the caller's AES-NI remainder reads it
        // from `iv` as its chaining block.
        store128(iv, _mm512_extracti32x4_epi32(last, 3));
    }
    return passes;
}

template <unsigned int Rounds>
LA_TARGET_VAES std::size_t ctr32PassesVaes(const std::uint32_t *rk, LaOctet *counter, const LaOctet *in, LaOctet *out,
                                           std::size_t blocks) {
    const std::size_t passes = wholePasses(blocks);
    if (passes != 0) {
        const LaUpperVectorsCleared cleared;
        __m512i k[Rounds + 1];
        broadcastRoundKeys4<Rounds>(rk, k);
        Counters counters(counter);
        for (; blocks >= VAES_BLOCKS; blocks -= VAES_BLOCKS, in += 16 * VAES_BLOCKS, out += 16 * VAES_BLOCKS) {
            __m512i b[VAES_VECTORS];
            // Must leave the next sixteen counter blocks in `b` with key 0 already applied,
            // because the loop below starts at round 1.
            counters.next(k[0], b);
#pragma GCC unroll 14
            for (unsigned int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 4
                for (unsigned int i = 0; i < VAES_VECTORS; ++i) b[i] = _mm512_aesenc_epi128(b[i], k[r]);
            }
#pragma GCC unroll 4
            for (unsigned int i = 0; i < VAES_VECTORS; ++i) {
                store512(out + 64 * i, _mm512_xor_si512(_mm512_aesenclast_epi128(b[i], k[Rounds]), load512(in + 64 * i)));
            }
        }
        // Hands the advanced counter to the caller's remainder, which loads it from the same
        // place.
        counters.store(counter);
    }
    return passes;
}

#pragma GCC diagnostic pop

// ---- dispatch on the number of rounds ----

void niEncryptBlock(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out) {
    // `r` carries the round count only in its type, so decltype(r)::value can serve as a template
    // argument.
    laAesByRounds(rounds, [&](auto r) { cryptBlock<decltype(r)::value, false>(rk, in, out); });
}

void niDecryptBlock(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out) {
    laAesByRounds(rounds, [&](auto r) { cryptBlock<decltype(r)::value, true>(rk, in, out); });
}

void niEncryptBlocks(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out,
                     std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { cryptBlocks<decltype(r)::value, false>(rk, in, out, blocks); });
}

void niDecryptBlocks(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out,
                     std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { cryptBlocks<decltype(r)::value, true>(rk, in, out, blocks); });
}

void niCbcEncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in, LaOctet *out,
                        std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { cbcEncrypt<decltype(r)::value>(rk, iv, in, out, blocks); });
}

void niCbcDecryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in, LaOctet *out,
                        std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { cbcDecrypt<decltype(r)::value>(rk, iv, in, out, blocks); });
}

void niCtr32EncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter, const LaOctet *in,
                          LaOctet *out, std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) { ctr32Encrypt<decltype(r)::value>(rk, counter, in, out, blocks); });
}

void vaesEncryptBlocks(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out,
                       std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) {
        // For 35 blocks `done` is 32, and the AES-NI kernel takes the last 3 from octet 512 on.
        const std::size_t done = cryptPassesVaes<decltype(r)::value, false>(rk, in, out, blocks);
        cryptBlocks<decltype(r)::value, false>(rk, in + 16 * done, out + 16 * done, blocks - done);
    });
}

void vaesDecryptBlocks(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out,
                       std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) {
        const std::size_t done = cryptPassesVaes<decltype(r)::value, true>(rk, in, out, blocks);
        cryptBlocks<decltype(r)::value, true>(rk, in + 16 * done, out + 16 * done, blocks - done);
    });
}

void vaesCbcDecryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in,
                          LaOctet *out, std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) {
        // This must run first: it leaves in `iv` the chaining block that the remainder starts
        // from. Both pointers then move by the same offset, so the in == out test in cbcDecrypt
        // still recognises an in-place call.
        const std::size_t done = cbcDecryptPassesVaes<decltype(r)::value>(rk, iv, in, out, blocks);
        cbcDecrypt<decltype(r)::value>(rk, iv, in + 16 * done, out + 16 * done, blocks - done);
    });
}

void vaesCtr32EncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter, const LaOctet *in,
                            LaOctet *out, std::size_t blocks) {
    laAesByRounds(rounds, [&](auto r) {
        // Advances `counter` by `done`, so the remainder continues the key stream without a gap or
        // a repeat.
        const std::size_t done = ctr32PassesVaes<decltype(r)::value>(rk, counter, in, out, blocks);
        ctr32Encrypt<decltype(r)::value>(rk, counter, in + 16 * done, out + 16 * done, blocks - done);
    });
}

// Initialised by position, so the order must follow the fields of LaAesKernels. The two GCM
// entries stay null here because they depend on a further processor feature, tested in
// laAesNiKernels.
const LaAesKernels AES_NI = {"aes-ni",           niEncryptBlock,     niDecryptBlock,
                             niEncryptBlocks,    niDecryptBlocks,    niCbcEncryptBlocks,
                             niCbcDecryptBlocks, niCtr32EncryptBlocks, nullptr, nullptr};

// CBC encryption stays on the 128-bit kernel, since each block needs the ciphertext before it and
// wide vectors would have nothing to do in parallel. Single blocks stay there too.
const LaAesKernels VAES = {"vaes",             niEncryptBlock,     niDecryptBlock,
                           vaesEncryptBlocks,  vaesDecryptBlocks,  niCbcEncryptBlocks,
                           vaesCbcDecryptBlocks, vaesCtr32EncryptBlocks, nullptr, nullptr};

}  // namespace

// SSSE3 is required besides AES-NI because swapCounter uses its byte shuffle. The table is a
// function-local static, built once on the first successful call, and the returned pointer stays
// valid for the rest of the program.
const LaAesKernels *laAesNiKernels() {
    const auto &f = orvalis::platform::cpuFeatures();
    if (!f.aesni || !f.ssse3) return nullptr;
    static const LaAesKernels kernels = [&f] {
        LaAesKernels k = AES_NI;
        // Without PCLMULQDQ the set is still returned, with its GCM entries null; a caller has to
        // test them before use.
        if (f.pclmulqdq) {
            k.gcmEncryptBlocks = laGcmAesNiEncryptBlocks;
            k.gcmDecryptBlocks = laGcmAesNiDecryptBlocks;
        }
        return k;
    }();
    return &kernels;
}

const LaAesKernels *laAesVaesKernels() {
    const auto &f = orvalis::platform::cpuFeatures();
    // AES-NI and SSSE3 are needed as well, since this set runs remainders, single blocks and CBC
    // encryption on the 128-bit kernels. A missing feature gives null, not the narrower set.
    if (!f.aesni || !f.ssse3 || !f.avx2 || !f.avx512f || !f.vaes) return nullptr;
    static const LaAesKernels kernels = [&f] {
        LaAesKernels k = VAES;
        if (f.pclmulqdq && f.vpclmulqdq) {
            k.gcmEncryptBlocks = laGcmVaes512EncryptBlocks;
            k.gcmDecryptBlocks = laGcmVaes512DecryptBlocks;
        }
        return k;
    }();
    return &kernels;
}

#else

// On other processors both accessors still exist and return null, so callers need no conditional
// compilation.
const LaAesKernels *laAesNiKernels() { return nullptr; }
const LaAesKernels *laAesVaesKernels() { return nullptr; }

#endif
