#pragma once

// References to certificates, CRLs and OCSP responses as the complete
// references of a long-term signature keep them, and their tests against a
// candidate. A digest algorithm the engine does not know matches nothing.

#include <cstdint>
#include <vector>

#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libx509/dn.h"
#include "libx509/x509time.h"

class BasicOCSPResponse;
class OCSPResponse;
class SignedCertificate;
class SignedCertRevList;

struct CertRef {
    int digestAlgorithm = 0;  // the engine's hash id
    std::vector<std::uint8_t> digest;
    bool issuerSerialPresent = false;
    DistinguishedName issuer;
    ASNinteger serial;

    bool matchesCertificate(SignedCertificate &certificate);
};

struct CrlRef {
    int digestAlgorithm = 0;
    std::vector<std::uint8_t> digest;
    bool crlIdPresent = false;
    DistinguishedName issuer;
    X509time issueTime;
    bool numberPresent = false;
    ASNinteger number;

    bool matchesCrl(SignedCertRevList &crl);
};

struct OcspRef {
    bool digestPresent = false;
    int digestAlgorithm = 0;
    std::vector<std::uint8_t> digest;
    bool responderNamePresent = false;
    DistinguishedName responderName;
    bool responderKeyHashPresent = false;
    std::vector<std::uint8_t> responderKeyHash;
    ASNgenTime producedAt;

    bool matchesResponse(BasicOCSPResponse &response);
    // The whole response: its basic response is tested, the digest taken
    // over the outer encoding.
    bool matchesOcspResponse(OCSPResponse &response);

private:
    bool matchesProducerOf(BasicOCSPResponse &response);
};

// The CRL's cRLNumber extension read into `number`; false when it has none
// or it does not read.
bool readCrlNumber(SignedCertRevList &crl, ASNinteger &number);
