// Stand-ins of the revocation checks that path verification calls, until
// the OCSP and CRL checking lands: no response, no status, nothing kept.

#include "src/src/revmgr.h"

#include "libcms/ocspresp.h"
#include "libx509/crl.h"

BasicOCSPResponse *RevocationManager::getValidAndVerifiedOcspResponse(SignedCertificate &, SignedCertificate *,
                                                                      const ASNgenTime *, bool,
                                                                      const CrlsInProgress *, const OcspInProgress *,
                                                                      bool, RevocationRefs *, VerificationValues *) {
    return nullptr;
}

void RevocationManager::clearOcspCache() {}

int RevocationManager::checkCertificateStatus(CertificateItem &, const ASNgenTime *, const ASNgenTime *, bool,
                                              BasicOCSPResponse *, SignedCertificate *, SignedCertRevList **, bool,
                                              RevocationValuesUsed *, SignedCertRevList *, RevocationRefs *) {
    return kNotBuilt;
}

int RevocationManager::verifyCrl(SignedCertRevList &, const ASNgenTime *, const ASNgenTime *, bool *,
                                 const CrlsInProgress *, const OcspInProgress *, bool, VerificationValues *) {
    return kNotBuilt;
}

bool RevocationManager::addUnverifiedCrl(SignedCertRevList *crl) {
    delete crl;
    return false;
}

SignedCertRevList *RevocationManager::findVerifiedCrl(SignedCertRevList &) { return nullptr; }

SignedCertRevList *RevocationManager::findUnverifiedCrl(SignedCertRevList &) { return nullptr; }

void RevocationManager::markCrlVerified(SignedCertRevList &) {}

void RevocationManager::unverifyAllCrls() {}

bool RevocationManager::isSameCrl(const SignedCertRevList *a, const SignedCertRevList *b) {
    return a && b && (a == b || sameItem(*const_cast<SignedCertRevList *>(a), *const_cast<SignedCertRevList *>(b)));
}
