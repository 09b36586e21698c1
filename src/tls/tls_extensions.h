#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "src/tls/tls_buffer.h"
#include "src/tls/tls_keyshare.h"
#include "src/tls/tls_ticketrecord.h"

namespace TLSAPI {

constexpr std::uint16_t TLS_EXT_SERVER_NAME = 0;
constexpr std::uint16_t TLS_EXT_SUPPORTED_GROUPS = 10;
constexpr std::uint16_t TLS_EXT_EC_POINT_FORMATS = 11;
constexpr std::uint16_t TLS_EXT_SIGNATURE_ALGORITHMS = 13;
constexpr std::uint16_t TLS_EXT_PRE_SHARED_KEY = 41;
constexpr std::uint16_t TLS_EXT_SUPPORTED_VERSIONS = 43;
constexpr std::uint16_t TLS_EXT_COOKIE = 44;
constexpr std::uint16_t TLS_EXT_PSK_KEY_EXCHANGE_MODES = 45;
constexpr std::uint16_t TLS_EXT_CERTIFICATE_AUTHORITIES = 47;
constexpr std::uint16_t TLS_EXT_KEY_SHARE = 51;
constexpr std::uint16_t TLS_EXT_RENEGOTIATION_INFO = 0xFF01;

// One signature scheme as hash byte and signature byte (2 sha1, 4 sha256,
// 5 sha384, 6 sha512; 1 rsa, 3 ecdsa, 8 RSASSA-PSS with an rsaEncryption key).
struct SignatureAndHashAlgorithm {
    std::uint8_t hash = 0;
    std::uint8_t signature = 0;

    // The PSS schemes go out as 0x08 then the hash byte.
    void write(ByteVector &out) const;
    static SignatureAndHashAlgorithm fromWire(std::uint8_t first, std::uint8_t second);
    bool operator==(const SignatureAndHashAlgorithm &) const = default;
};

struct PskIdentity {
    ByteVector identity;
    std::uint32_t obfuscatedTicketAge = 0;
};

// One hello extension: its type and extension_data as on the wire.
struct TLSExtension {
    std::uint16_t type = 0;
    ByteVector data;
};

void writeExtension(ByteVector &out, const TLSExtension &extension);
// IO_NEED_MORE_DATA when type, length or data run past the end.
IOStatus readExtension(InputBuffer &in, TLSExtension &extension);

// The extensions of a message in wire order. Duplicates and unknown types
// are kept; the typed operations act on the first extension of their type.
// Setters replace the data of that extension in place or append a new one.
class TLSExtensionList {
public:
    std::size_t encodedLength() const;
    void write(ByteVector &out) const;
    // Empties the list, then decodes a block: IO_OK, IO_NEED_MORE_DATA.
    IOStatus read(InputBuffer &in);

    const TLSExtension *find(std::uint16_t type) const;
    void put(std::uint16_t type, ByteVector data);
    const std::vector<TLSExtension> &items() const { return extensions; }

    void setRenegotiationInfo(const ByteVector &verifyData);
    void setServerName(const std::string &hostName);
    void setSignatureAlgorithms(const std::vector<SignatureAndHashAlgorithm> &schemes);
    // Left unchanged when present.
    void setEcPointFormats(const ByteVector &formats);
    void setSupportedGroups(const std::vector<std::uint16_t> &groups);
    void setSupportedVersions(const std::vector<std::uint16_t> &versions);
    // The single mode psk_dhe_ke; left unchanged when present.
    void setPskKeyExchangeModes();
    void setKeyShares(const std::vector<TLS13KeyShare> &entries);
    void setCookie(const ByteVector &cookie);
    // One identity and one zero binder of `binderLength` bytes per ticket;
    // `now` in seconds since 1970.
    void setPreSharedKey(const std::list<TLSTicketRecord> &tickets, std::size_t binderLength, std::int64_t now);
    // Replaces the binders and moves pre_shared_key to the end; throws
    // VididException when there is none.
    void setPskBinders(const std::vector<ByteVector> &binders);

    void setSupportedVersion(std::uint16_t version);
    void setSelectedIdentity(std::uint16_t index);
    // Only the group for a bare entry or a group without a curve.
    void setServerKeyShare(const TLS13KeyShare &entry);

    // False when the type is absent or its data does not decode.
    bool getClientKeyShares(std::vector<TLS13KeyShare> &entries) const;
    bool getPskKeyExchangeModes(ByteVector &modes) const;
    bool getPreSharedKey(std::vector<PskIdentity> &identities, std::vector<ByteVector> &binders) const;
    bool getRenegotiationInfo(ByteVector &verifyData) const;
    bool getSupportedGroups(std::vector<std::uint16_t> &groups) const;
    bool getSignatureAlgorithms(std::vector<SignatureAndHashAlgorithm> &schemes) const;
    bool getSupportedVersions(std::vector<std::uint16_t> &versions) const;
    bool getSelectedVersion(std::uint16_t &version) const;
    // `entry.bareGroup` set by the caller reads a HelloRetryRequest.
    bool getServerKeyShare(TLS13KeyShare &entry) const;
    bool getCookie(ByteVector &cookie) const;
    bool getSelectedIdentity(std::uint16_t &index) const;

private:
    std::vector<TLSExtension> extensions;
};

}  // namespace TLSAPI
