#pragma once

#include <cstddef>
#include <cstdint>

#include "src/tls/tls_buffer.h"

class LaGeneralDsaKeyDomain;

namespace TLSAPI {

struct TLSECParameters;

// One TLS 1.3 key-share entry: group, its curve (null for groups without
// one) and the key_exchange bytes. A bare group (HelloRetryRequest) has no
// key on the wire.
struct TLS13KeyShare {
    std::uint16_t group = 0;
    const LaGeneralDsaKeyDomain *domain = nullptr;
    ByteVector keyExchange;
    bool bareGroup = false;

    // 23, 24, 25: the group with its curve; any other code throws std::runtime_error.
    void setDomain(std::uint16_t namedGroup);
    // Group, then unless bare the key length and key. IO_NEED_MORE_DATA when
    // a field runs short, IO_INVALID_LENGTH for an empty key.
    IOStatus read(InputBuffer &in);
    void write(ByteVector &out) const;
    std::size_t encodedLength() const { return 4 + keyExchange.size(); }
    // The named curve and point that setECDHClientPublicKey takes;
    // IO_DECODE_ERROR for a group without a curve or a point over 255 bytes.
    IOStatus toECDHParameters(TLSECParameters &params, ByteVector &point) const;
};

}  // namespace TLSAPI
