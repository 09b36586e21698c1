#pragma once

#include <cstddef>
#include <cstdint>

#include "mldsa_params.h"

namespace mldsa {

// ML-DSA.Verify of FIPS 204 (pure form, context string of at most 255
// octets): true when `sig` is a signature of `msg` under `ctx` and the
// public key `pk` of p.publicKeyOctets() octets. A signature or context of
// the wrong length, a malformed hint encoding or an out-of-range z gives
// false. Pointers may be null where their length is 0.
bool verify(const Params &p, const std::uint8_t *pk, const std::uint8_t *msg, std::size_t msgOctets,
            const std::uint8_t *sig, std::size_t sigOctets, const std::uint8_t *ctx, std::size_t ctxOctets);

}  // namespace mldsa
