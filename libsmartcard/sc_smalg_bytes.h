#pragma once

#include <cstddef>
#include <cstdint>

#include "libsmartcard/sc_secretbytes.h"

// The copy rule of every key, IV, ICV, SSC and card-data copy: the old bytes
// are wiped; a copy of exactly `len` bytes holds `src` (zeros when `src` is
// null); a zero length leaves no copy. Without memory: std::bad_alloc.
void scSetOwnedBytes(SCSecretBytes &dst, const std::uint8_t *src, std::size_t len);
