#pragma once

#include <cstdint>

#include "src/tls/tls_buffer.h"
#include "src/tls/tls_secret.h"

namespace TLSAPI {

// A TLS 1.3 ticket the client received: its resumption PSK, the ticket
// bytes, lifetime and age add, and when it arrived (seconds since 1970).
struct TLSTicketRecord {
    TLSSecretBytes resumptionPsk;
    ByteVector ticket;
    std::uint32_t lifetime = 0;
    std::uint32_t ageAdd = 0;
    std::int64_t receiveTime = 0;
};

}  // namespace TLSAPI
