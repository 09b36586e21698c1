#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/tls/tls_buffer.h"

namespace TLSAPI {

class TLSKeyServices;

// The 32-byte hello random.
class Random {
public:
    explicit Random(TLSKeyServices *context) : context(context) {}

    // 0 on success; 1 when the generator has no seed, 2 for other failures,
    // with the reason in `errorText`.
    int generate(std::string &errorText);
    // 0, or 1 when fewer than 32 bytes remain.
    int read(InputBuffer &reader);
    // Throws std::range_error unless `len` is 32.
    void write(std::uint8_t *dst, std::size_t len) const;
    void append(ByteVector &out) const;

    std::uint8_t bytes[32] = {};

private:
    TLSKeyServices *context;
};

}  // namespace TLSAPI
