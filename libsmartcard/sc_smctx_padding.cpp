/*
 * Writes to `out` the bytes that bring `count` to a block boundary and returns their number; `out`
 * needs room for a whole block.
 */
#include "libsmartcard/sc_smctx_padding.h"

#include <cstring>

#include "libsmartcard/sc_smalg.h"

std::uint32_t scSmPadding(int pad, std::uint32_t count, int block, std::uint8_t *out) {
    if (block <= 0 || static_cast<std::uint32_t>(block) > SC_SM_MAX_PAD) return 0;
    const std::uint32_t b = static_cast<std::uint32_t>(block);
    // From 1 to b, never 0: with 8-byte blocks a count of 4 gives 4 and a count of 8 gives 8.
    const std::uint32_t toBoundary = b - count % b;
    switch (pad) {
    case SC_PAD_ALGO_GUARD:
        out[0] = 0x80;
        std::memset(out + 1, 0, toBoundary - 1);
        return toBoundary;
    case SC_PAD_ALGO_ZERO: {
        // Turns a full block into 0, as zero padding adds nothing to aligned data.
        const std::uint32_t n = toBoundary % b;
        std::memset(out, 0, n);
        return n;
    }
    case SC_PAD_ALGO_PKCS5:
        std::memset(out, static_cast<int>(toBoundary), toBoundary);
        return toBoundary;
    default:
        return 0;
    }
}
