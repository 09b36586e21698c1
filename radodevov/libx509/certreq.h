#pragma once

// PKCS#10 CertificationRequest ::= SEQUENCE { certificationRequestInfo,
// signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }, with
// CertificationRequestInfo ::= SEQUENCE { version INTEGER (0), subject Name,
// subjectPKInfo SubjectPublicKeyInfo, attributes [0] IMPLICIT SET OF
// Attribute }. Built for writing: the attributes are written only when at
// least one was added; extensions go into one extensionRequest attribute.

#include <cstdint>
#include <string>
#include <vector>

#include "libx509/algid.h"
#include "libx509/dn.h"
#include "libx509/subpubkeyinfo.h"

class CertificationRequestInfo {
public:
    CertificationRequestInfo() = default;
    CertificationRequestInfo(const CertificationRequestInfo &) = delete;
    CertificationRequestInfo &operator=(const CertificationRequestInfo &) = delete;

    // An extension (its value as DER) for the extensionRequest attribute
    // (1.2.840.113549.1.9.14); one with the same identifier is replaced.
    // False when the identifier cannot be encoded.
    bool addExtension(const ASNobjectId &oid, const std::vector<std::uint8_t> &value, bool critical);
    // A further attribute: its type and the DER of each of its values.
    bool addAttribute(const ASNobjectId &type, const std::vector<std::vector<std::uint8_t>> &values);
    int extensionCount() const { return static_cast<int>(extensions_.size()); }

    // The DER of the whole info; 0 or less when a member cannot be encoded.
    int encode(std::vector<std::uint8_t> &out);

    DistinguishedName subject;
    SubPubKeyInfo subjectPKInfo;

private:
    struct Item {
        std::vector<std::uint8_t> typeDer;  // the OBJECT IDENTIFIER element
        std::vector<std::uint8_t> body;     // extension: its encoding; attribute: the SET contents
        bool critical = false;
    };
    std::vector<Item> extensions_;
    std::vector<Item> attributes_;
};

class CertificationRequest {
public:
    CertificationRequest() = default;
    CertificationRequest(const CertificationRequest &) = delete;
    CertificationRequest &operator=(const CertificationRequest &) = delete;

    // The DER of the info to be signed; 0 or less on failure.
    int encodeInfo(std::vector<std::uint8_t> &out) { return info.encode(out); }
    // The whole request over the signature octets (the BIT STRING's bits,
    // no unused bits); 0 or less on failure.
    int encode(std::vector<std::uint8_t> &out);

    CertificationRequestInfo info;
    AlgorithmIdentifier signatureAlgorithm{0x30};
    std::vector<std::uint8_t> signature;
};

// The DER length octets of `length` appended to `out`.
void appendDerLength(std::vector<std::uint8_t> &out, std::size_t length);
