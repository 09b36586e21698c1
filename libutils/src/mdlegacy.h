#pragma once

#include <cstddef>
#include <cstdint>

// MD2 (RFC 1319) and MD4 (RFC 1320), which the cryptographic library does
// not offer. Init, update and final return 0, and 16 for a null state or
// argument or a state whose buffered count is out of range.

constexpr int kMdLegacyDigestLength = 16;

struct Md2State {
    std::uint8_t state[16];
    std::uint8_t checksum[16];
    std::uint8_t buffer[16];
    std::uint32_t count;  // bytes buffered, below 16
};

struct Md4State {
    std::uint32_t state[4];
    std::uint64_t bitCount;
    std::uint8_t buffer[64];
    std::uint32_t count;  // bytes buffered, below 64
};

int md2Init(Md2State *ctx);
int md2Update(Md2State *ctx, const void *data, std::size_t len);
int md2Final(Md2State *ctx, std::uint8_t *out);

int md4Init(Md4State *ctx);
int md4Update(Md4State *ctx, const void *data, std::size_t len);
int md4Final(Md4State *ctx, std::uint8_t *out);
