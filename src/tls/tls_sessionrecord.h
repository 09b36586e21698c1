#pragma once

#include <cstdint>
#include <mutex>

namespace TLSAPI {

// The resumable state of a session: version, suite and the secret register
// (the TLS 1.0-1.2 master secret, or the current rung of the TLS 1.3
// ladder). The register is wiped when the record goes.
struct TLSSessionRecord {
    TLSSessionRecord();
    TLSSessionRecord(const TLSSessionRecord &) = delete;
    TLSSessionRecord &operator=(const TLSSessionRecord &) = delete;
    ~TLSSessionRecord();

    std::int64_t time;
    std::mutex lock;
    std::uint16_t version = 0x0301;
    std::uint32_t cipherSuiteId = 0;
    std::uint8_t secret[48] = {};
    std::uint8_t keyShareGroup = 23;
};

}  // namespace TLSAPI
