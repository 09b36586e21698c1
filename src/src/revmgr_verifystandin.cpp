// Stand-ins of the revocation checks that path verification calls, until
// the OCSP retrieval and the CRL checking land: no response, no status.

#include "src/src/revmgr.h"

#include "libcms/ocspresp.h"
#include "libx509/crl.h"

// Returns null whatever the arguments are and reads none of them, so a caller must handle having
// no response.
std::unique_ptr<BasicOCSPResponse> RevocationManager::getValidAndVerifiedOcspResponse(
    SignedCertificate &, SignedCertificate *, const ASNgenTime *, bool, const CrlsInProgress &, const OcspInProgress &,
    bool, RevocationRefs *, VerificationValues *) {
    return nullptr;
}

// The item, the CRL out-pointer and the usage record stay as the caller set them. Only the return
// code tells that no status was decided, so the item must not be read as a result.
int RevocationManager::checkCertificateStatus(CertificateItem &, const ASNgenTime *, const ASNgenTime *, bool,
                                              BasicOCSPResponse *, SignedCertificate *, SignedCertRevList **, bool,
                                              RevocationValuesUsed *, SignedCertRevList *, RevocationRefs *) {
    return kNotBuilt;
}

// The bool out-parameter is not written either, so a caller that reads it afterwards has to
// initialise it first.
int RevocationManager::verifyCrl(SignedCertRevList &, const ASNgenTime *, const ASNgenTime *, bool *,
                                 const CrlsInProgress &, const OcspInProgress &, bool, VerificationValues *) {
    return kNotBuilt;
}

SignedCertRevList *RevocationManager::findVerifiedCrl(SignedCertRevList &) { return nullptr; }

SignedCertRevList *RevocationManager::findUnverifiedCrl(SignedCertRevList &) { return nullptr; }

void RevocationManager::markCrlVerified(SignedCertRevList &) {}

void RevocationManager::unverifyAllCrls() {}

bool RevocationManager::isSameCrl(const SignedCertRevList *a, const SignedCertRevList *b) {
    // Two nulls do not count as the same CRL. One object compared with itself matches at once,
    // without reaching sameItem; the casts only drop const for that call.
    return a && b && (a == b || sameItem(*const_cast<SignedCertRevList *>(a), *const_cast<SignedCertRevList *>(b)));
}
