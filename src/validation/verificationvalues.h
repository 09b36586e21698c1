#pragma once

// What a verification used, for the long-term signature forms: the
// certificates of the verified paths and the revocation value that decided
// each element's status, and beside them (`nested`) what was used while the
// revocation data itself was verified (OCSP responder and CRL issuer paths).

#include <memory>
#include <vector>

class BasicOCSPResponse;
class SignedCertificate;
class SignedCertRevList;

// One revocation value: a CRL or an OCSP response, exactly one of them.
struct CrlOrOcspValue {
    std::shared_ptr<SignedCertRevList> m_crl;
    std::shared_ptr<BasicOCSPResponse> m_ocsp;
};

// Shared certificates in the order they were used.
class SignatureCrtValues {
public:
    // Whether a certificate equal to `certificate` is held.
    bool contains(const SignedCertificate &certificate) const;

    std::vector<std::shared_ptr<SignedCertificate>> items;
};

using RevocationValueList = std::vector<std::shared_ptr<CrlOrOcspValue>>;

class VerificationValues;

// The values used below the top level; additions skip what is held already.
class NestedVerificationValues {
public:
    // Appended unless an equal certificate is held.
    void addCertificate(std::shared_ptr<SignedCertificate> certificate);
    // Appended unless a value of the same CRL (or, for an OCSP value, of an
    // equal response) is held.
    void addRevocationValue(std::shared_ptr<CrlOrOcspValue> value);
    // Moves everything `temporary` collected, both its levels, into this one
    // and leaves `temporary` empty.
    void merge(VerificationValues &temporary);

    SignatureCrtValues certificates;
    RevocationValueList revocationValues;
};

class VerificationValues {
public:
    void addCertificate(std::shared_ptr<SignedCertificate> certificate);
    void addCrl(std::shared_ptr<SignedCertRevList> crl);
    void addOcspResponse(std::shared_ptr<BasicOCSPResponse> response);
    // Drops from `nested` what the top level holds: equal certificates, and
    // values of the same CRL (or of an equal OCSP response).
    void removeDuplicates();

    SignatureCrtValues certificates;
    RevocationValueList revocationValues;
    NestedVerificationValues nested;
};

// Whether two values carry the same CRL, or both equal OCSP responses.
bool sameRevocationValue(const CrlOrOcspValue &a, const CrlOrOcspValue &b);

// The certificates of `values` in order, the top level first, then what
// verified the revocation data.
template <class F>
void forEachCertificate(VerificationValues &values, F &&f) {
    for (const auto &certificate : values.certificates.items) f(*certificate);
    for (const auto &certificate : values.nested.certificates.items) f(*certificate);
}

// The revocation values of `values` in the same order.
template <class F>
void forEachRevocationValue(VerificationValues &values, F &&f) {
    for (const auto &value : values.revocationValues) f(*value);
    for (const auto &value : values.nested.revocationValues) f(*value);
}
