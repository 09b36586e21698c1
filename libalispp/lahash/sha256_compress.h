#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"
#include "lahash/sha_dispatch.h"

// The two SHA-256 compression routines over `count` 64-octet blocks: the
// portable one and the one using the SHA extension instructions (call it
// only when laShaExtSupported()).
void laSha256CompressPortable(std::uint32_t *state, const LaOctet *blocks, std::size_t count);
void laSha256CompressShaExt(std::uint32_t *state, const LaOctet *blocks, std::size_t count);

using LaSha256Dispatch = LaShaDispatch<laSha256CompressPortable, laSha256CompressShaExt>;
