#pragma once

#include <cstdint>
#include <string>

#include "laasym/lageneraldsapublickey.h"
#include "laasym/larsakey.h"
#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/ecparams.h"
#include "libx509/rsapukey.h"

namespace TLSAPI {

class TLSKeyServices;

using TLSCertificateList = ASNsequenceList<SignedCertificate>;

// Empties `target` and fills it with copies of `source`, in order.
void copyCertificates(const TLSCertificateList &source, TLSCertificateList &target);

// The peer's key for the handshake signatures and the RSA key transport,
// taken from its end-entity certificate.
struct TLSPeerKey {
    static constexpr std::uint8_t RSA = 1;
    static constexpr std::uint8_t EC = 3;
    static constexpr std::uint8_t NONE = 255;

    TLSPeerKey() = default;
    TLSPeerKey(const TLSPeerKey &) = delete;
    TLSPeerKey &operator=(const TLSPeerKey &) = delete;

    // False (type left NONE) when the key of `info` cannot be taken.
    bool set(SubPubKeyInfo &info);

    std::uint8_t type = NONE;
    RSAPublicKey rsaCertificateKey;
    LaRsaPublicKey rsa;
    ECDomainParameters ecParameters{0x30};
    LaGeneralDsaPublicKey ec;
};

// What the certificate check needs of its connection.
struct TLSPeerCheck {
    TLSKeyServices *context = nullptr;
    // The negotiated suite (its certificate key kind, TLS 1.0-1.2).
    std::uint16_t cipherSuite = 0;
    // On a client connection: the name given for the server (the host it
    // meant to reach); the end-entity certificate must be issued for it.
    std::string serverName;
    // The connection's internal error text.
    std::string intErrorDesc;
};

// 1 RSA, 3 ECDSA: the certificate key kind of a TLS 1.0-1.2 suite; 255 otherwise.
std::uint8_t suiteSignatureAlgorithm(std::uint16_t suite);

// The name check of a server certificate (RFC 6125): `name` against the
// subjectAltName dNSName entries (a wildcard only as the whole leftmost
// label), an address literal against the iPAddress entries, the subject's
// common name only when there is no dNSName.
bool certificateMatchesName(SignedCertificate &certificate, const std::string &name);
// An extendedKeyUsage, when present, allows serverAuth or anyExtendedKeyUsage.
bool certificateAllowsServerAuth(SignedCertificate &certificate);

// The check of a received chain shared by both Certificate messages.
// `keyKind` is the certificate key kind the suite needs (1 RSA, 3 ECDSA) or
// 0 for either (TLS 1.3, and a client's certificate); `keyUsageBit` the
// keyUsage bit the key must allow; with `undecodableKeyUsagePasses` (TLS
// 1.3) a keyUsage that does not decode is passed over, else refused.
// Results 0 accepted, 1 to 7 as the alerts of getPeerCertificates.
int validatePeerChain(bool tolerateRevocationGaps, std::uint8_t entity, std::uint8_t keyKind, int keyUsageBit,
                      bool undecodableKeyUsagePasses, TLSCertificateList &received,
                      TLSCertificateList &sessionCertificates, TLSPeerKey &peerKey, TLSPeerCheck &connection);

}  // namespace TLSAPI
