// The certification path of a certificate and the verdict of a lone certificate.

#include <cstdint>
#include <memory>

#include "libutils/src/vidid.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/asncertid.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certificateverifier.h"
#include "src/validation/certmgr.h"
#include "src/validation/certpath.h"
#include "src/validation/crtcache.h"
#include "src/validation/validationcontext.h"
#include "src/validation/verdictstatus.h"

namespace {

constexpr const char *kVididUnit = "src/api/signatureproperties";

// Manager answers besides those of CertificateManager.
constexpr int kPathNotVerified = 11;
constexpr int kTirvaError = 9;

// Revocation states of a path item.
constexpr int kRevocationChecked = 1;
constexpr int kRevocationNoData = 2;
constexpr int kRevocationExpired = 3;
constexpr int kRevocationOlder = 4;
constexpr int kRevocationCrlFailed = 5;
constexpr int kRevocationOlderAndExpired = 6;

// Verification results of a path item.
constexpr int kItemRevoked = 2;
constexpr int kItemExpired = 3;
constexpr int kItemNotYetValid = 4;
constexpr int kItemSuspended = 5;

// Path-level results of the X.509 check.
constexpr int kPolicyFailed = 1;
constexpr int kX509Failed = 2;

// Qualification bits.
constexpr int kQualifiedCertificate = 0x1;
constexpr int kQualifiedDevice = 0x2;

constexpr const char *kSearchGroup = "Poszukiwanie certyfikatu do weryfikacji podpisu";
constexpr const char *kFoundEntry = "Odnaleziono certyfikat do weryfikacji podpisu";

// The verifier's store on the certificate manager's stack while it holds
// certificates, taken off again on every way out.
class StoreOnStack {
public:
    StoreOnStack(CertificateManager &manager, LCertificateStore &store) : manager_(manager), store_(store) {
        // pushed_ records whether the manager took the store, so the destructor removes only what
        // this object put there. The manager gets the store's address, so the store has to outlive
        // this object.
        pushed_ = !store.empty() && manager.addOperationStore(&store);
    }
    ~StoreOnStack() {
        if (pushed_) manager_.removeStore(&store_);
    }
    StoreOnStack(const StoreOnStack &) = delete;
    StoreOnStack &operator=(const StoreOnStack &) = delete;

private:
    CertificateManager &manager_;
    LCertificateStore &store_;
    bool pushed_ = false;
};

// What path building and verification demand of the end certificate: a
// signing key usage for a signature, none for a timestamp token.
int pathTypeFor(bool isTimestamp) {
    return isTimestamp ? CertificateManager::PATH_TIMESTAMP : CertificateManager::PATH_SIGNER;
}

// These two answers mean that no path came out of the search, which more certificates could
// change; other nonzero codes are errors that a second search is not tried for.
bool noPathFound(int result) { return result == CertificateManager::kNoPath || result == CertificateManager::kNotFound; }

// Option ORVOPT_NO_NET at a value while the override lives, back to its
// previous value on every way out.
class NetworkOverride {
public:
    // The old value is read in the initializer list, before the body overwrites the option.
    NetworkOverride(ValidationContext *ctx, std::int32_t value) : ctx_(ctx), previous_(ctx->intOption(ORVOPT_NO_NET)) {
        set(value);
    }
    ~NetworkOverride() { set(previous_); }
    NetworkOverride(const NetworkOverride &) = delete;
    NetworkOverride &operator=(const NetworkOverride &) = delete;

    void set(std::int32_t value) { ctx_->setIntOption(ORVOPT_NO_NET, value); }
    std::int32_t previous() const { return previous_; }

private:
    ValidationContext *ctx_;
    std::int32_t previous_;
};

// Runs `search` without network access; after 10 or 14, when `retryOnline`
// accepts the option's previous value, once more on an emptied path with
// the network switched on. Option 18 gets back its value on every way out.
template <class Retry, class Search>
int searchOfflineFirst(ValidationContext *ctx, CertificatePath &path, Retry retryOnline, Search search) {
    NetworkOverride network(ctx, 1);
    int result = search();
    // The predicate gets the option's value from before the override, not the 1 set above, so it
    // can tell whether the caller had the network switched off.
    if (noPathFound(result) && retryOnline(network.previous())) {
        // The first search may have left items behind, and the second has to start from none.
        path.clear();
        network.set(0);
        result = search();
        network.set(1);
    }
    return result;
}

// The text of a build result: true for a built path; codes other than 0 and
// "no path" are thrown.
bool reportBuildResult(ValidationContext *ctx, int result, bool isTimestamp, CertificatePath &path) {
    // False means only that no path exists, which verifyCertificate turns into a verdict. Errors
    // of memory, database or the manager itself say nothing about the certificate, so they leave
    // as exceptions.
    ReportStream &report = ctx->validationReport();
    switch (result) {
    case 0: break;
    case CertificateManager::kNoPath:
    case CertificateManager::kNotFound:
        report << (isTimestamp ? "Błąd weryfikacji znacznika czasu" : "Błąd podczas weryfikacji podpisu: ")
               << "Brak możliwości zbudowania ścieżki certyfikatów";
        return false;
    case CertificateManager::kNoMemory: throw OrvApiException(EORV_MEM);
    case CertificateManager::kDatabaseError: throw OrvApiException(EORV_DB);
    default:
        report.openElement(ReportEntryTag::warning()).entry(ReportEntryTag::error()) << "Błąd budowania ścieżki";
        throw OrvApiException(EORV_INTERNAL_ERROR);
    }
    // Callers read path->GetHead() straight after a true answer, so a built path must hold at
    // least the end certificate.
    VIDID_UNIT_ASSERT(!path.IsEmpty());
    report << "Budowanie ścieżki certyfikacji powiodło się";
    return true;
}

// A signature needs both bits, 0x1 | 0x2 = 3: with 1 alone, a qualified certificate without the
// device, it is reported as not qualified. A timestamp is judged by bit 0x1 only.
void reportQualification(ValidationContext *ctx, bool isTimestamp, int qualification) {
    const char *text = nullptr;
    if (isTimestamp)
        text = (qualification & kQualifiedCertificate) ? "Znacznik czasu wystawiony przez kwalifikowany podmiot"
                                                       : "Znacznik czasu wystawiony przez zwykły podmiot";
    else
        text = (qualification & (kQualifiedCertificate | kQualifiedDevice)) ==
                       (kQualifiedCertificate | kQualifiedDevice)
                   ? "Kwalifikowany podpis elektroniczny"
                   : "Niekwalifikowany podpis elektroniczny";
    ctx->validationReport() << text;
}

// The reason a revocation state of a verified path gives, 0 for none.
int revocationFinding(int revocationCheck, bool endEntity, bool isTimestamp) {
    // The end certificate's reasons 9, 10 and 11 have the counterparts 12, 13 and 14 for the
    // certificates above it. Older revocation data is no finding for a timestamp, so the
    // older-and-expired state counts there as expired alone: 10 or 13 instead of 11 or 14.
    switch (revocationCheck) {
    case kRevocationChecked: return 0;
    case kRevocationNoData: return endEntity ? 9 : 12;
    case kRevocationExpired: return endEntity ? 10 : 13;
    case kRevocationOlder: return isTimestamp ? 0 : (endEntity ? 11 : 14);
    case kRevocationOlderAndExpired: return isTimestamp ? (endEntity ? 10 : 13) : (endEntity ? 11 : 14);
    default: VIDID_UNIT_ASSERT_TEXT(false, "known revocation status of a verified path item"); return 0;
    }
}

// The findings of a verified path: the heaviest reason, status 3.
void judgeVerifiedPath(CertificatePath &path, int &status, int &reason, bool isTimestamp) {
    // The walk starts at the head, which is the end certificate; the loop's step clears the flag
    // once that item is done.
    bool endEntity = true;
    for (ListPosition pos = path.GetHeadPosition(); pos; endEntity = false) {
        // GetNext returns the item at pos and moves pos on, so the loop header needs no advance of
        // its own.
        const CertificateItem *item = path.GetNext(pos);
        VIDID_UNIT_ASSERT(item->status == WWC_OK);
        const int found = revocationFinding(item->revocationCheck, endEntity, isTimestamp);
        // On equal severity the earlier finding stays, so a tie goes to the item nearer the end
        // certificate. A reason the caller passed in takes part in the comparison too.
        if (found != 0 && (reason == 0 || compareReasonSeverity(found, reason) > 0)) {
            status = SGN_PART_OK;
            reason = found;
        }
    }
}

// The verdict of a path that did not verify: the first decisive item, else
// the path's X.509 result.
void judgeFailedPath(CertificatePath &path, int &status, int &reason) {
    bool endEntity = true;
    for (ListPosition pos = path.GetHeadPosition(); pos; endEntity = false) {
        const CertificateItem *item = path.GetNext(pos);
        switch (item->status) {
        case 0:
            // An item without a result of its own decides the verdict only if its CRL check
            // failed; otherwise the walk goes on to the next certificate.
            if (item->revocationCheck == kRevocationCrlFailed) {
                status = SGN_NOT_VER;
                reason = endEntity ? 18 : 19;
                return;
            }
            break;
        case WWC_OK: break;
        case kItemRevoked:
            // Revocation settles the verdict at once, and the items further up are not looked at.
            // An expired or not yet valid certificate below does the same with reason 7.
            status = SGN_INV;
            reason = 6;
            return;
        case kItemExpired:
        case kItemNotYetValid:
            status = SGN_INV;
            reason = 7;
            return;
        case kItemSuspended:
            // Suspension does not end the walk: a revoked or expired certificate further up, or an
            // X.509 failure after the loop, still replaces this verdict with SGN_INV.
            status = SGN_PART_OK;
            reason = 15;
            break;
        default: VIDID_UNIT_ASSERT_TEXT(false, "known verification result of a path item");
        }
    }
    // Reached when no item returned early. A policy or X.509 failure overrides a suspension noted
    // above; with neither, the suspension is the one explanation left, which the assertion in case
    // 0 checks.
    switch (path.x509Failure) {
    case kPolicyFailed:
        status = SGN_INV;
        reason = 8;
        break;
    case kX509Failed:
        status = SGN_INV;
        reason = 17;
        break;
    case 0: VIDID_UNIT_ASSERT_TEXT(status == SGN_PART_OK, "a path not verified holds a suspended certificate"); break;
    default: VIDID_UNIT_ASSERT_TEXT(false, "known X.509 result of a path");
    }
}

// Whether a certificate of `path` is listed as revoked, though after the
// time the path was verified for.
bool listedAsRevoked(const CertificatePath &path) {
    // Such an item still has a good status, because it was judged for the earlier time, so the
    // revocation time is tested instead. An empty path gives false.
    for (ListPosition pos = path.GetHeadPosition(); pos;)
        if (path.GetNext(pos)->revocationTime.isValid(false)) return true;
    return false;
}

}  // namespace

CertificateVerifier::CertificateVerifier(ValidationContext *context, VerificationValues *collector,
                                         std::unique_ptr<SignedCertificate> *verifiedEndCertificate)
    : ctx(context), collector_(collector), verifiedEndCertificate_(verifiedEndCertificate) {
    // The context is the one argument that is checked. verifiedEndCertificate may be null, and
    // then no copy of the end certificate is handed out.
    if (!context) throw OrvApiException(EORV_API_INV_PAR);
}

CertificateVerifier::~CertificateVerifier() = default;

// Finds the signer's certificate by issuer and serial number and builds its path in the same
// manager call. On true, the path begins with that certificate and `qualification` holds its bits;
// on false the report already says that no path could be built, and `qualification` is untouched.
bool CertificateVerifier::searchSignerAndPath(DistinguishedName &issuer, ASNinteger &serial, bool isTimestamp,
                                            CertificatePath *path, int &qualification, bool &foundButNoPath) {
    VIDID_UNIT_ASSERT(path != nullptr);
    StoreOnStack pushed(ctx->certificateManager(), store);
    {
        ReportDocument group(&ctx->validationReport(), kSearchGroup);
        ctx->validationReport().entry(ReportEntryTag("Numer seryjny")) << serial;
        ctx->validationReport().openElement(ReportEntryTag("Wystawiony przez")) << issuer;
    }
    bool found = false;
    // The predicate accepts every earlier option value, so here a failed local search is repeated
    // online in any case.
    const int result = searchOfflineFirst(ctx, *path, [](std::int32_t) { return true; }, [&] {
        return ctx->certificateManager().buildPathForIssuerAndSerial(*path, issuer, serial, pathTypeFor(isTimestamp),
                                                            pathBuildSwitch, nullptr, &found);
    });
    // Set before reportBuildResult, which can return false or throw. It separates a certificate
    // that was found but has no chain to its issuers from one that was not found.
    foundButNoPath = found && result != 0;
    if (!reportBuildResult(ctx, result, isTimestamp, *path)) return false;
    SignedCertificate &certificate = path->GetHead()->certificate;
    ctx->validationReport().entry(ReportEntryTag(kFoundEntry)) << certificate.tbsCertificate.serialNumber;
    ctx->validationReport().openElement(ReportEntryTag("Wystawiony dla")) << certificate.tbsCertificate.subject;
    qualification = path->qualifiedStatus();
    reportQualification(ctx, isTimestamp, qualification);
    return true;
}

// Builds the path for a certificate the caller already holds, where searchSignerAndPath has to
// look it up first. The store is on the manager's stack during the build, so certificates in it
// can serve as issuers.
bool CertificateVerifier::buildCertificatePath(SignedCertificate *certificate, bool isTimestamp, CertificatePath *path,
                                             int &qualification) {
    VIDID_UNIT_ASSERT(certificate != nullptr && path != nullptr);
    StoreOnStack pushed(ctx->certificateManager(), store);
    {
        ReportDocument group(&ctx->validationReport(), kSearchGroup);
        ctx->validationReport().entry(ReportEntryTag("Numer seryjny")) << certificate->tbsCertificate.serialNumber;
        ctx->validationReport().openElement(ReportEntryTag("Wystawca")) << certificate->tbsCertificate.issuer;
    }
    const int result = searchOfflineFirst(
        ctx, *path, [](std::int32_t networkOff) { return networkOff == 0; },
        [&] {
            return ctx->certificateManager().buildPathForCertificate(*path, *certificate, pathTypeFor(isTimestamp),
                                                            pathBuildSwitch, nullptr, strictPathOption);
        });
    if (!reportBuildResult(ctx, result, isTimestamp, *path)) return false;
    {
        SignedCertificate &found = path->GetHead()->certificate;
        ReportDocument group(&ctx->validationReport(), kFoundEntry);
        ctx->validationReport().entry(ReportEntryTag("Numer seryjny")) << found.tbsCertificate.serialNumber;
        ctx->validationReport().openElement(ReportEntryTag("Wystawiony dla")) << found.tbsCertificate.subject;
    }
    // Reached only with a built path; a failed build leaves the flag as it was.
    signerReady = true;
    qualification = path->qualifiedStatus();
    reportQualification(ctx, isTimestamp, qualification);
    return true;
}

// Has the manager verify a path built earlier and turns the answer into a status and a reason:
// judgeVerifiedPath looks for weaker findings on a good path, judgeFailedPath for the cause on a
// bad one. The path's items carry the results between the two steps.
void CertificateVerifier::verifyPathAtTime(CertificatePath *path, int &status, int &reason, int,
                                         const ASNgenTime *existenceTime, const ASNgenTime *verificationTime,
                                         bool isTimestamp, SignatureCrlOrOcspRefs *) {
    VIDID_UNIT_ASSERT(path != nullptr);
    // The build took the store off the stack when it returned, so verification has to put it on
    // again.
    StoreOnStack pushed(ctx->certificateManager(), store);
    const int result = ctx->certificateManager().verifyPath(
        *path, existenceTime, verificationTime, !peerCertificateMode, pathTypeFor(isTimestamp), {}, {},
        pathBuildSwitch, nullptr, isTimestamp ? nullptr : &ctx->validationReport(),
        collectValidationData ? collector_ : nullptr);
    // A signature's path is reported whatever the result, before the switch can throw. A
    // timestamp's path is reported only if it fails, in the case below.
    if (!isTimestamp) reportCertificationPath(ctx, path);
    switch (result) {
    case 0:
        // Handed out as a copy, so it does not depend on the path's lifetime. This happens even
        // when judgeVerifiedPath then lowers the verdict to SGN_PART_OK.
        if (collectValidationData && verifiedEndCertificate_ && !path->IsEmpty())
            *verifiedEndCertificate_ = std::make_unique<SignedCertificate>(path->GetHead()->certificate);
        judgeVerifiedPath(*path, status, reason, isTimestamp);
        return;
    case kPathNotVerified:
        if (isTimestamp) {
            ctx->validationReport().entry(ReportEntryTag::error()) << "Błąd weryfikacji znacznika czasu";
            reportCertificationPath(ctx, path);
        }
        judgeFailedPath(*path, status, reason);
        return;
    case CertificateManager::kNoMemory: throw OrvApiException(EORV_MEM);
    case CertificateManager::kDatabaseError: throw OrvApiException(EORV_DB);
    case kTirvaError: throw OrvApiException(EORV_TRV);
    default: VIDID_UNIT_ASSERT_TEXT(false, "known result of path verification");
    }
}

// Gives the verdict of a certificate on its own: a cached path is taken if there is one, else a
// path is built and verified. The verdict is in `info`; the return value is 0 whether it is good
// or bad, and errors are thrown.
int CertificateVerifier::verifyCertificate(CertInfo *info, SignedCertificate *certificate, const ASNgenTime *timemark,
                                         const ASNgenTime *givenTime) {
    if (!info || !certificate) throw OrvApiException(EORV_API_INV_PAR);
    // The judging functions write status and reason only on a finding, so these starting values
    // are what a good path ends up with.
    info->status = SGN_OK;
    info->reason = 0;
    info->pathFlags = 0;

    IssuerAndSerialNumber id;
    id.issuer = certificate->tbsCertificate.issuer;
    id.serialNumber.copyFrom(certificate->tbsCertificate.serialNumber);
    int qualification = 0;
    // On a hit the status stays SGN_OK and nothing is built, verified or reported.
    if (takeCachedPath(id, info->path, qualification)) {
        info->pathFlags = qualification;
        return 0;
    }

    // `info` may hold items from an earlier use, and the build has to start from an empty path.
    info->path.clear();
    if (!buildCertificatePath(certificate, false, &info->path, qualification)) {
        // Without a path nothing could be checked, so the verdict is not verified rather than
        // invalid. reportBuildResult has already written the cause, hence the return before the
        // summary below.
        info->status = SGN_NOT_VER;
        info->reason = 2;
        return 0;
    }
    info->pathFlags = qualification;
    // Without a given time the manager verifies at the engine clock's now.
    verifyPathAtTime(&info->path, info->status, info->reason, qualification, timemark, givenTime, false, nullptr);

    ReportStream &report = ctx->validationReport();
    // SGN_OK returns from inside the switch; the other three verdicts go on to the reason text.
    switch (info->status) {
    case SGN_NOT_VER:
        report.entry(ReportEntryTag::error()) << "Brak możliwości przystąpienia do weryfikacji podpisu";
        break;
    case SGN_INV: report.entry(ReportEntryTag::error()) << "Podpis negatywnie zweryfikowany"; break;
    case SGN_PART_OK: report.entry(ReportEntryTag::warning()) << "Podpis niekompletnie zweryfikowany"; break;
    case SGN_OK:
        report.entry(ReportEntryTag::info()) << "Podpis poprawnie zweryfikowany";
        // Only a path without findings is cached. A partial verdict is worked out afresh next
        // time, when missing revocation data may have arrived.
        ctx->verifiedPaths().addPath(info->path, qualification);
        return 0;
    default: VIDID_UNIT_ASSERT_TEXT(false, "known verdict status");
    }
    const char *reasonText = ctx->reasonText(info->reason);
    // A new reason code in the judging functions therefore needs a text in the context too, or
    // this assertion fails.
    VIDID_UNIT_ASSERT_TEXT(reasonText != nullptr, "a reason text for the verdict");
    report.entry(ReportEntryTag::error()) << "Powód: " << reasonText;
    return 0;
}

// Writes `path` and `qualification` only on a hit; after false both are as they were and the
// caller builds a path itself.
bool CertificateVerifier::takeCachedPath(IssuerAndSerialNumber &id, CertificatePath &path, int &qualification) {
    ASNCertificateID key;
    key = id;
    // A valid cached path is not enough: the CRL of the certificate's direct issuer must be fresh
    // as well, or newer revocations could go unnoticed.
    if (!ctx->verifiedPaths().hasValidPath(key) || !ctx->verifiedPaths().isCrlFresh(id.issuer)) return false;
    const CrtCache::PathEntry *entry = ctx->verifiedPaths().findPath(key);
    // A listed revocation sends the caller to a full verification, which judges it against the
    // times given there.
    if (!entry || listedAsRevoked(entry->path)) return false;
    path.copyFrom(entry->path);
    // The entry's status is the qualification value that verifyCertificate passed to addPath, not
    // a verdict.
    qualification = entry->status;
    return true;
}
