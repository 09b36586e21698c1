#pragma once

// OCSP responses (RFC 6960 4.2.1): OCSPResponse, ResponseBytes,
// BasicOCSPResponse (a signed object), ResponseData and ResponderID.
// Responses read with flags 0 keep a private copy of their encoding.

#include <cstdint>
#include <vector>

#include "libasn/asnbitst.h"
#include "libasn/asnchoice.h"
#include "libasn/asnexpl.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libcms/ocspsingle.h"
#include "libcms/seqmembers.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/isigned.h"

namespace crlread {
class Members;
}

// ResponderID ::= CHOICE { byName [1] Name, byKey [2] KeyHash }
class ResponderID : public ASNchoice {
public:
    explicit ResponderID(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }

    ASNexpl<DistinguishedName> byName;
    ASNexpl<ASNoctstr> byKey;

private:
    ASNobject *list[3] = {&byName, &byKey, nullptr};
};

// ResponseData ::= SEQUENCE { version [0] EXPLICIT Version DEFAULT v1,
//     responderID, producedAt GeneralizedTime,
//     responses SEQUENCE OF SingleResponse,
//     responseExtensions [1] EXPLICIT Extensions OPTIONAL }
class ResponseData : public ASNsequenceF {
public:
    explicit ResponseData(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    using ASNsequenceF::assign;
    // Deep copy; std::bad_alloc (the list concerned emptied) when memory
    // fails; VididException when a target wrapper is read-only.
    void assign(ResponseData &source);

    ASNexpl<ASNinteger> version;
    ResponderID responderID;
    ASNgenTime producedAt;
    ASNsequenceList<SingleResponse> responses;
    ASNexpl<Extensions> responseExtensions;
    bool versionPresent = false;
    bool responseExtensionsPresent = false;

private:
    // The optional version and the responder identifier.
    int readLeadingElements(crlread::Members &members);
    seqmembers::List encodedMembers() {
        return {versionPresent ? &version : nullptr, &responderID, &producedAt, &responses,
                responseExtensionsPresent ? &responseExtensions : nullptr};
    }
};

// BasicOCSPResponse ::= SEQUENCE { tbsResponseData ResponseData,
//     signatureAlgorithm, signature BIT STRING,
//     certs [0] EXPLICIT SEQUENCE OF Certificate OPTIONAL }
class BasicOCSPResponse : public ASNsequenceF, public ISigned {
public:
    explicit BasicOCSPResponse(std::uint8_t t = 0);

    // readFlags 0 means ASN_FLAG_CONST | ASN_FLAG_COPY.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    using ASNsequenceF::assign;
    // A source that keeps its encoding is read again from it (flags
    // CONST|COPY); otherwise a deep copy. std::bad_alloc (the list concerned
    // emptied) when memory fails.
    void assign(BasicOCSPResponse &source);

    ASNobject &getSignedPart() override { return tbsResponseData; }
    ASNbitstr &getSignatureValue() override { return signature; }
    std::vector<AlgorithmIdentifier *> getAlgorithmIdentifiers() override { return {&signatureAlgorithm}; }

    ResponseData tbsResponseData;
    AlgorithmIdentifier signatureAlgorithm;
    ASNbitstr signature;
    ASNexpl<ASNsequenceList<SignedCertificate>> certs;
    bool certsPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&tbsResponseData, &signatureAlgorithm, &signature, certsPresent ? &certs : nullptr};
    }
};

// ResponseBytes ::= SEQUENCE { responseType OBJECT IDENTIFIER,
//     response OCTET STRING } (the DER of a BasicOCSPResponse for id-pkix-ocsp-basic)
class ResponseBytes : public ASNsequenceF {
public:
    explicit ResponseBytes(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId responseType;
    ASNoctstr response;

private:
    seqmembers::List encodedMembers() { return {&responseType, &response}; }
};

// OCSPResponse ::= SEQUENCE { responseStatus ENUMERATED,
//     responseBytes [0] EXPLICIT ResponseBytes OPTIONAL }
class OCSPResponse : public ASNsequenceF {
public:
    explicit OCSPResponse(std::uint8_t t = 0);

    // readFlags 0 means ASN_FLAG_CONST | ASN_FLAG_COPY.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNenum responseStatus;
    ASNexpl<ResponseBytes> responseBytes;
    bool responseBytesPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&responseStatus, responseBytesPresent ? &responseBytes : nullptr};
    }
};

// `out` := the complete response carrying `basic`: status successful (0),
// response bytes of type id-pkix-ocsp-basic holding the DER of `basic`.
// False when `basic` encodes to nothing; std::bad_alloc when memory fails.
bool wrapBasicOcspResponse(BasicOCSPResponse &basic, OCSPResponse &out);
