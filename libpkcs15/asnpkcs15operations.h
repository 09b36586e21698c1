#pragma once

// Operations of an algorithm or key: BIT STRING of named bits.

#include <cstdint>

#include "libasn/asnbitst.h"

// Named bits of the operations.
constexpr unsigned PKCS15_OP_COMPUTE_CHECKSUM = 0x01;
constexpr unsigned PKCS15_OP_COMPUTE_SIGNATURE = 0x02;
constexpr unsigned PKCS15_OP_VERIFY_CHECKSUM = 0x04;
constexpr unsigned PKCS15_OP_VERIFY_SIGNATURE = 0x08;
constexpr unsigned PKCS15_OP_ENCIPHER = 0x10;
constexpr unsigned PKCS15_OP_DECIPHER = 0x20;
constexpr unsigned PKCS15_OP_HASH = 0x40;
constexpr unsigned PKCS15_OP_GENERATE_KEY = 0x80;

class ASNPkcs15Operations : public ASNbitstr {
public:
    // std::bad_alloc when the initial bits cannot be stored.
    explicit ASNPkcs15Operations(std::uint8_t t = 3, unsigned bits = 0);
    ~ASNPkcs15Operations() override;

    // std::bad_alloc when memory fails.
    ASNPkcs15Operations &operator=(unsigned bits);
    unsigned getValue();
};
