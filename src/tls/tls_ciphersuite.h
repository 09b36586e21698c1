#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/src/enginetables.h"
#include "src/tls/tls_iostatus.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_keyrecord.h"
#include "src/tls/tls_record.h"
#include "src/tls/tls_symmetric.h"

namespace TLSAPI {

class TLSKeyServices;

// The name of a suite code; "0x" and four lower-case hex digits for a code
// without a name.
std::string cipherSuiteName(std::uint16_t code);

// One direction of the negotiated suite: its record cipher, hash, version
// and key material, and the protection of records under them.
class TLSCipherSuiteBase {
public:
    // The suite of `code` for `version` (the TLS 1.3 list for 0x0304, the
    // other list otherwise), or null when that list lacks the code.
    static std::unique_ptr<TLSCipherSuiteBase> create(TLSKeyServices *context, std::uint16_t code,
                                                      std::uint8_t entity, std::uint16_t version);

    unsigned int getKeyLength() const;
    unsigned int getIVLength() const;
    unsigned int getIVFixedLength() const;
    unsigned int getIVExplicitLength() const;
    std::uint8_t getSymmetricCipherType() const;

    // The suite's key exchange; each throws std::runtime_error when the
    // suite has none.
    IOStatus generateExchangeKey(ServerDHParams *params);
    IOStatus generateExchangeKey(ServerECDHParams *params);
    IOStatus setDHClientPublicKey(const ByteVector &value);
    ByteVector getDHClientPublicKey() const;
    IOStatus generateExchangeKey(KeyShareEntry *entry);
    IOStatus setECDHClientPublicKey(const TLSECParameters &params, const ByteVector &point);
    const LaGeneralDsaPublicKey *getECDHClientPublicKey() const;
    // `target` drops its key exchange and takes this suite's; this one is left without.
    void moveKeyExchange(TLSCipherSuiteBase &target);
    TLSExchangeKeyAlgorithm *getKeyExchange() const { return keyExchange.get(); }

    // Protects the plaintext record into `out` (same type and version);
    // `sequence` is the direction's record counter.
    IOStatus encrypt(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);
    // Takes the protection off a received record into `out`.
    IOStatus decryptRecord(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);

    // The record MAC of TLS 1.0-1.2 into `mac` (the first macLength bytes).
    void computeMac(std::uint64_t sequence, const TLSRecord &record);
    // Moves the traffic secret, key and IV of the pending record into the
    // active one; the pending ones are left empty.
    void installPendingKeys();
    // XORs the sequence number, big-endian, into the last 8 bytes of the active IV.
    void xorIvWithSequence(std::uint64_t sequence);

    std::int32_t getHash() const { return hash; }
    std::int32_t getMacLength() const { return macLength; }
    std::uint16_t getVersion() const { return version; }
    std::uint16_t getCode() const { return code; }
    const std::string &getName() const { return name; }
    std::uint8_t getEntity() const { return entity; }
    TLSSymmetricAlgorithm *getSymmetric() const { return symmetric.get(); }
    TLSKeyServices *getContext() const { return context; }

    TLSKeyRecord activeKeys;
    TLSKeyRecord pendingKeys;

private:
    TLSCipherSuiteBase() = default;

    IOStatus encryptTLS10(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);
    IOStatus encryptTLS11(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);
    IOStatus encryptTLS13(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);
    IOStatus decryptTLS10(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);
    IOStatus decryptTLS11(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);
    IOStatus decryptTLS13(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);

    // CBC padding of `data`, whose MAC-protected length before the padding
    // length byte is `n - 1`.
    void appendPadding(ByteVector &data, std::size_t n, const char *where) const;
    unsigned int blockLength(const char *where) const;

    std::int32_t hash = 0;
    std::int32_t macLength = 0;
    std::uint8_t mac[64] = {};
    std::uint16_t version = 0;
    TLSKeyServices *context = nullptr;
    std::string name;
    std::uint16_t code = 0;
    std::uint8_t entity = 0;
    std::shared_ptr<TLSSymmetricAlgorithm> symmetric;
    std::shared_ptr<TLSExchangeKeyAlgorithm> keyExchange;
};

}  // namespace TLSAPI
