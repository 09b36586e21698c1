#pragma once

// The DER types of the binary certificate and CRL request protocol: the
// request frame every message carries, and the two request bodies.
//
// ASNPelagorRequestFrame ::= SEQUENCE { type INTEGER, time Time, body ANY }
// ASNCrlRequest          ::= SEQUENCE { issuer Name, time Time OPTIONAL }
// ASNCertificateRequest  ::= SEQUENCE { requester Name, key ANY }

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libx509/dn.h"
#include "libx509/x509time.h"

// Frame types.
inline constexpr int kFrameCertificateRequest = 0;  // client
inline constexpr int kFrameCrlRequest = 1;          // client
inline constexpr int kFrameCertificate = 2;         // server, body = one Certificate
inline constexpr int kFrameEndOfCertificates = 3;   // server
inline constexpr int kFrameEndAfterCertificates = 4;  // client
inline constexpr int kFrameEndAfterCrl = 5;           // client

class ASNPelagorRequestFrame : public ASNsequenceF {
public:
    explicit ASNPelagorRequestFrame(std::uint8_t t = 0);

    // Type `frameType`, the current time as UTCTime and the encoding of
    // `payload` as body; std::bad_alloc when memory fails.
    void build(int frameType, ASNobject &payload);
    // The type, or -1 when it does not fit 31 bits.
    int frameType();

    void clear() override;
    // Two content octets FF 00 after the time stand for a frame without body.
    int read_contents(GenericFile &in, int length) override;
    // Without a body the two octets FF 00 are written in its place.
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger type;
    X509time time;
    ASNany body{TAG_ANY};
    bool hasBody = false;
};

class ASNCrlRequest : public ASNsequenceF {
public:
    explicit ASNCrlRequest(std::uint8_t t = 0) : ASNsequenceF(t) {}

    void clear() override;
    // The time is read only when octets remain after the issuer.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistinguishedName issuer;
    X509time time;
    bool hasTime = false;
};

class ASNCertificateRequest : public ASNsequenceF {
public:
    // Query kinds, also the tag numbers of the key.
    static constexpr int kBySubject = 0;  // [0] IMPLICIT Name
    static constexpr int kByEmail = 1;    // [1] IMPLICIT OCTET STRING
    static constexpr int kByIssuerAndSerial = 2;  // [2] IMPLICIT ASNCertificateID

    explicit ASNCertificateRequest(std::uint8_t t = 0);

    // The key: the encoding of `value` under the context-specific tag
    // `kind` (constructed bit kept). 1, 0 for a kind outside 0-2 or a value
    // that does not encode, EASN_MEM.
    int setKey(int kind, ASNobject &value);
    // The tag number of a context-specific key, -1 for any other key.
    int keyKind();

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistinguishedName requester;
    ASNany key{TAG_ANY};
};
