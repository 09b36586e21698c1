// Path verification: the CRLs an element's distribution points name, the
// fresh CRL a critical extension demands, and their download.

#include <memory>
#include <stdexcept>
#include <string>

#include "libasn/asnoids.h"
#include "libx509/crl.h"
#include "src/base/orvexception.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/core/urlprotocol.h"
#include "src/validation/certmgr.h"
#include "src/stores/crldb.h"
#include "src/validation/validationcontext.h"
#include "src/validation/revmgr.h"
#include "src/validation/certpath.h"
#include "src/validation/verificationvalues.h"

namespace {

constexpr int kStatusUndetermined = 0;
constexpr int kRevocationRequiredCrlFailed = 5;
constexpr int kNotVerified = 11;

// Distribution-point states.
constexpr int kPointsAbsent = 0;
// checkRevocation compares dpState with the plain number 1, so this value must stay in step with
// it.
constexpr int kPointsUsable = 1;
constexpr int kPointsCritical = 2;

// GeneralName alternatives and the fullName of a DistributionPointName.
constexpr int kDirectoryName = 4;
constexpr int kUri = 6;
constexpr int kFullName = 0;

// ReasonFlags keyCompromise (1) to aACompromise (8).
constexpr int kFirstReason = 1;
constexpr int kLastReason = 8;

// An absent or empty value gives an empty string, as std::string must not be built from a null
// pointer.
std::string uriText(ASNoctstr &uri) {
    const std::uint8_t *value = uri.valueData();
    return value && uri.length > 0 ? std::string(reinterpret_cast<const char *>(value), uri.length) : std::string();
}

// The extension `oid` of `certificate` into `state` and `urls`; false for a
// critical one that does not decode or pass.
bool readPoints(SignedCertificate &certificate, const ASNobjectId &oid, int &state,
                CertificateManager::UrlList &urls) {
    state = kPointsAbsent;
    Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oid);
    if (!extension) return true;
    const bool critical = extension->critical.notEquals(0);
    CRLDistributionPoints points;
    if (points.readFrom(extension->extnValue, 0) > 0 &&
        CertificateManager::checkDistributionPoints(points, certificate.tbsCertificate.issuer, &urls)) {
        state = critical ? kPointsCritical : kPointsUsable;
        return true;
    }
    // The check may have stored URLs before it met a point it refuses, so they are dropped. A
    // non-critical extension then counts as absent, while a critical one makes the call fail.
    urls.clear();
    return !critical;
}

const char *listKind(bool forCa) { return forCa ? "ARL" : "CRL"; }

std::string notObtained(bool forCa) {
    return std::string("Nie powiodło się pobranie lub zweryfikowanie listy ") + listKind(forCa) +
           " niezbędnej do weryfikacji certyfikatu.";
}

// Whether `crl` covers `certificate`; a CRL whose scope cannot be read covers nothing.
bool covers(SignedCertificate &certificate, SignedCertRevList &crl) {
    try {
        return Crldb::crlCovers(certificate, crl);
    } catch (const OrvApiException &) {
        return false;
    }
}

}  // namespace

// Accepts the extension only if each point names, by URI, a CRL for all reasons from the
// certificate's own issuer. One refused point refuses the whole extension, and urls may by then
// hold addresses of earlier points. An extension without points passes and adds no URLs.
bool CertificateManager::checkDistributionPoints(CRLDistributionPoints &points, DistinguishedName &issuerName,
                                                 UrlList *urls) {
    for (ListPosition pos = points.GetHeadPosition(); pos;) {
        DistributionPoint *point = points.GetNext(pos);
        // A point without reasons covers all of them. Otherwise bits 1 to 8 must all be set: with
        // only 1 and 2 set the loop fails at 3, since such a list would say nothing of revocations
        // for other reasons.
        if (point->reasonsPresent)
            for (int reason = kFirstReason; reason <= kLastReason; ++reason)
                if (point->reasons.getBit(reason) != 1) return false;
        if (!point->distributionPointPresent || point->distributionPoint.chosenIndex() != kFullName) return false;
        int found = 0;
        GeneralNames &names = point->distributionPoint.fullName;
        for (ListPosition at = names.GetHeadPosition(); at;) {
            GeneralName *name = names.GetNext(at);
            if (name->chosenIndex() != kUri) continue;
            ++found;
            if (urls) urls->push_back(uriText(name->uniformResourceIdentifier));
        }
        if (found == 0) return false;
        // cRLIssuer may only repeat the certificate's issuer. A different name would mean an
        // indirect CRL issued by someone else, which is refused.
        if (point->cRLIssuerPresent) {
            for (ListPosition at = point->cRLIssuer.GetHeadPosition(); at;) {
                GeneralName *name = point->cRLIssuer.GetNext(at);
                if (name->chosenIndex() != kDirectoryName || !(name->directoryName.inner.rdnSequence == issuerName))
                    return false;
            }
        }
    }
    return true;
}

// The second read is skipped when the first fails, and dpState is then not written; checkFreshCrl
// sets it to absent before the call.
bool CertificateManager::readCrlDistributionPoints(SignedCertificate &certificate, int &freshState, int &dpState,
                                                   UrlList &freshUrls, UrlList &distributionUrls) {
    return readPoints(certificate, oids::freshestCRL, freshState, freshUrls) &&
           readPoints(certificate, oids::cRLDistributionPoints, dpState, distributionUrls);
}

// Returns the covering CRL with the latest thisUpdate, or null if none covers, and leaves crls
// empty. Null entries and lists that do not cover go first; then the two ends are compared and the
// older is dropped. With days 3, 9 and 5, 3 loses to 5, then 5 loses to 9. On equal times the
// front one goes.
std::unique_ptr<SignedCertRevList> CertificateManager::selectCrl(SignedCertificate &certificate, CrlList &crls) {
    for (auto it = crls.begin(); it != crls.end();) {
        if (*it && covers(certificate, **it))
            ++it;
        else
            it = crls.erase(it);
    }
    while (crls.size() > 1) {
        if (crls.front()->tbsCertList.thisUpdate <= crls.back()->tbsCertList.thisUpdate)
            crls.pop_front();
        else
            crls.pop_back();
    }
    if (crls.empty()) return nullptr;
    std::unique_ptr<SignedCertRevList> selected = std::move(crls.front());
    crls.clear();
    return selected;
}

// Tries HTTP and HTTPS addresses before LDAP, keeps the given order within each group, and stops
// at the first that yields at least one CRL. On false, crls is empty.
bool CertificateManager::downloadCrls(const UrlList &urls, CrlList &crls, DistinguishedName &issuerName,
                                      bool freshFlag) {
    crls.clear();
    UrlList http, ldap;
    for (const std::string &url : urls) {
        int protocol = 0;
        try {
            protocol = parseUrlProtocol(url);
        } catch (const std::runtime_error &) {
            continue;  // not a URL the network clients take
        }
        if (protocol == kUrlHttp || protocol == kUrlHttps)
            http.push_back(url);
        else if (protocol == kUrlLdap)
            ldap.push_back(url);
    }
    for (const UrlList *group : {&http, &ldap}) {
        for (const std::string &url : *group) {
            if (ctx->queryForCRL(url, issuerName, crls, freshFlag, &ctx->validationReport(), false) == 0 &&
                !crls.empty())
                return true;
            crls.clear();
        }
    }
    return false;
}

// Downloads from the critical sources only and returns null if one of them fails, even when the
// other delivered. If both are critical and their lists have thisUpdate 10 and 8, both become
// candidates and selectCrl takes the one with 10, provided it covers the certificate.
std::unique_ptr<SignedCertRevList> CertificateManager::fetchFreshCrl(SignedCertificate &certificate, int freshState,
                                                                     int dpState, const UrlList &freshUrls,
                                                                     const UrlList &distributionUrls) {
    CrlList candidates;
    DistinguishedName &issuer = certificate.tbsCertificate.issuer;
    if (freshState == kPointsCritical) {
        CrlList crls;
        if (!downloadCrls(freshUrls, crls, issuer, true) || crls.empty()) return nullptr;
        candidates.splice(candidates.end(), crls);
    }
    if (dpState == kPointsCritical) {
        CrlList crls;
        // The distribution points must yield exactly one list; two or more count as a failure.
        if (!downloadCrls(distributionUrls, crls, issuer, true) || crls.size() != 1) return nullptr;
        candidates.splice(candidates.end(), crls);
    }
    return selectCrl(certificate, candidates);
}

// A critical extension must be readable, and its CRL must be downloaded and verified, or the item
// fails. A non-critical freshest CRL is only an attempt: a failed download is reported and 0 is
// still returned. freshCrl is set only to a verified list, and stays null on the other ways out.
int CertificateManager::checkFreshCrl(CertificateItem &item, const ASNgenTime *timemark, const ASNgenTime *now,
                                      const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                                      UrlList &distributionUrls, int *dpState, VerificationValues *collector,
                                      SignedCertRevList **freshCrl) {
    RevocationManager &revocation = ctx->revocationManager();
    SignedCertificate &certificate = item.certificate;
    const bool forCa = certificate.isCA();
    // The non-zero result does not end checkRevocation; it becomes the flag that later keeps the
    // item from being valid.
    const auto fail = [&] {
        item.revocationCheck = kRevocationRequiredCrlFailed;
        item.status = kStatusUndetermined;
        return kNotVerified;
    };
    *dpState = kPointsAbsent;
    *freshCrl = nullptr;
    int freshState = kPointsAbsent;
    UrlList freshUrls;
    if (!readCrlDistributionPoints(certificate, freshState, *dpState, freshUrls, distributionUrls)) {
        ctx->validationReport().entry(ReportEntryTag::error())
            << "Nie powiodło się odczytanie krytycznego rozszerzenia dotyczącego punktów dystrybucji list CRL";
        return fail();
    }

    if (freshState == kPointsCritical || *dpState == kPointsCritical) {
        ctx->validationReport() << std::string("Wykryto potrzebę pobrania świeżej listy ") + listKind(forCa) + " (krytyczne)";
        std::unique_ptr<SignedCertRevList> fresh =
            fetchFreshCrl(certificate, freshState, *dpState, freshUrls, distributionUrls);
        if (!fresh) {
            ctx->validationReport() << notObtained(forCa);
            return fail();
        }
        ctx->validationReport() << std::string("Pobrano świeżą liste ") + listKind(forCa);
        // A list the manager has already verified is taken from there, and the downloaded copy is
        // dropped on return.
        if (SignedCertRevList *verified = revocation.findVerifiedCrl(*fresh)) {
            *freshCrl = verified;
            ctx->validationReport() << std::string("Pobrana lista ") + listKind(forCa) + " jest już zweryfikowana";
            return 0;
        }
        // This list is already being verified further up the call chain, and starting again here
        // could recurse without end. It counts as success with freshCrl left null.
        if (crlInProgress(crlsInProgress, *fresh)) return 0;
        ctx->validationReport() << "Weryfikacja listy CRL";
        VerificationValues temporary;
        if (revocation.verifyCrl(*fresh, timemark, now, nullptr, crlsInProgress, ocspInProgress, false,
                                 collector ? &temporary : nullptr) != 0) {
            ctx->validationReport().entry(ReportEntryTag::error()) << "Błąd weryfikacji listy CRL";
            ctx->validationReport().entry(ReportEntryTag::error()) << notObtained(forCa);
            return fail();
        }
        if (collector) collector->nested.merge(temporary);
        // Has to come before the move below, after which fresh can no longer be dereferenced.
        ctx->addPendingRevocation(*fresh);
        // If the manager already holds the same list unverified, that one is marked and returned,
        // and no second copy is added.
        SignedCertRevList *kept = revocation.findUnverifiedCrl(*fresh);
        if (!kept) {
            kept = fresh.get();
            revocation.addUnverifiedCrl(std::move(fresh));
        }
        revocation.markCrlVerified(*kept);
        ctx->validationReport() << "Lista CRL zweryfikowana";
        *freshCrl = kept;
        return 0;
    }

    if (freshState == kPointsUsable) {
        ctx->validationReport() << std::string("Wykryto potrzebę pobrania świeżej listy ") + listKind(forCa) + " (niekrytyczne)";
        CrlList crls;
        if (downloadCrls(freshUrls, crls, certificate.tbsCertificate.issuer, true)) {
            ctx->validationReport() << std::string("Pobrano świeżą liste ") + listKind(forCa);
            std::unique_ptr<SignedCertRevList> selected = selectCrl(certificate, crls);
            // The list is stored unverified, before checkRevocation takes its status decision. One
            // that is already held is dropped.
            if (selected && !revocation.findVerifiedCrl(*selected) && !revocation.findUnverifiedCrl(*selected))
                revocation.addUnverifiedCrl(std::move(selected));
        } else {
            ctx->validationReport() << std::string("Pobranie listy ") + listKind(forCa) + " nie powiodło się";
        }
    }
    return 0;
}
