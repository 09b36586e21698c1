// Where OCSP responses come from: the signature's own, the cache of verified
// responses, the configured responders and the certificate's AIA responders.

#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "libx509/extensions.h"
#include "src/config/srvparams.h"
#include "src/core/orvclock.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/core/enginebuild.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"
#include "src/validation/revmgr_ocsputil.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/revmgr_ocsp.cpp";
}  // namespace

namespace {

// The lookup's trace; the module build's lookup writes none.
void lookupInfo(const std::string &line) {
    if (!isModuleBuild()) revmgrocsp::logInfo(line);
}
void lookupWarning(const std::string &line) {
    if (!isModuleBuild()) revmgrocsp::logWarning(line);
}
void lookupError(const std::string &line) {
    if (!isModuleBuild()) revmgrocsp::logError(line);
}

constexpr const char *kAuthorityInfoAccessOid = "1.3.6.1.5.5.7.1.1";
constexpr const char *kAccessMethodOcsp = "1.3.6.1.5.5.7.48.1";
// Digest for a request first built on the AIA route. With it computeIssuerKeyHash can fall back on
// the certificate's own key identifier when there is no issuer certificate.
constexpr std::int32_t kSha1 = 1;
constexpr int kAttempts = 3;
constexpr std::int32_t kFirstDelayMs = 1000;
// Equals the sum of the waits querySource can make: 1 + 2 + 4 seconds.
constexpr int kNetworkToleranceSeconds = 7;
constexpr const char *kEndNull = "getValidAndVerifiedOcspResponse End return null";

// Gives the caller an object of its own, while the cache keeps owning its entry.
std::unique_ptr<BasicOCSPResponse> copyOf(BasicOCSPResponse &response) {
    auto copy = std::make_unique<BasicOCSPResponse>();
    copy->assign(response);
    return copy;
}

// Returns false for an empty reference list, so the caller tests for that first; otherwise an
// empty list would rule out every stored response.
bool matchesAnyReference(RevocationRefs &refs, BasicOCSPResponse &response) {
    for (OcspRef &ref : refs.ocsp)
        if (ref.matchesResponse(response)) return true;
    return false;
}

}  // namespace

// Asks one source up to three times. The result is set only for verified; malformed makes the
// caller give up the whole lookup, and nextSource lets it go on to another responder.
RevocationManager::Attempts RevocationManager::querySource(
    const std::function<int(OCSPResponse &)> &query, const std::string &failurePrefix, const std::string &successLine,
    SignedCertificate &cert, SignedCertificate *certIssuerCert, const ASNgenTime &verificationTime,
    bool checkThisUpdate, const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
    VerificationValues *collector, std::unique_ptr<BasicOCSPResponse> &result) {
    std::int32_t delay = kFirstDelayMs;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // A fresh envelope for each attempt, so nothing from an earlier answer is left in it.
        OCSPResponse envelope;
        if (query(envelope) != 0) {
            lookupWarning(failurePrefix + std::to_string(attempt));
            // A failed query uses up an attempt but is repeated at once, without a wait and
            // without doubling the delay.
            continue;
        }
        lookupInfo(successLine);
        auto basic = std::make_unique<BasicOCSPResponse>();
        if (!checkOcspResponse(envelope, *basic)) return Attempts::malformed;
        bool tooEarly = false;
        // useOnlyTmpStore is passed as false because the network sources are reached only when the
        // caller has not limited the lookup to the stored responses.
        if (verifyOcspResponse(*basic, cert, certIssuerCert, &verificationTime, checkThisUpdate, crlsInProgress,
                               ocspInProgress, false, tooEarly, kNetworkToleranceSeconds, collector)) {
            result = std::move(basic);
            return Attempts::verified;
        }
        // Only a response slightly older than the verification time is worth asking for again,
        // since a later one may carry a newer thisUpdate. For a verification time of 12:00:05 and
        // a thisUpdate of 12:00:02 the lag is 3 seconds, within the tolerance of 7, so the code
        // waits and repeats. Other refusals would not change by waiting.
        if (!tooEarly) return Attempts::nextSource;
        orvClockWait(delay);
        delay *= 2;
    }
    return Attempts::nextSource;
}

// Sources are tried from the nearest to the farthest: stored responses, the cache, configured
// responders, then the AIA addresses. Null means that none gave a usable response. A stored
// response is returned shared with the store; from the other sources the caller gets an object of
// its own.
std::shared_ptr<BasicOCSPResponse> RevocationManager::getValidAndVerifiedOcspResponse(
    SignedCertificate &cert, SignedCertificate *certIssuerCert, const ASNgenTime *verificationTime,
    bool checkThisUpdate, const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
    bool useOnlyTmpStore, RevocationRefs *revRefs, VerificationValues *collector) {
    lookupInfo("getValidAndVerifiedOcspResponse START");
    // Fixed once, so that all sources are judged against the same moment even if queries and waits
    // take seconds.
    ASNgenTime at;
    if (verificationTime)
        at.copyValue(*verificationTime);
    else
        setClockNow(at);

    for (const std::shared_ptr<BasicOCSPResponse> &stored : tmpOcspResponses) {
        VIDID_UNIT_ASSERT_TEXT(revRefs == nullptr || stored != nullptr, "revRefs == NULL || ocsp == NULL");
        if (!stored) continue;
        // References restrict the choice only when there are some; a null or empty list admits
        // every stored response.
        if (revRefs && !revRefs->ocsp.empty() && !matchesAnyReference(*revRefs, *stored)) continue;
        bool tooEarly = false;
        // Tolerance 0 means tooEarly is never set here: a stored response would not get newer by
        // waiting.
        if (!verifyOcspResponse(*stored, cert, certIssuerCert, &at, checkThisUpdate, crlsInProgress, ocspInProgress,
                                useOnlyTmpStore, tooEarly, 0, collector))
            continue;
        ctx->validationReport() << "Znaleziono odpowiedź OCSP w podpisie archiwalnym.";
        lookupInfo("getValidAndVerifiedOcspResponse An OCSP response was found in the archive signature.");
        lookupInfo("getValidAndVerifiedOcspResponse END return response");
        return stored;
    }
    // This limit shuts out the cache as well as the network.
    if (useOnlyTmpStore) {
        lookupInfo("getValidAndVerifiedOcspResponse useOnlyTmpStore is true END return nullptr");
        return nullptr;
    }

    std::vector<std::uint8_t> key;
    // The whole encoded certificate is the cache key, the same as in cacheOcspResponse. If
    // encoding fails, only the cache is skipped.
    if (cert.encode(key) > 0) {
        const auto hit = ocspCache.find(key);
        if (hit != ocspCache.end()) {
            std::unique_ptr<BasicOCSPResponse> copy = copyOf(*hit->second);
            bool tooEarly = false;
            // A cached response is tested again for the certificate and the time window, because
            // the verification time may differ from the earlier one. The responder is not verified
            // again.
            if (findSingleResponse(at, checkThisUpdate, cert, certIssuerCert, *copy, nullptr, tooEarly, 0)) {
                ctx->validationReport() << "Znaleziono ważną odpowiedź OCSP w cache zweryfikowanych odpowiedzi";
                lookupInfo("getValidAndVerifiedOcspResponse: Valid OCSP response was found in the cache of verified "
                        "responses.");
                lookupInfo("getValidAndVerifiedOcspResponse End return response");
                return copy;
            }
        }
    }

    // Tested only after the stored responses and the cache, which therefore serve even when OCSP
    // queries are switched off.
    if (ctx->intOption(ORVOPT_USE_OCSP) == 0) {
        lookupInfo("getValidAndVerifiedOcspResponse: OCSP is not used (option 38 is 0). End return null");
        return nullptr;
    }

    DistinguishedName &issuer = cert.tbsCertificate.issuer;
    std::unique_ptr<BasicOCSPResponse> result;
    OCSPRequest request;
    bool requestBuilt = false;
    if (ctx->checkNetworkEnabled(SRV_OCSP, &issuer)) {
        // A request that cannot be built here ends the lookup; the AIA addresses are not tried.
        if (!prepareOCSPRequest(cert, certIssuerCert, request, ctx->ocspDigestAlgorithm()))
            return nullptr;
        requestBuilt = true;
        const Attempts outcome = querySource(
            [&](OCSPResponse &response) {
                return ctx->queryForOcspFromServers(&issuer, false, request, response);
            },
            "getValidAndVerifiedOcspResponse: OCSP query failed from issuer, attempt: ",
            "getValidAndVerifiedOcspResponse: OCSP query successful from issuer", cert, certIssuerCert, at,
            checkThisUpdate, crlsInProgress, ocspInProgress, collector, result);
        if (outcome == Attempts::verified) {
            lookupInfo("getValidAndVerifiedOcspResponse End return response");
            return result;
        }
        // With nextSource neither branch is taken, and control falls through to the AIA addresses.
        if (outcome == Attempts::malformed) {
            lookupError("getValidAndVerifiedOcspResponse End incorrect ocsp response return null");
            return nullptr;
        }
    }

    Extension *extension = cert.tbsCertificate.extensions.inner.findByOidText(kAuthorityInfoAccessOid);
    if (!extension) {
        lookupWarning(kEndNull);
        return nullptr;
    }
    AuthorityInfoAccess aia;
    if (aia.readFrom(extension->extnValue, 0) <= 0) {
        lookupWarning("getValidAndVerifiedOcspResponse: The AIA extension cannot be read.");
        lookupWarning(kEndNull);
        return nullptr;
    }
    std::vector<std::string> urls;
    if (!CertificateManager::readURLFromAuthorityInformationAccess(aia, urls, ASNobjectId(kAccessMethodOcsp))) {
        lookupWarning("getValidAndVerifiedOcspResponse: Unable to read URL from AIA extension");
        lookupWarning(kEndNull);
        return nullptr;
    }
    // A request already built for the configured responders is reused with its digest. SHA-1 is
    // used only when that step was skipped.
    if (!requestBuilt && !prepareOCSPRequest(cert, certIssuerCert, request, kSha1)) {
        lookupWarning("getValidAndVerifiedOcspResponse: It is not possible to prepare a response ocsp");
        lookupWarning(kEndNull);
        return nullptr;
    }
    // Addresses are tried in the order read from the extension. The first verified response ends
    // the loop, and so does a malformed one, leaving the remaining addresses unasked.
    for (const std::string &url : urls) {
        const Attempts outcome = querySource(
            [&](OCSPResponse &response) {
                return ctx->queryForOcsp(url, &issuer, false, request, response);
            },
            "getValidAndVerifiedOcspResponse: OCSP query failed from URI: " + url + ", attempt: ",
            "getValidAndVerifiedOcspResponse: OCSP query successful from URI: " + url, cert, certIssuerCert, at,
            checkThisUpdate, crlsInProgress, ocspInProgress, collector, result);
        if (outcome == Attempts::verified) {
            lookupInfo("getValidAndVerifiedOcspResponse End return response");
            return result;
        }
        if (outcome == Attempts::malformed) {
            lookupWarning("getValidAndVerifiedOcspResponse: An incorrect response was received from ocsp.");
            lookupWarning(kEndNull);
            return nullptr;
        }
    }
    lookupWarning(kEndNull);
    return nullptr;
}
