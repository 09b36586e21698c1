// Table-driven AES kernels with the 4-word state held in fixed words:
// whitening, one single round, (Nr - 2) / 2 double rounds, the last round.

#include <cstring>

#include "labasic/lasecure.h"
#include "lasym/aes_kernels.h"
#include "lasym/larijndael_tables.h"

using namespace larijndael;

namespace {

// Computes AES with table lookups on four 32-bit words and builds the block, CBC and counter modes
// on top of it. Every mode goes through Cipher::block, one block at a time, which reads its whole
// input before writing, so the modes can work in place. The caller's `iv` or `counter` is the only
// state that lasts between calls: each mode updates it after every block, so a long message may be
// split over several calls.
inline std::uint32_t load(const LaOctet *p) { return packWord(p[0], p[1], p[2], p[3]); }

inline void store(LaOctet *p, std::uint32_t w) {
    p[0] = octetOf(w, 0);
    p[1] = octetOf(w, 1);
    p[2] = octetOf(w, 2);
    p[3] = octetOf(w, 3);
}

// One body serves both directions: the parameter selects the tables and the way the rows shift.
// Decryption needs the schedule of the equivalent inverse cipher, whose rounds have the same shape
// as those of encryption.
template <bool Decrypt>
struct Cipher {
    static constexpr const RoundTables &T = Decrypt ? TD : TE;
    static constexpr const std::array<std::uint32_t, 256> &LAST = Decrypt ? INV_SBOX_WORDS : SBOX_WORDS;
    // Column j takes row k from column j + k (encryption: shifts 1, 2, 3)
    // or j - k (decryption: shifts 3, 2, 1), modulo 4.
    static constexpr unsigned int src(unsigned int j, unsigned int k) {
        // Encryption, column 3, row 2: (3 + 2) & 3 = 1. Decryption, column 1, row 3: (1 + 4 - 3) &
        // 3 = 2; adding 4 keeps the difference from going below zero.
        return (Decrypt ? j + 4 - k : j + k) & 3;
    }

    // `in` and `out` must be different arrays: every output word draws on all four input words, so
    // writing out[0] over in[0] would spoil the other three.
    static inline void round(const std::uint32_t in[4], std::uint32_t out[4], const std::uint32_t *rk) {
        out[0] = T[0][octetOf(in[src(0, 0)], 0)] ^ T[1][octetOf(in[src(0, 1)], 1)] ^
                 T[2][octetOf(in[src(0, 2)], 2)] ^ T[3][octetOf(in[src(0, 3)], 3)] ^ rk[0];
        out[1] = T[0][octetOf(in[src(1, 0)], 0)] ^ T[1][octetOf(in[src(1, 1)], 1)] ^
                 T[2][octetOf(in[src(1, 2)], 2)] ^ T[3][octetOf(in[src(1, 3)], 3)] ^ rk[1];
        out[2] = T[0][octetOf(in[src(2, 0)], 0)] ^ T[1][octetOf(in[src(2, 1)], 1)] ^
                 T[2][octetOf(in[src(2, 2)], 2)] ^ T[3][octetOf(in[src(2, 3)], 3)] ^ rk[2];
        out[3] = T[0][octetOf(in[src(3, 0)], 0)] ^ T[1][octetOf(in[src(3, 1)], 1)] ^
                 T[2][octetOf(in[src(3, 2)], 2)] ^ T[3][octetOf(in[src(3, 3)], 3)] ^ rk[3];
    }

    // The last round has no column mixing, so each lookup supplies just one octet of the result:
    // the mask keeps the octet of row k and drops the rest.
    static inline std::uint32_t lastColumn(const std::uint32_t in[4], unsigned int j, std::uint32_t rk) {
        return (LAST[octetOf(in[src(j, 0)], 0)] & 0x000000FFu) ^ (LAST[octetOf(in[src(j, 1)], 1)] & 0x0000FF00u) ^
               (LAST[octetOf(in[src(j, 2)], 2)] & 0x00FF0000u) ^ (LAST[octetOf(in[src(j, 3)], 3)] & 0xFF000000u) ^
               rk;
    }

    // For 10 rounds: key 0 whitens, key 1 serves the single round, r = 2, 4, 6, 8 use keys 2 to 9
    // in pairs, and key 10 ends. The scheme relies on an even number of rounds.
    static void block(const std::uint32_t *rk, unsigned int rounds, const LaOctet *input, LaOctet *output) {
        std::uint32_t s[4], t[4];
        for (unsigned int j = 0; j < 4; ++j) s[j] = load(input + 4 * j) ^ rk[j];
        round(s, t, rk + 4);
        // Each pair goes from `t` to `s` and back, so the state is in `t` when the loop ends,
        // whatever the number of rounds.
        for (unsigned int r = 2; r < rounds; r += 2) {
            round(t, s, rk + 4 * r);
            round(s, t, rk + 4 * r + 4);
        }
        const std::uint32_t *last = rk + 4 * rounds;
        for (unsigned int j = 0; j < 4; ++j) s[j] = lastColumn(t, j, last[j]);
        // Output is written only after the whole input has been consumed, so `input` and `output`
        // may be the same block; cbcEncryptBlocks depends on this.
        for (unsigned int j = 0; j < 4; ++j) store(output + 4 * j, s[j]);
    }
};

void encryptBlock(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out) {
    Cipher<false>::block(rk, rounds, in, out);
}

void decryptBlock(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out) {
    Cipher<true>::block(rk, rounds, in, out);
}

void encryptBlocks(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out,
                   std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i) Cipher<false>::block(rk, rounds, in + 16 * i, out + 16 * i);
}

void decryptBlocks(const std::uint32_t *rk, unsigned int rounds, const LaOctet *in, LaOctet *out,
                   std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i) Cipher<true>::block(rk, rounds, in + 16 * i, out + 16 * i);
}

void cbcEncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in,
                      LaOctet *out, std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i) {
        LaOctet *c = out + 16 * i;
        // The XOR goes straight into the output block, which is then encrypted where it stands; no
        // temporary is needed.
        for (unsigned int k = 0; k < 16; ++k) c[k] = in[16 * i + k] ^ iv[k];
        Cipher<false>::block(rk, rounds, c, c);
        std::memcpy(iv, c, 16);
    }
}

void cbcDecryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *iv, const LaOctet *in, LaOctet *out,
                      std::size_t blocks) {
    LaOctet c[16];
    for (std::size_t i = 0; i < blocks; ++i) {
        // Keeps the ciphertext, since in place the next step overwrites it and it is still needed
        // as the next chaining block.
        std::memcpy(c, in + 16 * i, 16);
        Cipher<true>::block(rk, rounds, c, out + 16 * i);
        // Uses the previous ciphertext block, so it must come before the copy that replaces `iv`.
        for (unsigned int k = 0; k < 16; ++k) out[16 * i + k] ^= iv[k];
        std::memcpy(iv, c, 16);
    }
}

void ctr32EncryptBlocks(const std::uint32_t *rk, unsigned int rounds, LaOctet *counter, const LaOctet *in,
                        LaOctet *out, std::size_t blocks) {
    LaOctet keyStream[16];
    // Only the last four octets count, read as big-endian; the first 12 stay as the caller set
    // them.
    std::uint32_t n = std::uint32_t{counter[12]} << 24 | std::uint32_t{counter[13]} << 16 |
                      std::uint32_t{counter[14]} << 8 | counter[15];
    for (std::size_t i = 0; i < blocks; ++i) {
        Cipher<false>::block(rk, rounds, counter, keyStream);
        for (unsigned int k = 0; k < 16; ++k) out[16 * i + k] = in[16 * i + k] ^ keyStream[k];
        // Wraps modulo 2^32: after FFFFFFFF comes 00000000, with no carry into octet 11, which
        // matches the vector kernels.
        ++n;
        // Written back on every pass because the next block encrypts `counter` itself; after the
        // loop it holds the first unused value.
        counter[12] = static_cast<LaOctet>(n >> 24);
        counter[13] = static_cast<LaOctet>(n >> 16);
        counter[14] = static_cast<LaOctet>(n >> 8);
        counter[15] = static_cast<LaOctet>(n);
    }
    // Key stream XOR ciphertext gives the plaintext, so the last block of it is not left on the
    // stack. Earlier blocks were overwritten in the same buffer.
    laSecureZero(keyStream, sizeof keyStream);
}

// The GCM entries are null, as this set has no carry-less GHASH.
const LaAesKernels PORTABLE = {"portable",    encryptBlock,     decryptBlock,     encryptBlocks,
                               decryptBlocks, cbcEncryptBlocks, cbcDecryptBlocks, ctr32EncryptBlocks,
                               nullptr,       nullptr};

}  // namespace

// Needs no processor check, so it returns a reference and can never be null, unlike the accessors
// of the other sets.
const LaAesKernels &laAesPortableKernels() { return PORTABLE; }
