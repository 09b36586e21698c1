#pragma once

// An ML-DSA (FIPS 204) public key: the raw key octets as an OCTET STRING value.

#include <cstdint>
#include <vector>

#include "libasn/asnbitst.h"
#include "libasn/asnocstr.h"

class MLDSAPublicKey : public ASNoctstr {
public:
    explicit MLDSAPublicKey(std::uint8_t t = 0) : ASNoctstr(t) {}

    // The signature octets follow the unused-bits octet of `signature`. A key
    // of a length without level throws LaArgumentRangeException; a signature
    // without even the unused-bits octet throws std::length_error.
    bool verify(const std::vector<std::uint8_t> &message, ASNbitstr &signature,
                const std::vector<std::uint8_t> &context);
};
