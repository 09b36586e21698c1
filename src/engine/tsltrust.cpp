// Trust decisions from the held trusted lists: certificates met on a path,
// CRL signers and the CRL supply points of CA services.

#include <exception>
#include <string>

#include "libutils/src/digest.h"
#include "libutils/src/logger.h"
#include "src/base/orvexception.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"
#include "src/engine/tslmanager.h"

namespace {

constexpr const char *kTag = "tsl";
constexpr const char *kTypePrefix = "http://uri.etsi.org/TrstSvc/Svctype/";
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kCountryAttribute = 0;

void logDebug(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogDebug)) logger->debug(text.c_str(), kTag);
}

void logWarning(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogWarning)) logger->warning(text.c_str(), kTag);
}

// Holds the manager's lock shared, switching to exclusive for a download or
// a local load; releases whichever is held.
class SwitchingLock {
public:
    explicit SwitchingLock(ReadWriteLock &lock) : lock_(lock) { lock_.lockShared(); }
    ~SwitchingLock() {
        if (exclusive_)
            lock_.unlock();
        else
            lock_.unlockShared();
    }
    SwitchingLock(const SwitchingLock &) = delete;
    SwitchingLock &operator=(const SwitchingLock &) = delete;

    void exclusive() {
        if (exclusive_) return;
        // The shared hold has to go first: lock() waits until no reader is left and would wait
        // forever for this thread's own.
        lock_.unlockShared();
        lock_.lock();
        exclusive_ = true;
    }
    void shared() {
        if (!exclusive_) return;
        lock_.unlock();
        lock_.lockShared();
        exclusive_ = false;
    }

private:
    ReadWriteLock &lock_;
    bool exclusive_ = false;
};

// The countryName of `name`; false without one.
bool countryOf(DistinguishedName &name, std::string &country) {
    AttributeValue *attribute = name.findAttribute(kCountryAttribute);
    if (!attribute) return false;
    attribute->valueText(country, 0);
    return true;
}

// The country of `name` when it may name a list (two capital letters).
bool listCountryOf(DistinguishedName &name, std::string &country) {
    return countryOf(name, country) && isTerritoryCode(country);
}

// kTrustPoint looks for a service certificate that issued the one in question, kListed for the
// certificate itself among the services' identities; kNone means that the service type is not
// handled.
enum class SearchMode { kNone, kTrustPoint, kListed };

// Picks the service groups to search, in search order, and how to search them. "CA/QC" looks
// through the CA/QC services first and the QTST services after them. The pointers lead into
// `document`, so they hold only while the caller's lock keeps that list in place.
SearchMode groupsFor(const TslDocument &document, const std::string &serviceType,
                     std::vector<const std::vector<TslService *> *> &groups) {
    const std::string prefix = kTypePrefix;
    if (serviceType == prefix + "CA/QC") {
        groups = {&document.caQcServices, &document.qtstServices};
        return SearchMode::kTrustPoint;
    }
    if (serviceType == prefix + "CA/PKC") {
        groups = {&document.caPkcServices};
        return SearchMode::kTrustPoint;
    }
    if (serviceType == prefix + "TSA/QTST")
        groups = {&document.qtstServices};
    else if (serviceType == prefix + "TSA")
        groups = {&document.tsaServices};
    else if (serviceType == prefix + "Certstatus/OCSP/QC")
        groups = {&document.ocspQcServices};
    else if (serviceType == prefix + "Certstatus/OCSP")
        groups = {&document.ocspServices};
    else
        return SearchMode::kNone;
    return SearchMode::kListed;
}

}  // namespace

std::string tslCertificateDigest(const SignedCertificate &certificate) {
    std::vector<std::uint8_t> der;
    // The cast is needed because encode() is not const. An empty result tells the caller that
    // there is no digest to look up.
    if (const_cast<SignedCertificate &>(certificate).encode(der) <= 0) return std::string();
    std::uint8_t digest[20];
    sha1Digest(der.data(), der.size(), digest, sizeof digest);
    return std::string(reinterpret_cast<const char *>(digest), sizeof digest);
}

bool TSLManager::isFresh(const TslDocument &document, std::int32_t maxAgeDays) {
    // The limit itself still counts as fresh: with maxAgeDays 1 a list 86400 seconds old passes
    // and one 86401 seconds old does not. The cast comes before the multiplication because 30000
    // days already make 2592000000 seconds, more than 32 bits with a sign can hold.
    return orvClockNow() - document.obtainedAt <= static_cast<std::int64_t>(maxAgeDays) * kSecondsPerDay;
}

bool TSLManager::isVerifiedByTsl(SignedCertificate &certificate, AuthorityKeyIdentifier *authorityKeyId,
                                 const std::string &serviceType, std::int32_t maxAgeDays, CertificatePath &path,
                                 ReportStream *report, const AnchorCheck &acceptsAnchor) {
    logDebug("TSLManager::isVerifiedByTsl. START");
    SwitchingLock lock(lock_);
    // With a path already begun, the country comes from the issuer of the certificate at its head,
    // not from the one being checked now.
    SignedCertificate &first = path.IsEmpty() ? certificate : path.GetHead()->certificate;
    std::string country;
    if (!countryOf(first.tbsCertificate.issuer, country)) return false;
    logDebug("TSLManager::isVerifiedByTsl. Country: " + country);
    // Only a code of two capital letters may name a list and its file.
    if (country == "US" || !isTerritoryCode(country)) return false;

    const TslDocument *eu = findList("EU");
    // The EU list is refreshed before the national one. The download's return value is not looked
    // at: a national list that is already held can still decide.
    if (!eu || !isFresh(*eu, maxAgeDays)) {
        lock.exclusive();
        downloadTSLInt("EU");
        lock.shared();
    }
    // Every switch of the lock may have replaced the held lists: look again.
    const TslDocument *list = findList(country);
    if (!list || !isFresh(*list, maxAgeDays)) {
        lock.exclusive();
        // Another thread may have installed or refreshed this list while the lock was being
        // switched; looking again avoids a needless load or download.
        list = findList(country);
        if (!list) {
            try {
                // The local copy is tried only when no list is held. A failure here is reported or
                // logged and does not end the check, since the download below may still bring the
                // list.
                loadLocalList(country);
            } catch (const OrvApiException &) {
                if (report) *report << ("Nie mogę załadować TSL dla kraju: " + country);
            } catch (const std::exception &e) {
                logWarning(std::string("TSLManager::isVerifiedByTsl. Local list: ") + e.what());
            }
            list = findList(country);
        }
        // A list just loaded from its local copy can be too old as well, so it goes through the
        // same age check before it is used without a download.
        if (!list || !isFresh(*list, maxAgeDays)) {
            // A failed download leaves the list held before, fresh or not.
            downloadTSLInt(country);
            list = findList(country);
        }
        if (!list) {
            logWarning("TSLManager::isVerifiedByTsl return FALSE");
            return false;
        }
    }
    // The lock has not been switched since the last findList(), so `list` is still valid. It is
    // held shared when the list was fresh at once, and otherwise still exclusively, which serves
    // the search just as well.
    const bool result = verifyByList(*list, certificate, authorityKeyId, serviceType, path, report, acceptsAnchor);
    if (result)
        logDebug("TSLManager::isVerifiedByTsl return: TRUE");
    else
        logWarning("TSLManager::isVerifiedByTsl return: FALSE");
    return result;
}

// Stops at the first service that accepts the certificate and records only that one in `path`;
// when none does, `path` stays as it was. Groups, then services, then identities are tried in
// order, so an earlier group wins over a later one.
bool TSLManager::verifyByList(const TslDocument &document, SignedCertificate &certificate,
                              AuthorityKeyIdentifier *authorityKeyId, const std::string &serviceType,
                              CertificatePath &path, ReportStream *report, const AnchorCheck &acceptsAnchor) {
    std::vector<const std::vector<TslService *> *> groups;
    const SearchMode mode = groupsFor(document, serviceType, groups);
    if (mode == SearchMode::kNone) return false;
    const std::string digest = mode == SearchMode::kListed ? tslCertificateDigest(certificate) : std::string();
    // Without a digest the certificate cannot be found by its encoding, so it counts as not
    // listed.
    if (mode == SearchMode::kListed && digest.empty()) return false;
    for (const auto *group : groups) {
        for (const TslService *service : *group) {
            const SignedCertificate *accepted = nullptr;
            const char *phrase = nullptr;
            if (mode == SearchMode::kListed) {
                // The identities are keyed by the digest that tslCertificateDigest() gives, so
                // being listed is one lookup in each service, with no signature check.
                const auto found = service->identities.find(digest);
                if (found == service->identities.end()) continue;
                accepted = found->second.get();
                phrase = "Certyfikat znajduje sie bezpośrednio na TSL";
                service->recordAcceptance(path);
            } else {
                for (const auto &identity : service->identities) {
                    // A copy: the held list is read by other threads meanwhile.
                    SignedCertificate issuer(*identity.second);
                    // Only 1 counts as issued; every other result moves on to the next identity.
                    if (CertificateManager::checkIssuedBy(issuer, certificate, authorityKeyId) != 1) continue;
                    // A refused issuer does not end the search: another identity or a later
                    // service may still provide an acceptable anchor.
                    if (acceptsAnchor && !acceptsAnchor(issuer)) continue;
                    accepted = identity.second.get();
                    break;
                }
                if (!accepted) continue;
                phrase = "Certyfikat został zweryfikowany przez punkt zaufania";
                service->recordAcceptance(path);
                auto *item = new CertificateItem();
                // The path gets a certificate of its own rather than a pointer into the list,
                // which may be replaced once the lock is released.
                item->certificate = *accepted;
                path.AddTail(item);
            }
            if (report) {
                SignedCertificate written(*accepted);
                report->openElement(ReportEntryTag(phrase)) << written;
            }
            return true;
        }
    }
    return false;
}

// Works from a held list or its local copy only: it neither downloads nor looks at the list's age.
// An issuer without a usable country code, or a list that cannot be loaded, gives 0, no decision.
int TSLManager::verifyCrlByTsl(SignedCertRevList &crl, AuthorityKeyIdentifier *authorityKeyId,
                               ReportStream *report) {
    SwitchingLock lock(lock_);
    std::string country;
    if (!listCountryOf(crl.tbsCertList.issuer, country)) return 0;
    const TslDocument *list = findList(country);
    if (!list) {
        lock.exclusive();
        // Another thread may have loaded the list between the release of the shared lock and the
        // grant of the exclusive one.
        if (!findList(country)) {
            try {
                loadLocalList(country);
            } catch (const std::exception &) {
                return 0;
            }
        }
        lock.shared();
        // Giving up the exclusive lock let other writers in, so the list is looked up anew and may
        // be gone again.
        list = findList(country);
        if (!list) return 0;
    }
    return verifyCrlByServices(*list, crl, authorityKeyId, report);
}

int TSLManager::verifyCrlByServices(const TslDocument &document, SignedCertRevList &crl,
                                    AuthorityKeyIdentifier *authorityKeyId, ReportStream *report) {
    for (const TslService *service : document.caQcServices) {
        for (const auto &identity : service->identities) {
            SignedCertificate signer(*identity.second);
            // The check reads only its arguments: one context serves every caller.
            const int result = context_->revManager.verifyCrlWithTrustPoint(crl, authorityKeyId, signer, report);
            // The first decision ends the search, a failed one included: after -1 no later service
            // is asked. Only 0 moves on to the next identity.
            if (result != 0) return result;
        }
    }
    return 0;
}

// Appends to `out` without clearing it and keeps duplicates: a service with two identities of the
// same subject adds its supply points twice. It takes the shared lock itself, so the caller must
// not hold the lock.
void TSLManager::getCrlSupplyPoints(DistinguishedName &issuerName, std::vector<std::string> &out) {
    SharedLockGuard guard(lock_);
    for (const auto &held : lists_) {
        for (const auto *group : {&held.second->caQcServices, &held.second->caPkcServices}) {
            for (const TslService *service : *group) {
                for (const auto &identity : service->identities) {
                    if (!(identity.second->tbsCertificate.subject == issuerName)) continue;
                    out.insert(out.end(), service->supplyPoints.begin(), service->supplyPoints.end());
                }
            }
        }
    }
}

bool TSLManager::hasCrlSupplyPoints(std::int32_t serverType, DistinguishedName &issuerName) {
    // Other server types are answered before the lock is taken or any list is searched.
    if (serverType != 2) return false;
    std::vector<std::string> points;
    getCrlSupplyPoints(issuerName, points);
    return !points.empty();
}
