// The certification authorities a key manager trusts.

#include <memory>

#include "libx509/certificate.h"
#include "src/src/keymanager.h"

namespace {

// Self-issued, and for version 3 marked as a CA by basicConstraints.
bool selfIssuedCa(SignedCertificate &certificate) {
    TBSCertificate &tbs = certificate.tbsCertificate;
    if (!(tbs.issuer == tbs.subject)) return false;
    if (tbs.isVersion(2)) return certificate.isCA();
    return tbs.isVersion(0) || tbs.isVersion(1);
}

}  // namespace

int KeyManager::addTrustedCA(const SignedCertificate &certificate, int location) {
    if (location != 1 && location != 2) return EKM_LOCATION_NOT_SUPPORTED;
    auto copy = std::make_unique<SignedCertificate>(certificate);
    if (!selfIssuedCa(*copy)) return EKM_NOT_CA_AUTO_CERT;
    if (copy->verifySignature(copy->tbsCertificate.subjectPublicKeyInfo) != 1) return EKM_CA_SIGNATURE;
    for (const TrustedCA &trusted : trustedCAs_)
        if (trusted.location == location && *trusted.certificate == *copy) return EKM_CA_PRESENT;
    trustedCAs_.push_back({std::move(copy), location});
    return EKM_OK;
}
