#pragma once

#include <cstdint>

// The most padding bytes scSmPadding writes.
constexpr std::uint32_t SC_SM_MAX_PAD = 64;

// The padding of the MAC input after `count` bytes up to a multiple of
// `block` (at most SC_SM_MAX_PAD): GuardPad 80 00 .. (at least one byte),
// ZeroPad 00 .. (none on a multiple), Pkcs5Pad bytes equal to the pad
// length; nothing for other paddings. Written to `out`; the count.
std::uint32_t scSmPadding(int pad, std::uint32_t count, int block, std::uint8_t *out);
