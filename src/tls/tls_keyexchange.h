#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "laasym/ladhgfpsecret.h"
#include "laasym/lageneraldsaprivatekey.h"
#include "laasym/lageneraldsapublickey.h"
#include "src/tls/tls_buffer.h"
#include "src/tls/tls_keyshare.h"
#include "src/tls/tls_secret.h"

class LaGeneralDsaKeyDomain;

namespace TLSAPI {

class TLSKeyServices;

constexpr std::uint8_t TLS_ENTITY_CLIENT = 1;

// The curve of an ECDHE exchange as ServerECDHParams carry it.
struct TLSECParameters {
    static constexpr std::uint8_t EXPLICIT_PRIME = 1;
    static constexpr std::uint8_t NAMED_CURVE = 3;

    // 23, 24, 25: secp256r1, secp384r1, secp521r1; any other code throws std::runtime_error.
    void setDomain(std::uint16_t namedCurve);
    // 0; 1 when the reader runs short; 3 for explicit curves and unknown named curves.
    IOStatus read(InputBuffer &reader);
    void write(ByteVector &out) const;
    std::size_t length() const { return curveType == NAMED_CURVE ? 3 : 1; }

    std::uint8_t curveType = 0;
    std::uint16_t namedCurve = 0;
    const LaGeneralDsaKeyDomain *domain = nullptr;
};

// The curve domain of a TLS named group, or null.
const LaGeneralDsaKeyDomain *tlsCurveDomain(std::uint16_t namedCurve);

// ServerECDHParams: the curve and the server's point (1-byte length, 1..255).
struct ServerECDHParams {
    std::size_t length() const { return curveParams.length() + 1 + point.size(); }
    // 0; 1 input ended early; 2 an empty point; 4 a curve type other than a
    // named curve. An unknown named curve is read (its domain left null).
    IOStatus read(InputBuffer &in);
    void write(ByteVector &out) const;

    TLSECParameters curveParams;
    ByteVector point;
};

// ServerDHParams: the group (p, g) and the server's value Ys, big-endian,
// each with a 2-byte length (1..65535).
struct ServerDHParams {
    std::size_t length() const { return 6 + p.size() + g.size() + ys.size(); }
    // 0; 1 input ended early; 2 an empty value.
    IOStatus read(InputBuffer &in);
    void write(ByteVector &out) const;

    ByteVector p;
    ByteVector g;
    ByteVector ys;
};

// The RSA pre-master secret: client version and 46 random bytes.
class PreMasterSecret {
public:
    PreMasterSecret(TLSKeyServices *context, std::uint16_t clientVersion)
        : context(context), clientVersion(clientVersion) {}
    ~PreMasterSecret();

    // False with the reason in `errorText` when the generator fails.
    bool generate(std::string &errorText);
    // The 48-byte form: version (big-endian), random bytes.
    void encode(ByteVector &out) const;

private:
    TLSKeyServices *context;
    std::uint16_t clientVersion;
    std::uint8_t random[46] = {};
};

// An ephemeral key agreement of a suite.
class TLSExchangeKeyAlgorithm {
public:
    TLSExchangeKeyAlgorithm(std::uint8_t side, TLSKeyServices *context) : side(side), context(context) {}
    TLSExchangeKeyAlgorithm(const TLSExchangeKeyAlgorithm &) = delete;
    TLSExchangeKeyAlgorithm &operator=(const TLSExchangeKeyAlgorithm &) = delete;
    virtual ~TLSExchangeKeyAlgorithm() = default;

    virtual std::uint8_t getKeyExchangeAlgorithm() const { return 255; }
    // The shared secret replaces the contents of `out`.
    virtual IOStatus generatePreMasterSecret(TLSSecretBytes &out) = 0;
    virtual IOStatus setDHClientPublicKey(const ByteVector &) { return IO_INTERNAL_ERROR; }
    // The own Diffie-Hellman value (empty when none).
    virtual ByteVector getDHClientPublicKey() const { return {}; }
    virtual IOStatus setECDHClientPublicKey(const TLSECParameters &, const ByteVector &) { return IO_INTERNAL_ERROR; }
    virtual const LaGeneralDsaPublicKey *getECDHClientPublicKey() const { return nullptr; }
    virtual IOStatus generateExchangeKey(TLS13KeyShare *) { return IO_INTERNAL_ERROR; }
    virtual IOStatus generateExchangeKey(ServerECDHParams *) { return IO_INTERNAL_ERROR; }
    virtual IOStatus generateExchangeKey(ServerDHParams *) { return IO_INTERNAL_ERROR; }

protected:
    bool isClient() const { return side == TLS_ENTITY_CLIENT; }
    // Runs `generate` with a generator seeded by 64 bytes of the key
    // services, again with a fresh seed when the generator cycles.
    template <class Generate>
    IOStatus withSeededGenerator(Generate &&generate);

    std::uint8_t side;
    TLSKeyServices *context;
};

// Ephemeral finite-field Diffie-Hellman: the server in the library's fixed
// 1024-bit group, the client in the group the server sent.
class TLSDhe : public TLSExchangeKeyAlgorithm {
public:
    using TLSExchangeKeyAlgorithm::TLSExchangeKeyAlgorithm;

    std::uint8_t getKeyExchangeAlgorithm() const override { return 1; }
    IOStatus generatePreMasterSecret(TLSSecretBytes &out) override;
    IOStatus setDHClientPublicKey(const ByteVector &value) override;
    ByteVector getDHClientPublicKey() const override;
    // Server: fills p, g and Ys; client: takes them and makes its own pair.
    IOStatus generateExchangeKey(ServerDHParams *params) override;

    // The server's group.
    static const LaDhGFpKeyDomain &fixedGroup();

private:
    std::unique_ptr<LaDhGFpPublicKey> ownPublic;
    std::unique_ptr<LaDhGFpPrivateKey> ownPrivate;
    std::unique_ptr<LaDhGFpPublicKey> clientPublic;
    std::unique_ptr<LaDhGFpSecret_CTLSV1> clientSecret;
    LaDhGFpPublicKey_CTLSV1 clientValue;
};

// Elliptic-curve Diffie-Hellman with an own ephemeral key pair; the TLS
// 1.0-1.2 form and the TLS 1.3 key share differ only in what carries the points.
class TLSEcDheBase : public TLSExchangeKeyAlgorithm {
public:
    using TLSExchangeKeyAlgorithm::TLSExchangeKeyAlgorithm;

    std::uint8_t getKeyExchangeAlgorithm() const override { return 2; }
    IOStatus generatePreMasterSecret(TLSSecretBytes &out) override;
    IOStatus setECDHClientPublicKey(const TLSECParameters &params, const ByteVector &point) override;
    const LaGeneralDsaPublicKey *getECDHClientPublicKey() const override { return ownPublic.get(); }

protected:
    // A fresh key pair on `domain`, seeded with 64 bytes of the key services.
    IOStatus generateKeyPair(const LaGeneralDsaKeyDomain *domain);
    // The peer's point on `domain`; `validate` asks for full public-key validation.
    IOStatus setPeer(const LaGeneralDsaKeyDomain *domain, const ByteVector &point, bool validate);
    // The own public point in the group's octet form.
    ByteVector ownPoint() const;

    std::unique_ptr<LaGeneralDsaPrivateKey> ownPrivate;
    std::unique_ptr<LaGeneralDsaPublicKey> ownPublic;
    std::unique_ptr<LaGeneralDsaPublicKey> peerPublic;
    const LaGeneralDsaKeyDomain *domain = nullptr;
};

// TLS 1.0-1.2 ECDHE.
class TLSEcDhe : public TLSEcDheBase {
public:
    using TLSEcDheBase::TLSEcDheBase;
    // Server: fills the point of `params`; client: takes the server's point from it.
    IOStatus generateExchangeKey(ServerECDHParams *params) override;
};

// The TLS 1.3 key share.
class TLS13EcDhe : public TLSEcDheBase {
public:
    using TLSEcDheBase::TLSEcDheBase;
    // Client: fills the entry's key_exchange; server: takes the client's share from it.
    IOStatus generateExchangeKey(TLS13KeyShare *entry) override;
};

}  // namespace TLSAPI
