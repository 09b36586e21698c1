/*
 * Holds the resumable state of one TLS session and turns it into a byte blob and back. Both
 * directions share one layout: version, suite, a 48-byte secret field, for TLS 1.3 the group and
 * one ticket, then the peer certificates up to the end. A change to exportSession therefore needs
 * the same change in importSession and readTicket. The ticket list is guarded by the record's
 * lock, which addTicket, removeExpiredTickets and importSession take themselves, while
 * exportSession expects its caller to hold it.
 */
#include "src/tls/tls_sessionrecord.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "labasic/lasecure.h"
#include "src/tls/tls_tables.h"

namespace TLSAPI {

namespace {

constexpr std::size_t kSecretSize = 48;
// Fills the secret field of a TLS 1.3 blob, so the field keeps its 48 bytes while the register
// itself is not written out.
constexpr std::uint8_t kTls13SecretFill = 0x77;

std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Lowest byte first: 0x0102 becomes 02 01 and six zero bytes. Shifting the unsigned value keeps
// negative times well defined.
void appendUint64Le(ByteVector &out, std::int64_t value) {
    auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One ticket of the blob: PSK, ticket, age add, lifetime, receive time.
IOStatus readTicket(InputBuffer &reader, TLSTicketRecord &out) {
    std::uint8_t pskLength = 0;
    if (reader.readByte(pskLength) != IO_OK) return IO_NEED_MORE_DATA;
    // Checked before the resize, so a bad length byte such as 200 never sizes the buffer.
    // exportSession applies the same limits.
    if (pskLength < 32 || pskLength > 48) return IO_INVALID_LENGTH;
    out.resumptionPsk.resize(pskLength);
    if (reader.readBytes(pskLength, out.resumptionPsk.data()) != IO_OK) return IO_NEED_MORE_DATA;
    Uint16 ticketLength;
    if (reader.readUint16(ticketLength) != IO_OK) return IO_NEED_MORE_DATA;
    if (ticketLength.get() == 0) return IO_INVALID_LENGTH;
    if (reader.readBytes(ticketLength.get(), out.ticket) != IO_OK) return IO_NEED_MORE_DATA;
    if (readUint32(reader, out.ageAdd) != IO_OK || readUint32(reader, out.lifetime) != IO_OK)
        return IO_NEED_MORE_DATA;
    std::uint8_t time[8];
    if (reader.readBytes(8, time) != IO_OK) return IO_NEED_MORE_DATA;
    std::uint64_t value = 0;
    // Starts at the last byte, the highest one, and so undoes appendUint64Le.
    for (int i = 7; i >= 0; --i) value = (value << 8) | time[i];
    out.receiveTime = static_cast<std::int64_t>(value);
    return IO_OK;
}

}  // namespace

// The end is exclusive: received at 1000 with lifetime 60, a ticket is current at 1059 but not at
// 1060.
bool isTicketCurrent(const TLSTicketRecord &ticket, std::int64_t now) {
    return ticket.receiveTime + static_cast<std::int64_t>(ticket.lifetime) > now;
}

TLSSessionRecord::TLSSessionRecord() : time(nowSeconds()) {}

// The new record gets its own unlocked mutex, as a std::mutex cannot be copied. The other record's
// lock is not taken here, so the caller must keep its tickets from changing meanwhile.
TLSSessionRecord::TLSSessionRecord(const TLSSessionRecord &other)
    : time(other.time),
      version(other.version),
      cipherSuiteId(other.cipherSuiteId),
      keyShareGroup(other.keyShareGroup),
      tickets(other.tickets) {
    std::memcpy(secret, other.secret, sizeof secret);
    copyCertificates(other.peerCertificates, peerCertificates);
}

TLSSessionRecord &TLSSessionRecord::operator=(const TLSSessionRecord &other) {
    // On self-assignment the memcpy below would have overlapping source and target, which is
    // undefined.
    if (this == &other) return *this;
    time = other.time;
    version = other.version;
    cipherSuiteId = other.cipherSuiteId;
    keyShareGroup = other.keyShareGroup;
    std::memcpy(secret, other.secret, sizeof secret);
    tickets = other.tickets;
    copyCertificates(other.peerCertificates, peerCertificates);
    return *this;
}

TLSSessionRecord::~TLSSessionRecord() {
    laSecureZero(secret, sizeof secret);
    cipherSuiteId = 0;
    version = 0;
}

void TLSSessionRecord::addTicket(const TLSSecretBytes &psk, const ByteVector &ticket, std::uint32_t lifetime,
                                 std::uint32_t ageAdd, std::int64_t receiveTime) {
    std::lock_guard<std::mutex> guard(lock);
    // Appending keeps the earliest ticket in front, which is the one exportSession writes.
    tickets.push_back(TLSTicketRecord{psk, ticket, lifetime, ageAdd, receiveTime});
}

void TLSSessionRecord::removeExpiredTickets(std::int64_t now) {
    std::lock_guard<std::mutex> guard(lock);
    tickets.remove_if([now](const TLSTicketRecord &t) { return !isTicketCurrent(t, now); });
}

bool TLSSessionRecord::sameParameters(const TLSSessionRecord &other) const {
    return cipherSuiteId == other.cipherSuiteId && version == other.version &&
           keyShareGroup == other.keyShareGroup;
}

// Appends to whatever `blob` already holds. A failure after the first append leaves partial output
// there, which the caller must discard.
IOStatus TLSSessionRecord::exportSession(ByteVector &blob) const {
    const bool tls13 = version == TLS_VERSION_34;
    if (tls13 && tickets.empty()) return IO_INTERNAL_ERROR;
    appendUint16(blob, version);
    // The suite goes out lowest byte first: 0x1301 becomes 01 13 00 00.
    for (int i = 0; i < 4; ++i) blob.push_back(static_cast<std::uint8_t>(cipherSuiteId >> (8 * i)));
    if (tls13) {
        blob.insert(blob.end(), kSecretSize, kTls13SecretFill);
        blob.push_back(keyShareGroup);
        const TLSTicketRecord &t = tickets.front();
        // The PSK length must fit its single byte and the ticket length its two; readTicket
        // refuses an empty ticket as well.
        if (t.resumptionPsk.size() < 32 || t.resumptionPsk.size() > 48 || t.ticket.empty() ||
            t.ticket.size() > 0xFFFF)
            return IO_INTERNAL_ERROR;
        blob.push_back(static_cast<std::uint8_t>(t.resumptionPsk.size()));
        blob.insert(blob.end(), t.resumptionPsk.begin(), t.resumptionPsk.end());
        appendUint16(blob, static_cast<std::uint16_t>(t.ticket.size()));
        appendVector(blob, t.ticket);
        appendUint32(blob, t.ageAdd);
        appendUint32(blob, t.lifetime);
        appendUint64Le(blob, t.receiveTime);
    } else {
        appendBytes(blob, secret, kSecretSize);
    }
    // Certificates follow each other without a length or count, since DER carries its own length
    // and importSession reads to the end of the input.
    for (ListPosition pos = peerCertificates.GetHeadPosition(); pos;) {
        std::vector<std::uint8_t> der;
        if (peerCertificates.GetNext(pos)->encode(der) <= 0 || der.empty()) return IO_INTERNAL_ERROR;
        appendVector(blob, der);
    }
    return IO_OK;
}

// Overwrites members as it reads them, so a failed import can leave the record partly changed.
IOStatus TLSSessionRecord::importSession(InputBuffer &reader) {
    Uint16 versionField;
    if (reader.remaining() >= 2 && reader.readUint16(versionField) == IO_OK)
        version = versionField.get();
    if (reader.remaining() >= 4) {
        std::uint8_t id[4];
        reader.readBytes(4, id);
        // The casts come before the shifts because a byte promotes to int, and a high byte shifted
        // by 24 would reach the sign bit.
        cipherSuiteId = static_cast<std::uint32_t>(id[0]) | (static_cast<std::uint32_t>(id[1]) << 8) |
                        (static_cast<std::uint32_t>(id[2]) << 16) | (static_cast<std::uint32_t>(id[3]) << 24);
    }
    if (reader.remaining() >= kSecretSize) reader.readBytes(kSecretSize, secret);
    if (version == TLS_VERSION_34) {
        // The lookup takes 16 bits; without this check 0x00011301 would be cut to 0x1301 and match
        // another suite.
        if (cipherSuiteId > 0xFFFF) return IO_INTERNAL_ERROR;
        const TlsCipherSuite *suite = findTlsCipherSuite(version, static_cast<std::uint16_t>(cipherSuiteId));
        if (suite == nullptr) return IO_INTERNAL_ERROR;
        std::size_t pskLength = 0;
        if (suite->hash == 3) pskLength = 32;
        else if (suite->hash == 4) pskLength = 48;
        else return IO_INTERNAL_ERROR;
        std::uint8_t group = 0;
        if (reader.readByte(group) != IO_OK) return IO_NEED_MORE_DATA;
        // The TLS named groups 23 to 25 are secp256r1, secp384r1 and secp521r1.
        if (group < 23 || group > 25) return IO_INTERNAL_ERROR;
        keyShareGroup = group;
        std::lock_guard<std::mutex> guard(lock);
        // Cleared before the new ticket is read, so a ticket that is cut short, expired or of the
        // wrong PSK size for the suite's hash leaves the list empty.
        tickets.clear();
        const std::int64_t now = nowSeconds();
        TLSTicketRecord ticket;
        if (IOStatus rc = readTicket(reader, ticket); rc != IO_OK) return rc;
        if (!isTicketCurrent(ticket, now) || ticket.resumptionPsk.size() != pskLength) return IO_INTERNAL_ERROR;
        tickets.push_back(std::move(ticket));
    }
    // A blob without certificates returns here and leaves the present peerCertificates as they
    // are.
    if (reader.remaining() == 0) return IO_OK;
    ByteVector rest;
    reader.readBytes(reader.remaining(), rest);
    peerCertificates.Clear();
    for (std::size_t at = 0; at < rest.size();) {
        auto certificate = std::make_unique<SignedCertificate>();
        // The returned size moves `at` to the next certificate: with 900 and 600 bytes it goes 0,
        // 900, 1500 and the loop ends. Refusing sizes below 1 guarantees progress.
        const int used = certificate->readFrom(rest.data() + at, static_cast<int>(rest.size() - at), 0);
        if (used <= 0 || static_cast<std::size_t>(used) > rest.size() - at) return IO_INTERNAL_ERROR;
        peerCertificates.AddTail(certificate.release());
        at += static_cast<std::size_t>(used);
    }
    return IO_OK;
}

}  // namespace TLSAPI
