#include "libutils/src/pkcs1pad.h"

#include <cstring>

namespace {

// Length of the padding string, or -1 when the block cannot hold `len` bytes.
std::int32_t paddingLength(std::int32_t blockLen, const std::uint8_t *data, std::int32_t len) {
    if (!data || len <= 0 || blockLen < 3 + kPkcs1MinPadding || len > blockLen - 3 - kPkcs1MinPadding) return -1;
    return blockLen - len - 3;
}

void frame(std::uint8_t *block, std::uint8_t type, std::int32_t padding, const std::uint8_t *data, std::int32_t len) {
    block[0] = 0x00;
    block[1] = type;
    block[2 + padding] = 0x00;
    std::memmove(block + 3 + padding, data, static_cast<std::size_t>(len));
}

}  // namespace

int pkcs1PadType1(std::uint8_t *block, std::int32_t blockLen, const std::uint8_t *data, std::int32_t len) {
    const std::int32_t padding = paddingLength(blockLen, data, len);
    if (padding < 0 || !block) return 0;
    std::memset(block + 2, 0xFF, static_cast<std::size_t>(padding));
    frame(block, 0x01, padding, data, len);
    return 1;
}

int pkcs1PadType2(std::uint8_t *block, std::int32_t blockLen, const std::uint8_t *random, const std::uint8_t *data,
                  std::int32_t len) {
    const std::int32_t padding = paddingLength(blockLen, data, len);
    if (padding < 0 || !block || !random) return 0;
    for (std::int32_t i = 0; i < padding; ++i) block[2 + i] = random[i] ? random[i] : 0x01;
    frame(block, 0x02, padding, data, len);
    return 1;
}
