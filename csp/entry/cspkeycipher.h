#pragma once

// The session-key engine of a key object: the block cipher keyed from the
// key's bytes (owned, made on first use) and the RC4 state, with the block
// paddings of CPEncrypt and CPDecrypt.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "src/TokenDesk/rc4.h"

class LaBc;

namespace csp {

// Paddings of a key (KP_PADDING).
inline constexpr std::uint32_t kNoPadding = 0;
inline constexpr std::uint32_t kPkcs5Padding = 1;
inline constexpr std::uint32_t kRandomPadding = 2;
inline constexpr std::uint32_t kZeroPadding = 3;

// Cipher modes the engine runs (KP_MODE).
inline constexpr std::uint32_t kModeCbc = 1;
inline constexpr std::uint32_t kModeEcb = 2;

class KeyCipherState {
public:
    KeyCipherState();
    ~KeyCipherState();
    KeyCipherState(const KeyCipherState &) = delete;
    KeyCipherState &operator=(const KeyCipherState &) = delete;

    void dropCipher();
    void resetRc4();
    bool rc4Keyed() const { return rc4[kRc4StateSize - 1] != 0; }

    std::unique_ptr<LaBc> cipher;
    // The permutation, the two indices and the keyed marker (rc4.h).
    Rc4State rc4{};
};

// Copies `restLength` bytes to the front of `block` and fills the rest of its
// `blockLength` bytes with the padding. False for an unknown padding and
// for PKCS5 or random padding without room (restLength == blockLength).
bool padBlock(std::uint32_t padding, const std::uint8_t *rest, std::size_t restLength, std::uint8_t *block,
              std::size_t blockLength);

// The number of bytes to strip from the last plaintext block; -1 when the
// padding is bad, -2 for an unknown padding. Zero padding strips nothing.
int paddingLength(std::uint32_t padding, const std::uint8_t *block, std::size_t length);

}  // namespace csp
