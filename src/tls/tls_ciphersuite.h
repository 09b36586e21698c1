#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "src/tls/tls_tables.h"
#include "src/tls/tls_iostatus.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_keyrecord.h"
#include "src/tls/tls_signature.h"
#include "src/tls/tls_record.h"
#include "src/tls/tls_symmetric.h"

class LaHmac;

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

    // The signature algorithm; each forward throws std::runtime_error when
    // the suite has none.
    std::uint8_t getClientCrtType() const;
    IOStatus sign(const std::uint8_t *data, std::size_t length, int hashAlgorithm, std::uint8_t *out,
                  std::size_t *outLength, std::string &errorText);
    IOStatus signPkcs1(int hashAlgorithm, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                       std::size_t *outLength, std::string &errorText);
    IOStatus signPss(int hashAlgorithm, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                     std::size_t *outLength, std::string &errorText);
    IOStatus verify(const LaGeneralDsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest,
                    std::size_t length, const std::uint8_t *signature, std::size_t signatureLength);
    IOStatus verify(const LaRsaPublicKey &key, const std::uint8_t *data, std::size_t length,
                    const std::uint8_t *signature, std::size_t signatureLength);
    IOStatus verifyPkcs1(const LaRsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest, std::size_t length,
                         const std::uint8_t *signature, std::size_t signatureLength);
    IOStatus verifyPss(const LaRsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest, std::size_t length,
                       const std::uint8_t *signature, std::size_t signatureLength);
    IOStatus decrypt(const std::uint8_t *in, std::size_t length, std::uint8_t *out, std::size_t *outLength);
    // TLS 1.3 suites: 1 RSA, 3 ECDSA, any other kind none; throws when one is set.
    void setSignatureAlgo(std::uint8_t kind);
    TLSAsymmetricAlgorithm *getAsymmetric() const { return asymmetric.get(); }

    // 1 DHE, 2 ECDHE, 0 RSA key transport.
    std::uint8_t getKeyExchangeAlgorithm() const;
    // The (EC)DH shared secret, or the RSA pre-master secret of the client
    // version; the secret replaces the contents of `out`.
    IOStatus generatePreMasterSecret(TLSSecretBytes &out, std::string &errorText);
    // The version the client offered in its ClientHello.
    void setClientVersion(std::uint16_t offered) { clientVersion = offered; }

    // The suite's key exchange; each throws std::runtime_error when the
    // suite has none.
    IOStatus generateExchangeKey(ServerDHParams *params);
    IOStatus generateExchangeKey(ServerECDHParams *params);
    IOStatus setDHClientPublicKey(const ByteVector &value);
    ByteVector getDHClientPublicKey() const;
    IOStatus generateExchangeKey(TLS13KeyShare *entry);
    IOStatus setECDHClientPublicKey(const TLSECParameters &params, const ByteVector &point);
    const LaGeneralDsaPublicKey *getECDHClientPublicKey() const;
    // `target` drops its key exchange and takes this suite's; this one is left without.
    void moveKeyExchange(TLSCipherSuiteBase &target);
    TLSExchangeKeyAlgorithm *getKeyExchange() const { return keyExchange.get(); }

    // Protects the plaintext record into `out` (same type and version);
    // `sequence` is the direction's record counter.
    IOStatus encrypt(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out);
    // TLS 1.1 and 1.2 with an AEAD cipher: records are sealed from the
    // caller's bytes (sealFragment) without a plaintext record of their own.
    bool sealsFragments() const;
    // `fragment` sealed as the record `header` (type and versions; its own
    // fragment unused) into `out`, as encrypt does.
    IOStatus sealFragment(std::uint64_t &sequence, const TLSRecord &header, std::span<const std::uint8_t> fragment,
                          TLSRecord &out);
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
    TLSCipherSuiteBase();
public:
    ~TLSCipherSuiteBase();

private:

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

    // The record MAC keyed with the active MAC key; the key's pads are
    // hashed again only when that key changes.
    LaHmac &keyedRecordMac();

    std::int32_t hash = 0;
    std::int32_t macLength = 0;
    std::unique_ptr<LaHmac> recordMac;
    TLSSecretBytes macKeyInUse;
    std::uint8_t mac[64] = {};
    std::uint16_t version = 0;
    TLSKeyServices *context = nullptr;
    std::string name;
    std::uint16_t code = 0;
    std::uint8_t entity = 0;
    std::shared_ptr<TLSSymmetricAlgorithm> symmetric;
    std::shared_ptr<TLSAsymmetricAlgorithm> asymmetric;
    std::shared_ptr<TLSExchangeKeyAlgorithm> keyExchange;
    std::uint16_t clientVersion = 0;
};

}  // namespace TLSAPI
