/*
 * Presents a Keccak sponge as an octet stream: input is absorbed in pieces, the first squeeze pads
 * it, and later reads continue from a buffered block. Every absorb must precede the first squeeze.
 */
#include "mldsa_xof.h"

#include <algorithm>
#include <cstring>

namespace mldsa {

namespace {

constexpr std::uint8_t SHAKE_SUFFIX = 0x1F;
constexpr unsigned int MAX_ABSORB = 1u << 30;  // per call of the sponge

}  // namespace

Xof::Xof(int rateWords) : rate(8 * static_cast<std::size_t>(rateWords)) {
    keccakInit(sponge);
    keccakSetRate(sponge, rateWords);
    sponge.suffix = SHAKE_SUFFIX;
}

// 21 words of 8 octets make a rate of 168, which fills the block buffer; 17 words use 136 of it.
Xof Xof::shake128() { return Xof(21); }
Xof Xof::shake256() { return Xof(17); }

void Xof::absorb(const std::uint8_t *data, std::size_t octets) {
    while (octets > 0) {
        const unsigned int piece = static_cast<unsigned int>(std::min<std::size_t>(octets, MAX_ABSORB));
        keccakAbsorb(sponge, data, piece);
        data += piece;
        octets -= piece;
    }
}

void Xof::squeeze(std::uint8_t *out, std::size_t octets) {
    if (!squeezing) {
        keccakPad(sponge);
        keccakSqueeze(sponge, block, static_cast<unsigned int>(rate));
        squeezing = true;
    }
    while (octets > 0) {
        // The next block is computed only when more output is wanted; a read ending on a boundary
        // leaves used == rate.
        if (used == rate) {
            keccakPermute(sponge);
            keccakSqueeze(sponge, block, static_cast<unsigned int>(rate));
            used = 0;
        }
        const std::size_t take = std::min(octets, rate - used);
        std::memcpy(out, block + used, take);
        used += take;
        out += take;
        octets -= take;
    }
}

}  // namespace mldsa
