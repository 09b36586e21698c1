// The engine context as the validation library's context: its report and
// managers, and the engine services validation calls upward through it.

#include "libx509/extensions.h"
#include "src/base/api/orvapi.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tslmanager.h"
#include "src/stores/lcrtstore.h"
#include "src/validation/certmgr.h"
#include "src/validation/crtcache.h"
#include "src/validation/revmgr.h"

ReportStream &ORVctx::validationReport() { return report; }
CertificateManager &ORVctx::certificateManager() { return certManager; }
RevocationManager &ORVctx::revocationManager() { return revManager; }
CrtCache &ORVctx::verifiedPaths() { return crtCache; }
SignatureCheckMemo &ORVctx::signatureCheckMemo() { return signatureChecks; }
DbManager &ORVctx::localDatabase() { return dbManager; }
const CertificateStore &ORVctx::fetchedCertificateStore() const { return fetchedCerts; }

std::int32_t ORVctx::intOption(std::int32_t type) { return cfgManager.getIntOption(type); }
void ORVctx::setIntOption(std::int32_t type, std::int32_t value) { cfgManager.setOption(type, value, false); }
std::int32_t ORVctx::ocspDigestAlgorithm() { return cfgManager.getHashAlgo(false, true, false); }
bool ORVctx::tirvaDevice() { return cfgManager.getDevType() == KDEV_TIRVA; }
bool ORVctx::acceptedPolicies(std::vector<ASNobjectId> &out) { return cfgManager.getAcceptedPolicies(out); }

bool ORVctx::profileAcceptsKeyPurpose(const ASNobjectId &purpose) {
    const OrvProfile *profile = cfgManager.currentProfile();
    for (int i = 0; profile && i < profile->getExtKeyUsageCount(); ++i) {
        std::string name;
        ASNobjectId accepted;
        profile->getExtKeyUsage(i, name, accepted);
        if (purpose == accepted) return true;
    }
    return false;
}

ASNsequenceList<SignedCertificateWithDesc> &ORVctx::trustAnchors() { return keyManager.certificateList; }
bool ORVctx::trustedListsSkipped() const { return skipTrustedLists; }

bool ORVctx::verifiedByTrustedList(SignedCertificate &certificate, AuthorityKeyIdentifier *authorityKeyId,
                                   const std::string &serviceType, std::int32_t maxAgeDays, CertificatePath &path,
                                   ReportStream *target, const AnchorCheck &acceptsAnchor) {
    return TSLManager::instance().isVerifiedByTsl(certificate, authorityKeyId, serviceType, maxAgeDays, path, target,
                                                  acceptsAnchor);
}

int ORVctx::crlVerifiedByTrustedList(SignedCertRevList &crl, AuthorityKeyIdentifier *authorityKeyId,
                                     ReportStream *target) {
    return TSLManager::instance().verifyCrlByTsl(crl, authorityKeyId, target);
}

bool ORVctx::checkNetworkEnabled(std::int32_t usage, DistinguishedName *issuer) {
    return netManager.checkNetworkEnabled(usage, issuer);
}

int ORVctx::httpGet(const std::string &url, std::vector<std::uint8_t> &out) { return netManager.httpGet(url, out); }

int ORVctx::queryForCertificatesBySubject(DistinguishedName &name, DistinguishedName &subjectDN,
                                          ASNsequenceList<SignedCertificate> &results, bool forEncryption) {
    return netManager.queryForCertificatesBySubject(name, subjectDN, results, forEncryption);
}

int ORVctx::queryForCertificateByIssuerSerial(DistinguishedName &issuerDN, ASNinteger &serialNumber,
                                              ASNsequenceList<SignedCertificate> &results) {
    return netManager.queryForCertificateByIssuerSerial(issuerDN, serialNumber, results);
}

int ORVctx::queryForCRL(DistinguishedName &issuerDN, CrlList &crls, ReportStream *target, bool useCache,
                        bool noIndent) {
    return netManager.queryForCRL(issuerDN, crls, target, useCache, noIndent);
}

int ORVctx::queryForCRL(const std::string &url, DistinguishedName &issuerDN, CrlList &crls, bool cacheFlag,
                        ReportStream *target, bool fresh) {
    return netManager.queryForCRL(url, issuerDN, crls, cacheFlag, target, fresh);
}

int ORVctx::queryForOcsp(const std::string &url, DistinguishedName *issuer, bool force, OCSPRequest &request,
                         OCSPResponse &response) {
    return netManager.queryForOcsp(url, issuer, force, request, response);
}

int ORVctx::queryForOcspFromServers(DistinguishedName *issuer, bool force, OCSPRequest &request,
                                    OCSPResponse &response) {
    return netManager.queryForOcspFromServers(issuer, force, request, response);
}

int ORVctx::verifyCertificateOnTirva(std::uint32_t sequenceId, SignedCertificate &certificate, int checkType) {
    switch (keyManager.verifyCrtOnTirva(sequenceId, certificate, checkType)) {
    case EKM_OK: return kTirvaPassed;
    case EKM_MEM: return kTirvaNoMemory;
    case EKM_TRV_COM: return kTirvaDeviceError;
    default: return kTirvaOther;
    }
}

const char *ORVctx::reasonText(int reason) { return orvReasonText(reason); }

int ORVctx::isSelfIssuedCa(SignedCertificate *certificate, int *result) { return orvIsCAAutoCert(certificate, result); }
