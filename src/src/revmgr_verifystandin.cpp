// Stand-in of the OCSP retrieval that path verification calls, until it
// lands: no response, so the status comes from CRLs alone.

#include "src/src/revmgr.h"

#include "libcms/ocspresp.h"

std::unique_ptr<BasicOCSPResponse> RevocationManager::getValidAndVerifiedOcspResponse(
    SignedCertificate &, SignedCertificate *, const ASNgenTime *, bool, const CrlsInProgress &, const OcspInProgress &,
    bool, RevocationRefs *, VerificationValues *) {
    return nullptr;
}
