/*
 * Computes MD2 and MD4 digests over data that arrives in pieces. Update gathers input in the
 * state's buffer and runs the transform whenever a block is full (16 bytes for MD2, 64 for MD4);
 * final pads the rest, runs the transform again and writes 16 bytes. The order is init, any number
 * of updates, then one final, which wipes the state. All progress lives in the caller's state.
 */
#include "libutils/src/mdlegacy.h"

#include <cstring>

#include "libutils/src/memfile.h"

namespace {

constexpr int kBadArgument = 16;

// The permutation of 0..255 built from the digits of pi.
constexpr std::uint8_t kMd2Sbox[256] = {
    0x29, 0x2E, 0x43, 0xC9, 0xA2, 0xD8, 0x7C, 0x01, 0x3D, 0x36, 0x54, 0xA1, 0xEC, 0xF0, 0x06, 0x13,
    0x62, 0xA7, 0x05, 0xF3, 0xC0, 0xC7, 0x73, 0x8C, 0x98, 0x93, 0x2B, 0xD9, 0xBC, 0x4C, 0x82, 0xCA,
    0x1E, 0x9B, 0x57, 0x3C, 0xFD, 0xD4, 0xE0, 0x16, 0x67, 0x42, 0x6F, 0x18, 0x8A, 0x17, 0xE5, 0x12,
    0xBE, 0x4E, 0xC4, 0xD6, 0xDA, 0x9E, 0xDE, 0x49, 0xA0, 0xFB, 0xF5, 0x8E, 0xBB, 0x2F, 0xEE, 0x7A,
    0xA9, 0x68, 0x79, 0x91, 0x15, 0xB2, 0x07, 0x3F, 0x94, 0xC2, 0x10, 0x89, 0x0B, 0x22, 0x5F, 0x21,
    0x80, 0x7F, 0x5D, 0x9A, 0x5A, 0x90, 0x32, 0x27, 0x35, 0x3E, 0xCC, 0xE7, 0xBF, 0xF7, 0x97, 0x03,
    0xFF, 0x19, 0x30, 0xB3, 0x48, 0xA5, 0xB5, 0xD1, 0xD7, 0x5E, 0x92, 0x2A, 0xAC, 0x56, 0xAA, 0xC6,
    0x4F, 0xB8, 0x38, 0xD2, 0x96, 0xA4, 0x7D, 0xB6, 0x76, 0xFC, 0x6B, 0xE2, 0x9C, 0x74, 0x04, 0xF1,
    0x45, 0x9D, 0x70, 0x59, 0x64, 0x71, 0x87, 0x20, 0x86, 0x5B, 0xCF, 0x65, 0xE6, 0x2D, 0xA8, 0x02,
    0x1B, 0x60, 0x25, 0xAD, 0xAE, 0xB0, 0xB9, 0xF6, 0x1C, 0x46, 0x61, 0x69, 0x34, 0x40, 0x7E, 0x0F,
    0x55, 0x47, 0xA3, 0x23, 0xDD, 0x51, 0xAF, 0x3A, 0xC3, 0x5C, 0xF9, 0xCE, 0xBA, 0xC5, 0xEA, 0x26,
    0x2C, 0x53, 0x0D, 0x6E, 0x85, 0x28, 0x84, 0x09, 0xD3, 0xDF, 0xCD, 0xF4, 0x41, 0x81, 0x4D, 0x52,
    0x6A, 0xDC, 0x37, 0xC8, 0x6C, 0xC1, 0xAB, 0xFA, 0x24, 0xE1, 0x7B, 0x08, 0x0C, 0xBD, 0xB1, 0x4A,
    0x78, 0x88, 0x95, 0x8B, 0xE3, 0x63, 0xE8, 0x6D, 0xE9, 0xCB, 0xD5, 0xFE, 0x3B, 0x00, 0x1D, 0x39,
    0xF2, 0xEF, 0xB7, 0x0E, 0x66, 0x58, 0xD0, 0xE4, 0xA6, 0x77, 0x72, 0xF8, 0xEB, 0x75, 0x4B, 0x0A,
    0x31, 0x44, 0x50, 0xB4, 0x8F, 0xED, 0x1F, 0x1A, 0xDB, 0x99, 0x8D, 0x33, 0x9F, 0x11, 0x83, 0x14,
};

// Mixes one block into the state, then into the running checksum. The work area holds the old
// state, the block and the XOR of both; 18 passes run over all 48 bytes, and only the first 16
// become the new state.
void md2Transform(Md2State &ctx, const std::uint8_t block[16]) {
    std::uint8_t x[48];
    std::memcpy(x, ctx.state, 16);
    for (int i = 0; i < 16; ++i) {
        x[16 + i] = block[i];
        x[32 + i] = static_cast<std::uint8_t>(block[i] ^ ctx.state[i]);
    }
    unsigned t = 0;
    for (unsigned round = 0; round < 18; ++round) {
        for (auto &b : x) {
            // Each byte is changed by the table entry its predecessor selects, so t carries a
            // dependency through the whole array and on into the next pass.
            b ^= kMd2Sbox[t];
            t = b;
        }
        t = (t + round) & 0xFF;
    }
    std::memcpy(ctx.state, x, 16);
    // Starts from the last checksum byte of the previous block, which links the blocks; `last`
    // then follows each new byte.
    std::uint8_t last = ctx.checksum[15];
    for (int i = 0; i < 16; ++i) {
        ctx.checksum[i] ^= kMd2Sbox[block[i] ^ last];
        last = ctx.checksum[i];
    }
    wipeMemory(x, sizeof x);
}

}  // namespace

int md2Init(Md2State *ctx) {
    if (!ctx) return kBadArgument;
    std::memset(ctx, 0, sizeof *ctx);
    return 0;
}

int md2Update(Md2State *ctx, const void *data, std::size_t len) {
    // A count of 16 or more would make 16 - count zero or wrap, and the copy could run past the
    // buffer. Null data is accepted with length 0.
    if (!ctx || (!data && len) || ctx->count >= 16) return kBadArgument;
    auto in = static_cast<const std::uint8_t *>(data);
    while (len > 0) {
        // With 10 bytes buffered and 20 arriving, 6 complete a block and the other 14 stay
        // buffered.
        std::size_t take = 16 - ctx->count;
        if (take > len) take = len;
        std::memcpy(ctx->buffer + ctx->count, in, take);
        ctx->count += static_cast<std::uint32_t>(take);
        in += take;
        len -= take;
        if (ctx->count == 16) {
            md2Transform(*ctx, ctx->buffer);
            ctx->count = 0;
        }
    }
    return 0;
}

int md2Final(Md2State *ctx, std::uint8_t *out) {
    if (!ctx || !out || ctx->count >= 16) return kBadArgument;
    // Padding is always added, and each pad byte holds the pad length: 13 buffered bytes get three
    // bytes of 3, and an empty buffer gets a full block of sixteen 16s.
    auto pad = static_cast<std::uint8_t>(16 - ctx->count);
    std::memset(ctx->buffer + ctx->count, pad, pad);
    md2Transform(*ctx, ctx->buffer);
    std::uint8_t checksum[16];
    // The checksum is the last block. It goes in as a copy because the transform changes
    // ctx->checksum while working.
    std::memcpy(checksum, ctx->checksum, 16);
    md2Transform(*ctx, checksum);
    std::memcpy(out, ctx->state, 16);
    wipeMemory(checksum, sizeof checksum);
    wipeMemory(ctx, sizeof *ctx);
    return 0;
}

namespace {

// `s` must be 1 to 31; a shift by 32 would be undefined.
inline std::uint32_t rotl(std::uint32_t v, int s) { return (v << s) | (v >> (32 - s)); }

// Three passes of 16 steps over the block, read as sixteen little-endian words; they differ in
// mixing function, word order, rotations and added constant. The result is added to the old state,
// not stored over it.
void md4Transform(Md4State &ctx, const std::uint8_t block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    std::uint32_t a = ctx.state[0], b = ctx.state[1], c = ctx.state[2], d = ctx.state[3];
    auto f = [](std::uint32_t p, std::uint32_t q, std::uint32_t r) { return (p & q) | (~p & r); };
    auto g = [](std::uint32_t p, std::uint32_t q, std::uint32_t r) { return (p & q) | (p & r) | (q & r); };
    auto h = [](std::uint32_t p, std::uint32_t q, std::uint32_t r) { return p ^ q ^ r; };
    static constexpr int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
    static constexpr int order2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static constexpr int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    // Each step updates one of a, d, c, b in turn.
    std::uint32_t *regs[4] = {&a, &d, &c, &b};
    for (int i = 0; i < 16; ++i) {
        std::uint32_t &r = *regs[i % 4];
        // The inputs rotate with the register being updated: step 0 computes a from b, c, d, and
        // step 1 computes d from a, b, c.
        std::uint32_t p = *regs[(i + 3) % 4], q = *regs[(i + 2) % 4], t = *regs[(i + 1) % 4];
        r = rotl(r + f(p, q, t) + x[i], s1[i % 4]);
    }
    for (int i = 0; i < 16; ++i) {
        std::uint32_t &r = *regs[i % 4];
        std::uint32_t p = *regs[(i + 3) % 4], q = *regs[(i + 2) % 4], t = *regs[(i + 1) % 4];
        r = rotl(r + g(p, q, t) + x[order2[i]] + 0x5A827999u, s2[i % 4]);
    }
    for (int i = 0; i < 16; ++i) {
        std::uint32_t &r = *regs[i % 4];
        std::uint32_t p = *regs[(i + 3) % 4], q = *regs[(i + 2) % 4], t = *regs[(i + 1) % 4];
        r = rotl(r + h(p, q, t) + x[order3[i]] + 0x6ED9EBA1u, s3[i % 4]);
    }
    ctx.state[0] += a;
    ctx.state[1] += b;
    ctx.state[2] += c;
    ctx.state[3] += d;
    wipeMemory(x, sizeof x);
}

}  // namespace

int md4Init(Md4State *ctx) {
    if (!ctx) return kBadArgument;
    std::memset(ctx, 0, sizeof *ctx);
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xEFCDAB89u;
    ctx->state[2] = 0x98BADCFEu;
    ctx->state[3] = 0x10325476u;
    return 0;
}

int md4Update(Md4State *ctx, const void *data, std::size_t len) {
    if (!ctx || (!data && len) || ctx->count >= 64) return kBadArgument;
    auto in = static_cast<const std::uint8_t *>(data);
    ctx->bitCount += static_cast<std::uint64_t>(len) << 3;
    while (len > 0) {
        std::size_t take = 64 - ctx->count;
        if (take > len) take = len;
        std::memcpy(ctx->buffer + ctx->count, in, take);
        ctx->count += static_cast<std::uint32_t>(take);
        in += take;
        len -= take;
        if (ctx->count == 64) {
            md4Transform(*ctx, ctx->buffer);
            ctx->count = 0;
        }
    }
    return 0;
}

int md4Final(Md4State *ctx, std::uint8_t *out) {
    if (!ctx || !out || ctx->count >= 64) return kBadArgument;
    std::uint64_t bits = ctx->bitCount;
    ctx->buffer[ctx->count++] = 0x80;
    // The length needs the last 8 bytes. With 55 bytes buffered the 0x80 brings the count to 56
    // and one block is enough; with 56 it reaches 57, so this block is filled with zeros and the
    // length goes into another.
    if (ctx->count > 56) {
        std::memset(ctx->buffer + ctx->count, 0, 64 - ctx->count);
        md4Transform(*ctx, ctx->buffer);
        ctx->count = 0;
    }
    std::memset(ctx->buffer + ctx->count, 0, 56 - ctx->count);
    // Lowest byte first: 3 bytes of input are 24 bits, so buffer[56] is 0x18 and the rest are 0.
    for (int i = 0; i < 8; ++i) ctx->buffer[56 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    md4Transform(*ctx, ctx->buffer);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(ctx->state[i] >> (8 * j));
    // The zeroed state is not the MD4 start state, so md4Init must run before it is used again.
    wipeMemory(ctx, sizeof *ctx);
    return 0;
}
