#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "labasic/latypes.h"

// Fixed sizes of the ML-DSA parameter sets by NIST security level: 2
// (ML-DSA-44), 3 (ML-DSA-65) and 5 (ML-DSA-87). There is no ML-DSA signing
// or key generation; the class gives only these answers.
class LaML_DSAPrivateKey {
public:
    // Octets of a public key; std::runtime_error for another level.
    static int getPublicKeyBytes(int level);
    // Octets of a signature; std::runtime_error for another level.
    static int getSignatureBytes(int level);
};

// An ML-DSA public key: setKey, then any number of verify calls.
class LaML_DSAPublicKey {
public:
    // Takes the level from the key length (1312, 1952 or 2592 octets),
    // stores it with a copy of the key and returns it. Any other length
    // throws LaArgumentRangeException and leaves the object as it was.
    int setKey(const LaOctet *octets, std::size_t count);

    // True when `signature` is a valid signature of `message` under the
    // context string `context` (empty is the default). False for anything
    // else, and before any key is set.
    bool verify(std::span<const LaOctet> message, std::span<const LaOctet> signature,
                std::span<const LaOctet> context) const;

private:
    std::uint8_t level = 0;
    std::vector<LaOctet> key;
};
