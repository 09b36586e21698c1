#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"
#include "lahash/sha_dispatch.h"

// The SHA-256 compression routines over `count` 64-octet blocks: the
// portable one, the one with the message schedule in SSE2 registers (call it
// only when laShaSse2Supported()) and the one using the SHA extension
// instructions (only when laShaExtSupported()).
void laSha256CompressPortable(std::uint32_t *state, const LaOctet *blocks, std::size_t count);
void laSha256CompressSse2(std::uint32_t *state, const LaOctet *blocks, std::size_t count);
void laSha256CompressShaExt(std::uint32_t *state, const LaOctet *blocks, std::size_t count);

using LaSha256Dispatch = LaShaDispatch<laSha256CompressPortable, laSha256CompressShaExt, laSha256CompressSse2>;
