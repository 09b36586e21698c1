// Path verification: the revocation status of every element of a built
// path, the CRL refresh when the stored data is stale, and what was used.

#include <memory>
#include <string>

#include "libcms/ocspresp.h"
#include "libx509/crl.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"
#include "src/validation/certpath.h"
#include "src/validation/verificationvalues.h"
#include "src/stores/cachemgr.h"

namespace {

// Item states of the status decision.
constexpr int kStatusUndetermined = 0;
constexpr int kStatusValid = 1;
constexpr int kStatusRevoked = 2;
constexpr int kStatusSuspended = 5;
// The check states go into a field of their own and overlap the status numbers: 2 is revoked in
// status but no data in revocationCheck, 5 is suspended in one and a failed required CRL in the
// other.
constexpr int kRevocationNotChecked = 0;
constexpr int kRevocationDataUsed = 1;
constexpr int kRevocationNoData = 2;
constexpr int kRevocationRequiredCrlFailed = 5;
constexpr int kSourceNone = 0;

constexpr int kNotVerified = 11;
// Network usage of CRL queries and the "CRL not found" answer.
constexpr int kUsageCrl = 2;
constexpr int kCrlNotFound = 16;

// Counts nested verifyPath calls; the destructor takes the count back on each return and on an
// exception. A copy would decrement without having incremented, so copying is off.
class DepthGuard {
public:
    explicit DepthGuard(int &depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    int &depth_;
};

const char *crlDownloadFailure(bool forCa) {
    return forCa ? "Pobranie listy ARL nie powiodło się" : "Pobranie listy CRL nie powiodło się";
}

}  // namespace

// Walks from the head to the last element, asks checkRevocation about each but the last, and runs
// verifyPathX509 only when no element stopped the walk. Returns 0 on success, kNotVerified for an
// empty path or a status that does not pass, or the code of the call that failed.
int CertificateManager::verifyPath(CertificatePath &path, const ASNgenTime *timemark, const ASNgenTime *now,
                                   bool checkThisUpdate, int pathType, const CrlsInProgress &crlsInProgress,
                                   const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                                   RevocationRefs *revRefs, ReportStream *report, VerificationValues *collector) {
    if (path.IsEmpty()) return kNotVerified;  // nothing was built, nothing is verified
    DepthGuard depth(verifyDepth);
    if (verifyDepth == 1) {
        if (path.GetCount() == 1 && path.tslVerified) {
            CertificateItem *only = path.GetHead();
            only->status = kStatusValid;
            only->revocationCheck = kRevocationDataUsed;
            return 0;
        }
        // Only the outermost run clears the caches; runs at depth 2 and deeper go on with what it
        // gathered. With a collector the CRLs also lose their verified mark, because checkFreshCrl
        // returns early for a verified CRL and would add none of its verification values.
        CacheManager::instance().clearCrls();
        ctx->revocationManager().clearOcspCache();
        if (collector) ctx->revocationManager().unverifyAllCrls();
    }

    bool suspended = false;
    bool first = true;
    for (ListPosition pos = path.GetHeadPosition(); pos; first = false) {
        CertificateItem *item = path.GetNext(pos);
        // The first certificate of a signer or timestamp path is not collected; those above it
        // are.
        if (collector && (!first || (pathType != PATH_TIMESTAMP && pathType != PATH_SIGNER)))
            collector->addCertificate(std::make_shared<SignedCertificate>(item->certificate));
        // A null pos after GetNext means that item is the last element. No issuer follows it in
        // the path, so it is set valid without a revocation query.
        if (!pos) {
            item->status = kStatusValid;
            item->revocationCheck = kRevocationDataUsed;
            item->validUntil = item->certificate.tbsCertificate.validity.notAfter;
            break;
        }
        CertificateItem *issuer = path.GetAt(pos);
        const int result = checkRevocation(*item, issuer, timemark, now, checkThisUpdate, pathType, crlsInProgress,
                                           ocspInProgress, useOnlyTmpStore, revRefs, report, collector);
        if (result != 0) return result;
        // Suspension does not stop the walk, so a revoked issuer or an error further up is still
        // found. Revoked and undetermined stop it at once.
        if (item->status == kStatusSuspended)
            suspended = true;
        else if (item->status != kStatusValid)
            return kNotVerified;
    }
    if (collector) collector->removeDuplicates();
    const int result = verifyPathX509(path);
    // A suspended element changes only a success: 0 becomes 11, while an error code from
    // verifyPathX509 is passed on as it is.
    return result == 0 && suspended ? kNotVerified : result;
}

// Decides one element in this order: OCSP response, fresh CRL, status from the data held, download
// if a refresh is wanted, then verification of the CRL. A return of 0 means that the check ran,
// not that the element is valid; the verdict is in item.status, which verifyPath reads.
int CertificateManager::checkRevocation(CertificateItem &item, CertificateItem *issuerItem,
                                        const ASNgenTime *timemark, const ASNgenTime *now, bool checkThisUpdate,
                                        int pathType, const CrlsInProgress &crlsInProgress,
                                        const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                                        RevocationRefs *revRefs, ReportStream *report,
                                        VerificationValues *collector) {
    RevocationManager &revocation = ctx->revocationManager();
    SignedCertificate &certificate = item.certificate;
    SignedCertificate *issuerCertificate = issuerItem ? &issuerItem->certificate : nullptr;
    const bool forCa = certificate.isCA();
    item.status = kStatusValid;
    item.revocationCheck = kRevocationDataUsed;

    std::shared_ptr<BasicOCSPResponse> ocsp;
    // On an OCSP path the end certificate is not itself put to OCSP, which could go round in
    // circles; the CA certificates of that path still are.
    if (pathType != PATH_OCSP || forCa) {
        // The values go into a temporary and are merged only if a response was accepted, so a
        // failed attempt leaves nothing in the collector.
        VerificationValues temporary;
        ocsp = revocation.getValidAndVerifiedOcspResponse(certificate, issuerCertificate, timemark ? timemark : now,
                                                          checkThisUpdate, crlsInProgress, ocspInProgress,
                                                          useOnlyTmpStore, revRefs, collector ? &temporary : nullptr);
        if (ocsp && collector) collector->nested.merge(temporary);
    }

    UrlList distributionUrls;
    int dpState = 0;
    SignedCertRevList *freshCrl = nullptr;
    // With useOnlyTmpStore this step is skipped and dpState stays 0. The failure is kept in a flag
    // because the status decision still follows and may set item.status again.
    const bool freshCrlFailed =
        !useOnlyTmpStore && checkFreshCrl(item, timemark, now, crlsInProgress, ocspInProgress, distributionUrls,
                                          &dpState, collector, &freshCrl) != 0;

    SignedCertRevList *crlToVerify = nullptr;
    RevocationValuesUsed used;
    if (const int result =
            revocation.checkCertificateStatus(item, timemark, now, checkThisUpdate, ocsp.get(), issuerCertificate,
                                              &crlToVerify, useOnlyTmpStore, &used, freshCrl, revRefs);
        result != 0)
        return result;

    bool fetched = false;
    if (!useOnlyTmpStore && item.refreshWanted) {
        // State 1 means usable but not critical. Critical points have already been downloaded by
        // checkFreshCrl and are not fetched a second time.
        if (dpState == 1) {
            ReportDocument section(&ctx->validationReport(), "Brak aktualnej listy CRL, pobieram z sieci");
            CrlList crls;
            if (downloadCrls(distributionUrls, crls, certificate.tbsCertificate.issuer, false)) {
                ctx->validationReport() << "Lista poprawnie pobrana";
                std::unique_ptr<SignedCertRevList> selected = selectCrl(certificate, crls);
                // Only a CRL not yet held counts as fetched. The raw pointer is taken before the
                // move, as the manager owns the list afterwards.
                if (selected && !revocation.findVerifiedCrl(*selected) && !revocation.findUnverifiedCrl(*selected)) {
                    SignedCertRevList *kept = selected.get();
                    if (revocation.addUnverifiedCrl(std::move(selected))) {
                        crlToVerify = kept;
                        fetched = true;
                    }
                }
            } else {
                ctx->validationReport().entry(ReportEntryTag::error()) << crlDownloadFailure(forCa);
            }
        }
        // The query by issuer name is the fallback when the points brought nothing new, and runs
        // only where network use is enabled for this issuer.
        if (!fetched && ctx->checkNetworkEnabled(kUsageCrl, &certificate.tbsCertificate.issuer)) {
            ctx->validationReport() << "Brak aktualnej listy CRL, pobieram z sieci";
            CrlList crls;
            const int code = ctx->queryForCRL(certificate.tbsCertificate.issuer, crls, report, true, false);
            if (code != 0 || crls.empty()) {
                ctx->validationReport() << crlDownloadFailure(forCa);
                if (code != 0 && code != kCrlNotFound)
                    ctx->validationReport().entry(ReportEntryTag::error()) << "Błąd CommonError: " << code;
            } else {
                for (auto &crl : crls) {
                    ctx->validationReport() << "Lista poprawnie pobrana";
                    if (revocation.findUnverifiedCrl(*crl) || revocation.findVerifiedCrl(*crl)) continue;
                    // The manager gets a copy because crls ends with this block, while crlToVerify
                    // is used further down.
                    auto copy = std::make_unique<SignedCertRevList>(*crl);
                    SignedCertRevList *kept = copy.get();
                    if (revocation.addUnverifiedCrl(std::move(copy))) {
                        crlToVerify = kept;
                        fetched = true;
                    }
                }
            }
        }
        if (fetched) {
            // Decides again with the new CRL in store. The null output argument leaves crlToVerify
            // on the downloaded list, so that one is verified next.
            if (const int result = revocation.checkCertificateStatus(item, timemark, now, checkThisUpdate, ocsp.get(),
                                                                     issuerCertificate, nullptr, false, &used,
                                                                     nullptr, revRefs);
                result != 0)
                return result;
        }
    }

    // Verifying a CRL means verifying its signer, whose path can lead back to the same CRL. A list
    // already in progress is skipped to end that loop.
    if (crlToVerify && !crlInProgress(crlsInProgress, *crlToVerify)) {
        ctx->validationReport() << "Weryfikacja listy CRL";
        VerificationValues temporary;
        if (revocation.verifyCrl(*crlToVerify, timemark, now, nullptr, crlsInProgress, ocspInProgress,
                                 useOnlyTmpStore, collector ? &temporary : nullptr) != 0) {
            ctx->validationReport().entry(ReportEntryTag::error()) << "Błąd weryfikacji listy CRL";
            item.revocationCheck = kRevocationNoData;
            item.revocationSource = kSourceNone;
            // A CRL that cannot be verified revokes nothing.
            if (item.status == kStatusRevoked || item.status == kStatusSuspended) item.status = kStatusValid;
        } else {
            if (collector) collector->nested.merge(temporary);
            revocation.markCrlVerified(*crlToVerify);
            ctx->validationReport() << "Lista CRL zweryfikowana";
            if (fetched) ctx->addPendingRevocation(*crlToVerify);
        }
    }

    // The CRL a critical extension demands was not had: revocation data found
    // elsewhere cannot make the element valid.
    if (freshCrlFailed && item.status == kStatusValid) {
        // Undetermined makes verifyPath return kNotVerified. A revoked or suspended status is left
        // alone, since it already fails the path.
        item.status = kStatusUndetermined;
        item.revocationCheck = kRevocationRequiredCrlFailed;
        return 0;
    }

    if (collector && item.revocationCheck != kRevocationNotChecked && item.revocationCheck != kRevocationNoData) {
        if (used.crl) collector->addCrl(used.crl);
        if (used.ocsp) collector->addOcspResponse(used.ocsp);
    }
    return 0;
}

// Compares with isSameCrl and not by address, so another copy of a list in progress is recognised
// too.
bool CertificateManager::crlInProgress(const CrlsInProgress &crls, const SignedCertRevList &crl) {
    for (const SignedCertRevList *held : crls)
        if (RevocationManager::isSameCrl(held, &crl)) return true;
    return false;
}

// Appends copies of the path's certificates except the last, and returns how many were added. For
// a path A, B, C and a list holding B, A is appended, B is skipped, C ends the loop, and the
// result is 1. A path of one element adds nothing.
int CertificateManager::addPathCertificates(ASNsequenceList<SignedCertificate> &list, CertificatePath &path) {
    int appended = 0;
    for (ListPosition pos = path.GetHeadPosition(); pos;) {
        CertificateItem *item = path.GetNext(pos);
        if (!pos) break;
        bool held = false;
        for (ListPosition at = list.GetHeadPosition(); at && !held;) held = *list.GetNext(at) == item->certificate;
        if (held) continue;
        auto copy = std::make_unique<SignedCertificate>(item->certificate);
        if (!list.AddTail(copy.get())) throw std::bad_alloc();
        // Released only after AddTail succeeded; until then the unique_ptr frees the copy if the
        // throw is taken.
        copy.release();
        ++appended;
    }
    return appended;
}
