// Who answered an OCSP response and whether that responder may answer for
// the certificate: the certificates the response carries, the trust anchors,
// the certificate's issuer and its delegated responders, then the
// responder's certification path.

#include <memory>
#include <vector>

#include "libasn/asnbool.h"
#include "libutils/src/vidid.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"
#include "src/validation/revmgr_ocsputil.h"
#include "src/validation/sgcrtdsc.h"
#include "src/validation/certpath.h"
#include "src/validation/verificationvalues.h"
#include "src/stores/lcrtstore.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/revmgr_responder.cpp";
}  // namespace

namespace {

// The OIDs are compared as dotted text. The first and third name certificate extensions, the
// second a purpose looked for inside the first.
constexpr const char *kExtendedKeyUsageOid = "2.5.29.37";
constexpr const char *kOcspSigningOid = "1.3.6.1.5.5.7.3.9";
constexpr const char *kOcspNoCheckOid = "1.3.6.1.5.5.7.48.1.5";
// The digest number publicKeyDigest gets for a responder named by key hash. A SHA-1 digest has 20
// bytes, which is the length required of the hash in the response.
constexpr std::int32_t kSha1 = 1;
constexpr int kKeyHashLength = 20;
// A result of verifySignature, which checkResponderCandidate turns into 1. The three constants
// after it are return codes of this unit, where 0 means success and any other value ends the
// responder check.
constexpr int kInvalidSignature = -3;
constexpr int kBadResponderId = 48;
constexpr int kNoResponder = 10;
constexpr int kPathNotVerified = 11;
constexpr const char *kNoResponderText =
    "Nie znaleziono certyfikatu wystawcy odpowiedzi OCSP, bądź znaleziony certyfikat nie należy do serwera OCSP "
    "autoryzowanego dla tego wystawcy certyfikatów.";

// A missing extension, an empty or undecodable value and a list without the OCSP signing purpose
// all give false, so a certificate has to name the purpose explicitly to count as a delegated
// responder.
bool hasOcspSigning(SignedCertificate &certificate) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText(kExtendedKeyUsageOid);
    if (!extension) return false;
    ASNsequenceList<ASNobjectId> purposes;
    if (purposes.readFrom(extension->extnValue, 0) <= 0) return false;
    for (ListPosition pos = purposes.GetHeadPosition(); pos;)
        if (*purposes.GetNext(pos) == kOcspSigningOid) return true;
    return false;
}

// Presence of the extension is not enough: its value must also decode as an ASN.1 NULL. The answer
// decides in verifyResponderPath whether the full path verification runs.
bool hasNoCheck(SignedCertificate &certificate) {
    Extension *extension = certificate.tbsCertificate.extensions.inner.findByOidText(kOcspNoCheckOid);
    ASNnull value;
    return extension && value.readFrom(extension->extnValue, 0) > 0;
}

// `child` names `parent` as its issuer and carries its signature.
bool signedBy(SignedCertificate &child, SignedCertificate &parent, SignatureCheckMemo &memo) {
    // Names are compared first, so the signature check is skipped for unrelated certificates. Just
    // the result 1 counts as signed; error results and failed checks both give false.
    return child.tbsCertificate.issuer == parent.tbsCertificate.subject &&
           child.verifySignature(parent.tbsCertificate.subjectPublicKeyInfo, &memo) == 1;
}

// Takes the carried certificates' store off the certificate manager however
// the responder check ends.
class OperationStore {
public:
    // Keeps references, so the manager and the store must both outlive this object.
    OperationStore(CertificateManager &manager, CertificateStore &store) : manager_(manager), store_(store) {
        manager_.addOperationStore(&store_);
    }
    ~OperationStore() { manager_.removeStore(&store_); }
    // A copy would take the same store off the manager a second time when destroyed.
    OperationStore(const OperationStore &) = delete;
    OperationStore &operator=(const OperationStore &) = delete;

private:
    CertificateManager &manager_;
    CertificateStore &store_;
};

}  // namespace

// Tests one certificate against the responder ID and then against the response's signature. The
// outcome comes in two parts: a nonzero return ends the whole search, while 0 means go on, with
// `signedOut` telling whether this candidate signed. A candidate that merely fails to match the ID
// gives 0 and false.
int RevocationManager::checkResponderCandidate(SignedCertificate &candidate, BasicOCSPResponse &response,
                                               bool &signedOut) {
    // Reset on each call, because findResponder reuses one flag for several candidates.
    signedOut = false;
    ResponderID &responder = response.tbsResponseData.responderID;
    bool matches = false;
    switch (responder.chosenIndex()) {
    case 0: matches = candidate.tbsCertificate.subject == responder.byName.inner; break;
    case 1: {
        ASNoctstr &keyHash = responder.byKey.inner;
        std::vector<std::uint8_t> digest;
        // The length is tested before std::equal, which reads as many bytes from the hash as the
        // digest holds. A hash of 19 bytes is therefore a mismatch and is never read past its end.
        matches = keyHash.length == kKeyHashLength && revmgrocsp::publicKeyDigest(candidate, kSha1, digest) &&
                  std::equal(digest.begin(), digest.end(), keyHash.valueData());
        break;
    }
    default:
        ctx->validationReport().entry(ReportEntryTag::error()) << "Odpowiedź OCSP ma niepoprawny format (responderID).";
        return kBadResponderId;
    }
    if (!matches) return 0;
    // Reached after the ID matched, so the signature is not checked for certificates that the
    // response does not name.
    const int checked = response.verifySignature(candidate.tbsCertificate.subjectPublicKeyInfo, &ctx->signatureCheckMemo());
    if (checked == 1) signedOut = true;
    // With the result -3 the caller gets 1 and stops, since the named responder's key does not fit
    // the signature. Any other result except 1 gives 0 with `signedOut` false, and the search
    // moves on to the next candidate.
    return checked == kInvalidSignature ? 1 : 0;
}

// Tells whether `responder` was issued by the same authority as `cert`, by signature and not by
// name alone. A given issuer certificate settles the answer by itself; the stores and trust
// anchors are consulted when it is null.
bool RevocationManager::issuedByIssuerOf(SignedCertificate &responder, SignedCertificate &cert,
                                         SignedCertificate *certIssuerCert) {
    if (certIssuerCert) return signedBy(responder, *certIssuerCert, ctx->signatureCheckMemo());
    // Without it: a certificate of the stores or a trust point that signed both.
    const auto signedBoth = [&](SignedCertificate &issuer) {
        // Both signatures must verify under the same issuer key. Two issuers that share a name but
        // have different keys do not link the certificates.
        return signedBy(cert, issuer, ctx->signatureCheckMemo()) && signedBy(responder, issuer, ctx->signatureCheckMemo());
    };
    ASNsequenceList<SignedCertificate> issuers;
    // A lookup that fails or finds nothing is not an error here; the trust anchors are still
    // tried.
    if (ctx->certificateManager().findBySubject(issuers, cert.tbsCertificate.issuer, nullptr, false, false) == 0)
        for (ListPosition pos = issuers.GetHeadPosition(); pos;)
            if (signedBoth(*issuers.GetNext(pos))) return true;
    ASNsequenceList<SignedCertificateWithDesc> &anchors = ctx->trustAnchors();
    for (ListPosition pos = anchors.GetHeadPosition(); pos;) {
        SignedCertificateWithDesc &anchor = *anchors.GetNext(pos);
        if (anchor.certificate && signedBoth(*anchor.certificate)) return true;
    }
    return false;
}

// Looks for the signer in a fixed order: a delegated responder carried in the response, the trust
// anchors, the issuer's own certificates, then delegated responders from the stores. The first
// acceptable one wins. On 0, `choice` either has `anchor` set or names a certificate whose path
// the caller must still verify.
int RevocationManager::findResponder(SignedCertificate &cert, SignedCertificate *certIssuerCert,
                                     BasicOCSPResponse &response, SignedCertificate *carriedSigner,
                                     ResponderChoice &choice) {
    // A delegated responder that the certificate's issuer did not issue
    // answers only when a trusted list names it as an OCSP service.
    ResponderChoice listed;
    // Returns true when the certificate's issuer also issued the candidate, and fills `choice`.
    // Otherwise it remembers the candidate in `listed` and returns false, so the search goes on
    // for a better one. Both uses call it after the signature and the OCSP signing purpose have
    // been confirmed.
    const auto delegated = [&](SignedCertificate &candidate, int pathType) {
        if (issuedByIssuerOf(candidate, cert, certIssuerCert)) {
            choice.keep(candidate);
            choice.pathType = pathType;
            return true;
        }
        // The first such candidate stays. If A and then B both fail the issuer test, A is the one
        // used at the end.
        if (!listed.certificate) {
            listed.keep(candidate);
            listed.pathType = CertificateManager::PATH_OCSP;
            listed.needsTrustedList = true;
        }
        return false;
    };

    // The issuer names are compared before the costlier signature tests in the helper. If this
    // condition fails, the search simply continues below.
    if (carriedSigner && carriedSigner->tbsCertificate.issuer == cert.tbsCertificate.issuer &&
        hasOcspSigning(*carriedSigner) && delegated(*carriedSigner, CertificateManager::PATH_SIGNER))
        return 0;

    ASNsequenceList<SignedCertificateWithDesc> &anchors = ctx->trustAnchors();
    for (ListPosition pos = anchors.GetHeadPosition(); pos;) {
        SignedCertificateWithDesc &anchor = *anchors.GetNext(pos);
        if (!anchor.certificate) continue;
        bool signedIt = false;
        const int code = checkResponderCandidate(*anchor.certificate, response, signedIt);
        if (code != 0) return code;
        if (signedIt) {
            // No certificate is put in `choice` here, so the caller must test `anchor` before it
            // touches `choice.certificate`. An anchor needs no path of its own.
            choice.anchor = true;
            return 0;
        }
    }

    if (certIssuerCert) {
        bool signedIt = false;
        int code = checkResponderCandidate(*certIssuerCert, response, signedIt);
        if (code != 0) return code;
        if (signedIt) {
            choice.refer(*certIssuerCert);
            return 0;
        }
        // The issuer may hold several certificates under the same name, for instance with a newer
        // key, and the response may be signed with another one than the certificate passed in.
        ASNsequenceList<SignedCertificate> found;
        code = ctx->certificateManager().findBySubject(found, certIssuerCert->tbsCertificate.subject, nullptr, false, false);
        // Finding nothing is a normal outcome of a lookup; other failures end the search.
        if (code != 0 && code != CertificateManager::kNotFound) return code;
        for (ListPosition pos = found.GetHeadPosition(); pos;) {
            SignedCertificate &candidate = *found.GetNext(pos);
            // The same subject under a different issuer is not taken for the same authority.
            if (!(candidate.tbsCertificate.issuer == certIssuerCert->tbsCertificate.issuer)) continue;
            code = checkResponderCandidate(candidate, response, signedIt);
            if (code != 0) return code;
            if (signedIt) {
                // The candidate belongs to the local list `found`, which is gone after the return,
                // while `choice` is used by the caller afterwards.
                choice.keep(candidate);
                return 0;
            }
        }
    }

    ResponderID &responderId = response.tbsResponseData.responderID;
    ASNsequenceList<SignedCertificate> found;
    int code = 0;
    // A responder named by subject is looked up by that name alone. One named by key hash is
    // looked up under the issuer of `cert`, as a hash carries no name to search for.
    switch (responderId.chosenIndex()) {
    case 0: code = ctx->certificateManager().findBySubject(found, responderId.byName.inner, nullptr, false, false); break;
    case 1:
        code = ctx->certificateManager().findByIssuerAndKeyHash(found, cert.tbsCertificate.issuer, responderId.byKey.inner,
                                                       false, false);
        break;
    default: return kBadResponderId;
    }
    if (code != 0 && code != CertificateManager::kNotFound) return code;
    for (ListPosition pos = found.GetHeadPosition(); pos;) {
        SignedCertificate &candidate = *found.GetNext(pos);
        if (!hasOcspSigning(candidate)) continue;
        bool signedIt = false;
        code = checkResponderCandidate(candidate, response, signedIt);
        if (code != 0) return code;
        if (signedIt && delegated(candidate, CertificateManager::PATH_OCSP)) return 0;
    }
    // The fallback comes last, so a responder issued by the certificate's own issuer takes
    // precedence wherever it was found. `needsTrustedList` makes verifyResponderPath refuse it
    // unless a trusted list vouches for the path.
    if (listed.certificate) {
        choice = std::move(listed);
        return 0;
    }
    ctx->validationReport().entry(ReportEntryTag::error()) << kNoResponderText;
    return kNoResponder;
}

// Runs the whole check: gathers the carried certificates, lets findResponder pick the signer,
// verifies the signer's path and caches the response. The issuer certificate may be null, but if
// given its subject must equal the issuer of `cert`, or the assertion fails.
int RevocationManager::verifyOcspResponder(SignedCertificate &cert, SignedCertificate *certIssuerCert,
                                           BasicOCSPResponse &response, const ASNgenTime *verificationTime,
                                           const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                                           bool useOnlyTmpStore, VerificationValues *collector) {
    VIDID_UNIT_ASSERT_TEXT(certIssuerCert == nullptr || certIssuerCert->tbsCertificate.subject == cert.tbsCertificate.issuer,
                      "certIssuerCert == NULL || certIssuerCert->certificate.subject == cert.certificate.issuer");
    // Declared before `registration`, so it is destroyed after it, and the manager lets go of the
    // store while the store still exists.
    LCertificateStore carried;
    std::shared_ptr<SignedCertificate> carriedSigner;
    if (response.certsPresent) {
        ASNsequenceList<SignedCertificate> &certs = response.certs.inner;
        // The loop does not stop at a match, because the other carried certificates may be needed
        // to build the path. If several match, the last one becomes `carriedSigner`.
        for (ListPosition pos = certs.GetHeadPosition(); pos;) {
            SignedCertificate &certificate = *certs.GetNext(pos);
            ctx->validationReport().entry(ReportEntryTag("Certyfikat dostarczony w odpowiedzi OCSP")) << certificate;
            auto shared = std::make_shared<SignedCertificate>(certificate);
            carried.add(shared);
            ctx->addFetchedCertificate(certificate);
            bool signedIt = false;
            const int code = checkResponderCandidate(certificate, response, signedIt);
            if (code != 0) return code;
            if (signedIt) carriedSigner = shared;
        }
    }
    OperationStore registration(ctx->certificateManager(), carried);

    ResponderChoice choice;
    int code = findResponder(cert, certIssuerCert, response, carriedSigner.get(), choice);
    if (code != 0) return code;
    if (!choice.anchor) {
        // A subject must not vouch for its own status. The comparison is by name, so a responder
        // with another key but the same subject is refused too, with code 10.
        if (choice.certificate->tbsCertificate.subject == cert.tbsCertificate.subject) {
            ctx->validationReport().entry(ReportEntryTag("Próba weryfikacji odpowiedzi OCSP wystawionej dla samego siebie przez "
                                             "podmiot"))
                << cert.tbsCertificate.subject;
            ctx->validationReport().entry(ReportEntryTag::warning()) << "Zakłada się, że odpowiedź została negatywnie zweryfikowana";
            return kNoResponder;
        }
        code = verifyResponderPath(choice, response, verificationTime, crlsInProgress, ocspInProgress,
                                   useOnlyTmpStore, collector);
        if (code != 0) return code;
    }
    // Cached after all checks have passed, and after verifyResponderPath may have added path
    // certificates to the response.
    cacheOcspResponse(cert, response);
    return 0;
}

// Builds the responder's path and verifies it in one of two ways. With the no-check extension the
// elements are marked here and the head's validity period is tested; otherwise verifyPath does the
// full work. On success the path's certificates are added to the response.
int RevocationManager::verifyResponderPath(ResponderChoice &choice, BasicOCSPResponse &response,
                                           const ASNgenTime *verificationTime, const CrlsInProgress &crlsInProgress,
                                           const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                                           VerificationValues *collector) {
    SignedCertificate &responder = *choice.certificate;
    CertificatePath path;
    int code = ctx->certificateManager().buildPathForCertificate(path, responder, choice.pathType, useOnlyTmpStore, nullptr,
                                                        ctx->intOption(ORVOPT_PATH_SYSTEM_CERTIFICATES) != 0);
    if (code != 0) return code;
    if (choice.needsTrustedList && !path.tslVerified) {
        ctx->validationReport().entry(ReportEntryTag::error()) << kNoResponderText;
        return kNoResponder;
    }

    if (hasNoCheck(responder)) {
        ASNgenTime now;
        // The clock is read when the caller gave no time; otherwise `now` stays unused.
        if (!verificationTime) setClockNow(now);
        const X509time at = revmgrocsp::toX509Time(verificationTime ? *verificationTime : now);
        const int count = path.GetCount();
        int index = 0;
        for (ListPosition pos = path.GetHeadPosition(); pos; ++index) {
            CertificateItem &item = *path.GetNext(pos);
            item.revocationCheck = 1;
            item.status = 1;
            // With three elements this holds at index 0, the responder itself. A checkValidity
            // result of -1 then gives status 4, +1 gives 3 and 0 gives 1; with 3 or 4 the function
            // returns 11 after the loop.
            if (index == 0 && index + 1 < count) {
                const int validity = item.certificate.tbsCertificate.checkValidity(at);
                item.status = validity < 0 ? 4 : validity > 0 ? 3 : 1;
            }
            // The collector outlives the local `path`, so it gets certificate objects of its own.
            if (collector) collector->addCertificate(std::make_shared<SignedCertificate>(item.certificate));
        }
        // Exempt from revocation checks, not from its validity period.
        if (path.GetHead()->status != 1) return kPathNotVerified;
    } else {
        // Works on a copy, so the caller's list is unchanged afterwards. The copy tells verifyPath
        // that this response is already being verified while the responder's own path is checked.
        OcspInProgress extended = ocspInProgress;
        extended.push_back(&response);
        code = ctx->certificateManager().verifyPath(path, verificationTime, nullptr, false, choice.pathType, crlsInProgress,
                                           extended, useOnlyTmpStore, nullptr, &ctx->validationReport(), collector);
        if (code != 0) return code;
    }
    // The flag must follow the list: verifyOcspResponder ignores `certs` when `certsPresent` is
    // false, so certificates added without it would be overlooked when the response is checked
    // again.
    if (ctx->certificateManager().addPathCertificates(response.certs.inner, path) > 0) response.certsPresent = true;
    return 0;
}
