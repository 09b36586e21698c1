#pragma once

#include <cstdint>

// PKCS#1 v1.5 blocks (RFC 8017) for raw RSA: 00 01 FF..FF 00 data, and
// 00 02 <nonzero random> 00 data. The padding string is at least eight bytes,
// so `len` may be at most blockLen - 11. Return 1, or 0 when `len` is not
// positive or too long.
inline constexpr std::int32_t kPkcs1MinPadding = 8;

int pkcs1PadType1(std::uint8_t *block, std::int32_t blockLen, const std::uint8_t *data, std::int32_t len);
// The padding is the first blockLen - len - 3 bytes of `random`, each zero
// byte replaced by 01.
int pkcs1PadType2(std::uint8_t *block, std::int32_t blockLen, const std::uint8_t *random, const std::uint8_t *data,
                  std::int32_t len);
