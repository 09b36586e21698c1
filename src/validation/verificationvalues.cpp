/*
 * Collects the certificates and revocation values a verification used, on a top level and a nested
 * one. The top level appends whatever it is given, repeats included, while the nested level
 * compares first and skips what it already holds. A temporary collection can be merged into a
 * nested level, and removeDuplicates finally strips from the nested level what the top level has
 * as well. Held pointers must not be null, since the comparisons dereference them.
 */
#include "src/validation/verificationvalues.h"

#include <algorithm>
#include <cstdint>

#include "libcms/ocspresp.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/validation/revmgr.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/verificationvalues.cpp";
}  // namespace

namespace {

// A response that cannot be encoded equals nothing but itself.
bool sameEncoding(BasicOCSPResponse &a, BasicOCSPResponse &b) {
    if (&a == &b) return true;
    std::vector<std::uint8_t> first, second;
    return a.encode(first) > 0 && b.encode(second) > 0 && first == second;
}

bool holds(const RevocationValueList &values, const CrlOrOcspValue &value) {
    return std::any_of(values.begin(), values.end(),
                       [&](const std::shared_ptr<CrlOrOcspValue> &held) { return sameRevocationValue(*held, value); });
}

}  // namespace

// A CRL never equals an OCSP response, so a mixed pair gives false.
bool sameRevocationValue(const CrlOrOcspValue &a, const CrlOrOcspValue &b) {
    if (a.m_crl && b.m_crl) return RevocationManager::isSameCrl(a.m_crl.get(), b.m_crl.get());
    if (a.m_ocsp && b.m_ocsp) return sameEncoding(*a.m_ocsp, *b.m_ocsp);
    return false;
}

bool SignatureCrtValues::contains(const SignedCertificate &certificate) const {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::shared_ptr<SignedCertificate> &held) { return *held == certificate; });
}

void NestedVerificationValues::addCertificate(std::shared_ptr<SignedCertificate> certificate) {
    if (certificate && !certificates.contains(*certificate)) certificates.items.push_back(std::move(certificate));
}

// Unlike a null certificate, which is ignored, a null or empty value fails the assertion.
void NestedVerificationValues::addRevocationValue(std::shared_ptr<CrlOrOcspValue> value) {
    VIDID_UNIT_ASSERT_TEXT(value && (value->m_crl || value->m_ocsp), "crlOrOcspLocal->m_crl != NULL");
    if (!holds(revocationValues, *value)) revocationValues.push_back(std::move(value));
}

void NestedVerificationValues::merge(VerificationValues &temporary) {
    // The temporary's top level goes first, so its copy is the one kept when both levels hold
    // equals.
    for (auto *certificates : {&temporary.certificates, &temporary.nested.certificates}) {
        for (auto &certificate : certificates->items) addCertificate(std::move(certificate));
        // Moving leaves null pointers behind; clearing removes them before anything can
        // dereference them.
        certificates->items.clear();
    }
    for (auto *values : {&temporary.revocationValues, &temporary.nested.revocationValues}) {
        for (auto &value : *values) addRevocationValue(std::move(value));
        values->clear();
    }
}

void VerificationValues::addCertificate(std::shared_ptr<SignedCertificate> certificate) {
    if (certificate) certificates.items.push_back(std::move(certificate));
}

void VerificationValues::addCrl(std::shared_ptr<SignedCertRevList> crl) {
    if (!crl) return;
    auto value = std::make_shared<CrlOrOcspValue>();
    value->m_crl = std::move(crl);
    revocationValues.push_back(std::move(value));
}

void VerificationValues::addOcspResponse(std::shared_ptr<BasicOCSPResponse> response) {
    if (!response) return;
    auto value = std::make_shared<CrlOrOcspValue>();
    value->m_ocsp = std::move(response);
    revocationValues.push_back(std::move(value));
}

// Only the nested level shrinks: with A, A on top and A, B nested, the top keeps both and the
// nested level keeps B. Later additions are not covered, so call it once collecting is done.
void VerificationValues::removeDuplicates() {
    auto &nestedCertificates = nested.certificates.items;
    nestedCertificates.erase(std::remove_if(nestedCertificates.begin(), nestedCertificates.end(),
                                            [&](const std::shared_ptr<SignedCertificate> &certificate) {
                                                return certificates.contains(*certificate);
                                            }),
                             nestedCertificates.end());
    auto &nestedValues = nested.revocationValues;
    nestedValues.erase(std::remove_if(nestedValues.begin(), nestedValues.end(),
                                      [&](const std::shared_ptr<CrlOrOcspValue> &value) {
                                          return holds(revocationValues, *value);
                                      }),
                       nestedValues.end());
}
