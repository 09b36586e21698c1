#include "src/src/certmgr.h"

#include "src/api/siginfo.h"

int CertificateManager::buildPathForCertificate(CertificatePath &, SignedCertificate &, int, bool, References *,
                                                bool) {
    return kNoPath;
}

int CertificateManager::buildPathForIssuerAndKeyId(CertificatePath &, DistinguishedName &, AuthorityKeyIdentifier &,
                                                   int, bool, bool *found) {
    if (found) *found = false;
    return kNoPath;
}

int CertificateManager::buildPathForIssuerAndSerial(CertificatePath &, DistinguishedName &, ASNinteger &, int, bool,
                                                    References *, bool *found) {
    if (found) *found = false;
    return kNoPath;
}

bool CertificateManager::checkExtensions(SignedCertificate &, int) { return false; }
