#pragma once

#include <cstddef>
#include <cstdint>

#include "lahash/lakeccak.h"

namespace mldsa {

// SHAKE128 or SHAKE256 whose output is read in pieces of any length, as one
// continuous stream. The first squeeze ends the input.
class Xof {
public:
    static Xof shake128();
    static Xof shake256();

    void absorb(const std::uint8_t *data, std::size_t octets);
    void squeeze(std::uint8_t *out, std::size_t octets);

private:
    explicit Xof(int rateWords);

    LaKeccak sponge;
    std::uint8_t block[168];  // the current output block
    std::size_t rate;         // octets per block
    std::size_t used = 0;     // octets of `block` already given out
    bool squeezing = false;
};

}  // namespace mldsa
