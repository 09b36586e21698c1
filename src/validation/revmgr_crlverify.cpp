// The verification of a CRL: its extensions, then its signer through the
// trusted lists, the context's trust points, or a certification path of its
// issuer. A CRL signer must be allowed to sign CRLs (keyUsage cRLSign).

#include <memory>

#include "libasn/asngent.h"
#include "libx509/crl.h"
#include "libx509/extensions.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"
#include "src/validation/sgcrtdsc.h"
#include "src/validation/certpath.h"

namespace {

// Decides whether a CRL is signed by someone entitled to sign it. The steps run from the most
// direct proof to the most costly: extensions, trusted lists, trust points, then a certification
// path for the signer. A step that reaches a definite answer ends the search, and success through
// any of them ends in markCrlVerified and code 0. The path step takes one of two routes: by key
// identifier when the CRL carries one, otherwise by trying certificates whose subject is the CRL's
// issuer, first known ones and then fetched ones.
constexpr const char *kAuthorityKeyIdentifierOid = "2.5.29.35";
constexpr const char *kKeyUsageOid = "2.5.29.15";
// Bits of keyUsage are numbered from 0 (digitalSignature), which puts cRLSign at 6.
constexpr int kCrlSignBit = 6;

// Results of the signature checks.
constexpr int kSignatureValid = 1;
constexpr int kSignatureInvalid = -3;
// Kept apart from an invalid signature because the candidate search moves on to the next
// certificate for this result alone.
constexpr int kSignatureNotCheckable = -4;

// Used both for refused CRL extensions and for signature results that have no code of their own.
constexpr int kBadFormat = 4;
constexpr int kInvalidOnPath = 1;

// Without a keyUsage extension every use is allowed; one that does not
// decode allows none.
bool allowsCrlSigning(SignedCertificate &cert) {
    Extension *extension = cert.tbsCertificate.extensions.inner.findByOidText(kKeyUsageOid);
    if (!extension) return true;
    ASNbitstr usage;
    // The length test comes first, so the bit is read only from a value that was decoded.
    return usage.readFrom(extension->extnValue, 0) > 0 && usage.getBit(kCrlSignBit) == 1;
}

// The signer's answer on a certification path: 0 valid, 1 invalid, 7 not
// checkable, 4 any other failure.
int pathSignerResult(int signature) {
    // For example -3 becomes 1 and -4 becomes kBadSignature. A trust point that fails does not
    // pass through here: verifyCrlSteps answers kBadSignature for it whatever the reason.
    if (signature == kSignatureValid) return 0;
    if (signature == kSignatureInvalid) return kInvalidOnPath;
    if (signature == kSignatureNotCheckable) return RevocationManager::kBadSignature;
    return kBadFormat;
}

}  // namespace

// Three answers: 0 means this certificate is not the signer and the caller may try the next one, 1
// means verified, and -1 means it fits as the signer but the signature did not verify, which ends
// the caller's search.
int RevocationManager::verifyCrlWithTrustPoint(SignedCertRevList &crl, AuthorityKeyIdentifier *keyId,
                                               SignedCertificate &cert, ReportStream *report) {
    if (!(crl.tbsCertList.issuer == cert.tbsCertificate.subject)) return 0;
    // A CRL without a key identifier is matched by issuer name alone.
    if (keyId && !CertificateManager::matchesAuthorityKeyId(&cert, keyId)) return 0;
    if (!allowsCrlSigning(cert)) return 0;
    if (crl.verifySignature(cert.tbsCertificate.subjectPublicKeyInfo) != kSignatureValid) return -1;
    if (report) report->openElement(ReportEntryTag("CRL został bezpośrednio zweryfikowany przez punkt zaufania")) << cert;
    return 1;
}

// Wraps the steps so that every return among them passes through one log line; the code itself is
// handed on unchanged.
int RevocationManager::verifyCrl(SignedCertRevList &crl, const ASNgenTime *timemark, const ASNgenTime *now,
                                 bool *expiredOut, const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                                 bool useOnlyTmpStore, VerificationValues *collector) {
    const int code =
        verifyCrlSteps(crl, timemark, now, expiredOut, crlsInProgress, ocspInProgress, useOnlyTmpStore, collector);
    logCrlCounts("RevocationManager::verifyCrl. Result: ", code);
    return code;
}

// Returns 0 once the CRL is verified. Expiry does not affect the code, so a caller that cares must
// pass expiredOut and look at it.
int RevocationManager::verifyCrlSteps(SignedCertRevList &crl, const ASNgenTime *timemark, const ASNgenTime *now,
                                      bool *expiredOut, const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                                      bool useOnlyTmpStore, VerificationValues *collector) {
    X509time checkTime;
    // The time mark wins over the caller's current time, and the clock is read only when both are
    // null.
    if (timemark || now)
        checkTime.setFromGeneralizedTime(timemark ? *timemark : *now);
    else
        checkTime.setSeconds(orvClockNow(), true);
    TBSCertRevList &tbs = crl.tbsCertList;
    // Without nextUpdate a CRL never counts as expired. The comparison is strict: with nextUpdate
    // 12:00:00 a check at 12:00:00 passes and one at 12:00:01 reports expiry. Verification goes on
    // either way.
    if (expiredOut) {
        *expiredOut = tbs.nextUpdatePresent && tbs.nextUpdate.compare(checkTime) < 0;
        if (*expiredOut) ctx->validationReport().entry(ReportEntryTag::warning()) << "CRL przeterminowany";
    }
    if (!checkCrlExtensions(crl)) return kBadFormat;

    AuthorityKeyIdentifier authorityKey;
    // Stays null when the extension is absent, does not decode or has no keyIdentifier field; that
    // choice later selects the route by subject. When set, it points at the local authorityKey and
    // is valid only within this call.
    AuthorityKeyIdentifier *keyId = nullptr;
    if (Extension *extension = tbs.crlExtensions.inner.findByOidText(kAuthorityKeyIdentifierOid))
        if (authorityKey.readFrom(extension->extnValue, 0) > 0 && authorityKey.keyIdentifierPresent)
            keyId = &authorityKey;

    if (!ctx->trustedListsSkipped()) {
        // Results other than -1 and 1 leave the question open, and the trust points are asked
        // next.
        const int listed = ctx->crlVerifiedByTrustedList(crl, keyId, &ctx->validationReport());
        if (listed == -1) return kBadSignature;
        if (listed == 1) {
            markCrlVerified(crl);
            return 0;
        }
    }

    auto &anchors = ctx->trustAnchors();
    // GetNext moves pos on before the body runs, so the continue below cannot stall the loop.
    for (ListPosition pos = anchors.GetHeadPosition(); pos;) {
        SignedCertificateWithDesc *anchor = anchors.GetNext(pos);
        if (!anchor->certificate) continue;
        const int direct = verifyCrlWithTrustPoint(crl, keyId, *anchor->certificate, &ctx->validationReport());
        if (direct == -1) return kBadSignature;
        if (direct == 1) {
            markCrlVerified(crl);
            return 0;
        }
    }
    ctx->validationReport() << "CRL nie został zweryfikowany bezpośrednio przez żaden punkt zaufania";
    // The caller's list is copied, not extended. The checks made while verifying the signer's path
    // are thus told that this CRL is already in progress, and the caller's own list stays as it
    // was.
    CrlsInProgress inProgress = crlsInProgress;
    inProgress.push_back(&crl);

    // With a key identifier the result of this route is final; there is no fallback to the search
    // by subject or to fetching.
    if (keyId)
        return verifyCrlByIssuerPath(crl, *keyId, timemark, now, inProgress, ocspInProgress, useOnlyTmpStore,
                                     collector);

    ASNsequenceList<SignedCertificate> candidates;
    const int searched = ctx->certificateManager().findBySubject(candidates, tbs.issuer, nullptr, false, false);
    // Code 14 is let through like 0, so the search can still go on to fetching; any other code is
    // returned as it is.
    if (searched != 0 && searched != 14) return searched;
    bool decided = false;
    // The code counts only when decided comes back true. False means that every candidate was
    // passed over, and then certificates are fetched.
    int code = verifyCrlByCandidates(crl, candidates, false, timemark, now, inProgress, ocspInProgress,
                                     useOnlyTmpStore, collector, decided);
    if (decided) return code;

    ASNsequenceList<SignedCertificate> fetched;
    if (ctx->queryForCertificatesBySubject(tbs.issuer, tbs.issuer, fetched, false) != 0 ||
        fetched.IsEmpty())
        return kNoIssuerPath;
    code = verifyCrlByCandidates(crl, fetched, true, timemark, now, inProgress, ocspInProgress, useOnlyTmpStore,
                                 collector, decided);
    return decided ? code : kNoIssuerPath;
}

int RevocationManager::verifyCrlByIssuerPath(SignedCertRevList &crl, AuthorityKeyIdentifier &keyId,
                                             const ASNgenTime *timemark, const ASNgenTime *now,
                                             const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                                             VerificationValues *collector) {
    CertificateManager &certs = ctx->certificateManager();
    CertificatePath path;
    bool found = false;
    // A nonzero result from the path builder is returned unchanged; an empty path without an error
    // is caught separately below.
    if (const int built = certs.buildPathForIssuerAndKeyId(path, crl.tbsCertList.issuer, keyId,
                                                           CertificateManager::PATH_CRL, useOnlyTmpStore, &found))
        return built;
    if (path.IsEmpty()) return kNoIssuerPath;
    // The head of the path is the CRL's signer. The reference points into path and lives no longer
    // than it.
    SignedCertificate &signer = path.GetHead()->certificate;
    // The issuer named by the key identifier may not sign CRLs: no signer.
    if (!allowsCrlSigning(signer)) return kNoIssuerPath;
    // The path is verified before the CRL's signature, so a path failure is the code reported even
    // if the signature would fail too.
    if (const int verified = certs.verifyPath(path, timemark, now, false, CertificateManager::PATH_CRL,
                                              crlsInProgress, ocspInProgress, useOnlyTmpStore, nullptr,
                                              &ctx->validationReport(), collector))
        return verified;
    const int code = pathSignerResult(crl.verifySignature(signer.tbsCertificate.subjectPublicKeyInfo));
    if (code == 0) markCrlVerified(crl);
    return code;
}

// Sets decided to true when the returned code is final, and to false when no candidate could
// settle the matter.
int RevocationManager::verifyCrlByCandidates(SignedCertRevList &crl, ASNsequenceList<SignedCertificate> &candidates,
                                             bool fetched, const ASNgenTime *timemark, const ASNgenTime *now,
                                             const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                                             VerificationValues *collector, bool &decided) {
    CertificateManager &certs = ctx->certificateManager();
    const bool systemRoots = ctx->intOption(ORVOPT_PATH_SYSTEM_CERTIFICATES) != 0;
    // All fetched certificates are handed to the context before the first path is built, including
    // those the loop then skips.
    if (fetched)
        for (ListPosition pos = candidates.GetHeadPosition(); pos;) ctx->addFetchedCertificate(*candidates.GetNext(pos));
    // Set ahead of the loop so that each return inside it counts as final; only running out of
    // candidates resets it.
    decided = true;
    for (ListPosition pos = candidates.GetHeadPosition(); pos;) {
        SignedCertificate *candidate = candidates.GetNext(pos);
        if (!candidate->isCA() || !allowsCrlSigning(*candidate)) continue;
        // Here the signature is checked before the path, the reverse of verifyCrlByIssuerPath,
        // because it picks the signer out of several certificates with the same subject. With
        // results -4 and then 1, the first candidate is skipped and a path is built for the
        // second.
        const int signature = crl.verifySignature(candidate->tbsCertificate.subjectPublicKeyInfo);
        if (signature == kSignatureNotCheckable) continue;
        if (signature != kSignatureValid) return pathSignerResult(signature);
        CertificatePath path;
        // Once the signature fits, this candidate settles the result: a path that cannot be built
        // or verified is returned as the answer, not skipped.
        if (const int built = certs.buildPathForCertificate(path, *candidate, CertificateManager::PATH_CRL,
                                                            useOnlyTmpStore, nullptr, systemRoots))
            return built;
        if (const int verified = certs.verifyPath(path, timemark, now, false, CertificateManager::PATH_CRL,
                                                  crlsInProgress, ocspInProgress, useOnlyTmpStore, nullptr,
                                                  &ctx->validationReport(), collector))
            return verified;
        markCrlVerified(crl);
        return 0;
    }
    decided = false;
    return kNoIssuerPath;
}
