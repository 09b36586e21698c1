/*
 * Keeps copies of verified paths and the next update times of CRLs, so that a later verification
 * can reuse them while they are fresh. Paths are grouped by serial number and then told apart by
 * issuer, since serials of different issuers may coincide. Expiry is noticed on lookup: an
 * outdated path is dropped alone, while an outdated CRL drops all paths.
 */
#include "src/validation/crtcache.h"

#include "libx509/crl.h"
#include "libx509/dn.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/asncertid.h"
#include "src/core/orvclock.h"
#include "src/validation/validationcontext.h"

namespace {

// A serial without value bytes gets the empty key, which is a valid map key like any other.
std::vector<std::uint8_t> serialKey(ASNinteger &serial) {
    const std::uint8_t *value = serial.valueData();
    return value ? std::vector<std::uint8_t>(value, value + serial.length) : std::vector<std::uint8_t>();
}

// The DER of `name`; OrvApiException EORV_MEM when it cannot be encoded.
std::vector<std::uint8_t> nameKey(DistinguishedName &name) {
    std::vector<std::uint8_t> der;
    if (name.encode(der) <= 0) throw OrvApiException(EORV_MEM);
    return der;
}

}  // namespace

bool CrtCache::enabled() const { return ctx_ && ctx_->intOption(ORVOPT_CRT_CACHE) != 0; }

bool CrtCache::addPath(CertificatePath &path, std::int32_t status) {
    if (!enabled() || path.IsEmpty()) return false;
    // The entry is built in a list of its own, so an exception while copying leaves the cache
    // unchanged. Splicing then moves the node without copying it, which keeps endCertificate
    // pointing into the entry's own path.
    std::list<PathEntry> added;
    PathEntry &entry = added.emplace_back();
    entry.path.copyFrom(path);
    entry.status = status;
    entry.endCertificate = &entry.path.GetHead()->certificate;
    entry.validUntil = entry.path.GetHead()->validUntil;
    for (ListPosition pos = entry.path.GetHeadPosition(); pos;) {
        const CertificateItem *item = entry.path.GetNext(pos);
        // The path holds as long as its shortest-lived check: limits of 100, 80 and 120 give 80.
        if (item->validUntil < entry.validUntil) entry.validUntil = item->validUntil;
    }
    std::list<PathEntry> &entries = paths_[serialKey(entry.endCertificate->tbsCertificate.serialNumber)];
    entries.splice(entries.end(), added);
    return true;
}

// Callers must test `entries` before the iterator: for an unknown serial it is null and the
// iterator belongs to no list, so it must not be compared. If just the issuer is missing, the
// list's end is returned.
std::list<CrtCache::PathEntry>::iterator CrtCache::entryOf(ASNCertificateID &issuerAndSerial,
                                                           std::list<PathEntry> *&entries) {
    entries = nullptr;
    const auto found = paths_.find(serialKey(issuerAndSerial.serialNumber));
    if (found == paths_.end()) return {};
    entries = &found->second;
    auto it = entries->begin();
    while (it != entries->end() && !(it->endCertificate->tbsCertificate.issuer == issuerAndSerial.issuer)) ++it;
    return it;
}

bool CrtCache::hasValidPath(ASNCertificateID &issuerAndSerial) {
    if (!enabled()) return false;
    std::list<PathEntry> *entries = nullptr;
    const auto entry = entryOf(issuerAndSerial, entries);
    if (!entries || entry == entries->end()) return false;
    // The limit itself still counts as valid.
    if (entry->validUntil.compareWithTimeT(orvClockNow()) >= 0) return true;
    // Removes the first match only; a second path kept for the same certificate is found by the
    // next call.
    entries->erase(entry);
    if (entries->empty()) paths_.erase(serialKey(issuerAndSerial.serialNumber));
    return false;
}

// The pointer refers into the cache and dies with the entry, which hasValidPath, isCrlFresh and
// the clearing methods can remove.
const CrtCache::PathEntry *CrtCache::findPath(ASNCertificateID &issuerAndSerial) {
    if (!enabled()) return nullptr;
    std::list<PathEntry> *entries = nullptr;
    const auto entry = entryOf(issuerAndSerial, entries);
    return entries && entry != entries->end() ? &*entry : nullptr;
}

bool CrtCache::isCrlFresh(DistinguishedName &issuerName) {
    if (!enabled()) return false;
    const auto found = crlNextUpdate_.find(nameKey(issuerName));
    if (found == crlNextUpdate_.end()) return false;
    if (found->second.compareWithTimeT(orvClockNow()) >= 0) return true;
    crlNextUpdate_.erase(found);
    // Entries do not record which CRLs they relied on, so every path has to go. An issuer that was
    // never remembered returns false above without touching the paths.
    paths_.clear();
    return false;
}

void CrtCache::rememberCrlNextUpdate(SignedCertRevList &crl) {
    if (!enabled()) return;
    Key key = nameKey(crl.tbsCertList.issuer);
    if (!crl.tbsCertList.nextUpdatePresent) {
        crlNextUpdate_.erase(key);
        return;
    }
    // Replaces any earlier date, even a later one: the last CRL used counts.
    crlNextUpdate_.insert_or_assign(std::move(key), crl.tbsCertList.nextUpdate);
}

void CrtCache::clear() {
    paths_.clear();
    crlNextUpdate_.clear();
}
