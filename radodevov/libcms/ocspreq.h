/*
 * Declares the nested sequences that make up an OCSP request, from the identifier of one
 * certificate up to the whole message with its optional signature. Each class holds its members as
 * public objects and overrides the hooks of ASNsequenceF for reading, writing, measuring and
 * hashing its contents. Optional members are stored by value beside a presence flag, so code that
 * fills one in must also set its flag or the member is left out of the encoding. Conversely,
 * clearing a flag drops a member without touching its value.
 */
#pragma once

// OCSP requests (RFC 6960 4.1.1): CertID, Request, TBSRequest, Signature and
// OCSPRequest.

#include <cstdint>

#include "libasn/asnbitst.h"
#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libcms/seqmembers.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "libx509/gennames.h"

// CertID ::= SEQUENCE { hashAlgorithm, issuerNameHash OCTET STRING,
//     issuerKeyHash OCTET STRING, serialNumber INTEGER }
class CertID : public ASNsequenceF {
public:
    explicit CertID(std::uint8_t t = 0);

    void clear() override;
    // `length` covers the contents only, without the sequence's own tag and length octets. As in
    // the other classes here, 1 is success, and zero or a negative value is failure.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Member by member; std::bad_alloc when memory fails.
    void assign(CertID &source);

    AlgorithmIdentifier hashAlgorithm;
    // The issuer is identified by hashes of its name and key, both made with hashAlgorithm, so
    // changing the algorithm alone makes them meaningless.
    ASNoctstr issuerNameHash;
    ASNoctstr issuerKeyHash;
    ASNinteger serialNumber;

private:
    // The order is that of the ASN.1 definition and serves both reading and encoding; moving an
    // entry changes the format.
    seqmembers::List encodedMembers() { return {&hashAlgorithm, &issuerNameHash, &issuerKeyHash, &serialNumber}; }
};

// Request ::= SEQUENCE { reqCert CertID,
//     singleRequestExtensions [0] EXPLICIT Extensions OPTIONAL }
class Request : public ASNsequenceF {
public:
    explicit Request(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    CertID reqCert;
    ASNexpl<Extensions> singleRequestExtensions;
    // Whether the extensions are encoded. Setting the value alone does not change this.
    bool singleRequestExtensionsPresent = false;

private:
    seqmembers::List encodedMembers() {
        // An absent optional member is a null entry instead of a shorter list, so positions stay
        // fixed.
        return {&reqCert, singleRequestExtensionsPresent ? &singleRequestExtensions : nullptr};
    }
};

// TBSRequest ::= SEQUENCE { version [0] EXPLICIT Version DEFAULT v1,
//     requestorName [1] EXPLICIT GeneralName OPTIONAL,
//     requestList SEQUENCE OF Request,
//     requestExtensions [2] EXPLICIT Extensions OPTIONAL }
class TBSRequest : public ASNsequenceF {
public:
    explicit TBSRequest(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNexpl<ASNinteger> version;
    ASNexpl<GeneralName> requestorName;
    // Required, unlike the other three members: a request without this list is refused when read,
    // though the list itself may hold any number of entries the list type accepts.
    ASNsequenceList<Request> requestList;
    ASNexpl<Extensions> requestExtensions;
    // True when the version was written out in what was read. A version sent explicitly, even with
    // the default value, is thus encoded again, while an absent one stays absent.
    bool versionPresent = false;
    bool requestorNamePresent = false;
    bool requestExtensionsPresent = false;

private:
    // Resets the three flags only; the values behind them stay as they are.
    void clearPresence();
    // Decodes one element into the member its tag selects: 1 when taken, 0 when it is unknown,
    // repeated or out of place, otherwise the result of the member's own decoding. `listSeen` is
    // both read and set.
    int takeElement(ASNany &element, bool &listSeen);
    seqmembers::List encodedMembers();
};

// Signature ::= SEQUENCE { signatureAlgorithm, signature BIT STRING,
//     certs [0] EXPLICIT SEQUENCE OF Certificate OPTIONAL }
class Signature : public ASNsequenceF {
public:
    explicit Signature(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    AlgorithmIdentifier signatureAlgorithm;
    ASNbitstr signature;
    ASNexpl<ASNsequenceList<SignedCertificate>> certs;
    // Tells absent certificates from a list that is present but empty.
    bool certsPresent = false;

private:
    seqmembers::List encodedMembers() {
        return {&signatureAlgorithm, &signature, certsPresent ? &certs : nullptr};
    }
};

// OCSPRequest ::= SEQUENCE { tbsRequest TBSRequest,
//     optionalSignature [0] EXPLICIT Signature OPTIONAL }
class OCSPRequest : public ASNsequenceF {
public:
    explicit OCSPRequest(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    TBSRequest tbsRequest;
    // The outer [0] wrapper encloses the complete Signature sequence, not just the signature bits.
    ASNexpl<Signature> optionalSignature;
    bool optionalSignaturePresent = false;

private:
    seqmembers::List encodedMembers() {
        // With the flag false the encoding holds tbsRequest alone.
        return {&tbsRequest, optionalSignaturePresent ? &optionalSignature : nullptr};
    }
};
