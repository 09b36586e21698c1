/*
 * Searches two in-memory certificate containers by issuer and key id, issuer and serial, subject
 * or e-mail. A search for several certificates hands a predicate to its class's collect, which
 * supplies the walk over its own container and leaves the appending and the result code to the
 * shared collectFrom. The issuer and serial searches skip that path and assign the first match to
 * the caller's object. Searches are linear and yield matches in container order.
 */
#include "src/stores/lcrtstore.h"

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libx509/dn.h"

namespace {

constexpr int kFound = CertificateStore::kFound;
constexpr int kNoMemory = CertificateStore::kNoMemory;
constexpr int kNotFound = CertificateStore::kNotFound;

// Walks `each` (a callable taking a visitor over the store's certificates),
// appends a copy of every certificate `test` accepts.
template <class Each, class Test>
int collectFrom(Each each, ASNsequenceList<SignedCertificate> &results, Test test) {
    // Counts only matches of this call, so certificates left in `results` by an earlier search do
    // not turn a miss into kFound.
    bool appended = false;
    // -1 means the walk was not cut short. A code stored here must be zero or more, or the check
    // after the walk would overlook it.
    int stopped = -1;
    each([&](SignedCertificate &certificate) {
        const int match = test(certificate);
        // The test has three outcomes: negative is a failure, 1 is a match, and other values are a
        // miss. A failed test or a failed append ends the walk, and copies appended before it stay
        // in `results`.
        if (match < 0 || (match == 1 && !crtstore::appendCopy(results, certificate))) {
            stopped = kNoMemory;
            return false;
        }
        appended = appended || match == 1;
        return true;
    });
    if (stopped >= 0) return stopped;
    return appended ? kFound : kNotFound;
}

}  // namespace

// Compares contents, not pointers, so a second object with an equal certificate is dropped and the
// first one stays. The pointer must not be null, since this comparison and the searches
// dereference it.
void LCertificateStore::add(const std::shared_ptr<SignedCertificate> &certificate) {
    for (const auto &held : certificates_)
        if (*held == *certificate) return;
    certificates_.push_back(certificate);
}

// The caller shares ownership of the result, which therefore outlives the store if need be. `test`
// receives the held object itself, so a change it makes shows in the store.
std::shared_ptr<SignedCertificate> LCertificateStore::firstAccepted(
    const std::function<bool(SignedCertificate &)> &test) const {
    for (const auto &held : certificates_)
        if (test(*held)) return held;
    return nullptr;
}

template <class Test>
int LCertificateStore::collect(ASNsequenceList<SignedCertificate> &results, Test test) {
    return collectFrom(
        [this](auto visit) {
            for (auto it = certificates_.begin(); it != certificates_.end(); ++it) {
                // The copied pointer keeps the certificate alive for the length of the visit.
                const std::shared_ptr<SignedCertificate> held = *it;
                if (!visit(*held)) return;
            }
        },
        results, test);
}

int LCertificateStore::findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &results, DistinguishedName &issuer,
                                            ASNoctstr &keyId, bool forEncryption) {
    return collect(results, [&](SignedCertificate &c) {
        return crtstore::matchesIssuerAndKeyId(c, issuer, keyId, forEncryption);
    });
}

int LCertificateStore::findByIssuerAndSerial(SignedCertificate &out, DistinguishedName &issuer, ASNinteger &serial) {
    for (const auto &held : certificates_) {
        if (crtstore::matchesIssuerAndSerial(*held, issuer, serial)) {
            // `out` is written only on a match; after kNotFound it still has its former value.
            out = *held;
            return kFound;
        }
    }
    return kNotFound;
}

int LCertificateStore::findBySubject(ASNsequenceList<SignedCertificate> &results, DistinguishedName &subject,
                                     bool forEncryption) {
    return collect(results,
                   [&](SignedCertificate &c) { return crtstore::matchesSubject(c, subject, forEncryption); });
}

int LCertificateStore::findByEmail(ASNsequenceList<SignedCertificate> &results, const char *email,
                                   bool forEncryption) {
    return collect(results, [&](SignedCertificate &c) { return crtstore::matchesEmail(c, email, forEncryption); });
}

template <class Test>
int ListCertificateStore::collect(ASNsequenceList<SignedCertificate> &results, Test test) {
    return collectFrom(
        [this](auto visit) {
            // GetNext returns the current certificate and moves `pos` on, so the loop needs no
            // step of its own. An empty list gives a null position at once.
            for (ListPosition pos = GetHeadPosition(); pos;)
                if (!visit(*GetNext(pos))) return;
        },
        results, test);
}

int ListCertificateStore::findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &results,
                                               DistinguishedName &issuer, ASNoctstr &keyId, bool forEncryption) {
    return collect(results, [&](SignedCertificate &c) {
        return crtstore::matchesIssuerAndKeyId(c, issuer, keyId, forEncryption);
    });
}

int ListCertificateStore::findByIssuerAndSerial(SignedCertificate &out, DistinguishedName &issuer,
                                                ASNinteger &serial) {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        SignedCertificate *held = GetNext(pos);
        if (crtstore::matchesIssuerAndSerial(*held, issuer, serial)) {
            out = *held;
            return kFound;
        }
    }
    return kNotFound;
}

int ListCertificateStore::findBySubject(ASNsequenceList<SignedCertificate> &results, DistinguishedName &subject,
                                        bool forEncryption) {
    return collect(results,
                   [&](SignedCertificate &c) { return crtstore::matchesSubject(c, subject, forEncryption); });
}

int ListCertificateStore::findByEmail(ASNsequenceList<SignedCertificate> &results, const char *email,
                                      bool forEncryption) {
    return collect(results, [&](SignedCertificate &c) { return crtstore::matchesEmail(c, email, forEncryption); });
}
