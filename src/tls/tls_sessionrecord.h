#pragma once

#include <cstdint>
#include <list>
#include <mutex>

#include "src/tls/tls_buffer.h"
#include "src/tls/tls_peercertificate.h"
#include "src/tls/tls_secret.h"
#include "src/tls/tls_ticketrecord.h"

namespace TLSAPI {

// The resumable state of a session: version, suite and the secret register
// (the TLS 1.0-1.2 master secret, or the current rung of the TLS 1.3
// ladder), the key-share group, the TLS 1.3 tickets a client collected and
// the certificates of the peer's verified path.
// The register is wiped when the record goes.
struct TLSSessionRecord {
    TLSSessionRecord();
    // Copies everything but the lock; the caller sets the time when the
    // copy goes into a connection.
    TLSSessionRecord(const TLSSessionRecord &other);
    TLSSessionRecord &operator=(const TLSSessionRecord &other);
    ~TLSSessionRecord();

    // Appends a ticket under the lock; each ticket is offered once, as the
    // export takes the first one off the list.
    void addTicket(const TLSSecretBytes &psk, const ByteVector &ticket, std::uint32_t lifetime,
                   std::uint32_t ageAdd, std::int64_t receiveTime);
    // Drops the tickets that are no longer current at `now`.
    void removeExpiredTickets(std::int64_t now);
    // Suite, version and group all equal.
    bool sameParameters(const TLSSessionRecord &other) const;

    // The resumption blob; the caller holds the lock. 0 or 7.
    IOStatus exportSession(ByteVector &blob) const;
    // Reads a blob written by exportSession: 0, 1 (input ended early),
    // 2 (a length out of range) or 7 (among others a certificate that does
    // not decode; the certificates before it are kept).
    IOStatus importSession(InputBuffer &reader);

    std::int64_t time;
    std::mutex lock;
    std::uint16_t version = 0x0301;
    std::uint32_t cipherSuiteId = 0;
    std::uint8_t secret[48] = {};
    std::uint8_t keyShareGroup = 23;
    std::list<TLSTicketRecord> tickets;
    TLSCertificateList peerCertificates;
};

// A ticket is current while its receive time plus lifetime lies after `now`.
bool isTicketCurrent(const TLSTicketRecord &ticket, std::int64_t now);

}  // namespace TLSAPI
