#pragma once

// The verified certification paths of an engine context, keyed by the end
// certificate's serial number, and the nextUpdate of the last CRL used for
// each CRL issuer. Active only while option 23 is set; the context is used
// by one thread at a time, so nothing here is locked.

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "libx509/x509time.h"
#include "src/validation/certpath.h"

class ASNCertificateID;
class DistinguishedName;
class SignedCertRevList;
class ValidationContext;

// Option: reuse verified paths while they and their CRLs are fresh.
inline constexpr std::int32_t ORVOPT_CRT_CACHE = 23;

class CrtCache {
public:
    struct PathEntry {
        CertificatePath path;
        // The first certificate of `path`.
        SignedCertificate *endCertificate = nullptr;
        std::int32_t status = 0;
        // The earliest time until which the checks of the path's certificates hold.
        X509time validUntil{0};
    };

    explicit CrtCache(ValidationContext *context) : ctx_(context) {}
    CrtCache(const CrtCache &) = delete;
    CrtCache &operator=(const CrtCache &) = delete;

    // Keeps a copy of `path` with `status`; false when the option is off or
    // the path is empty.
    bool addPath(CertificatePath &path, std::int32_t status);
    // Whether a path of that certificate is kept and still valid; one whose
    // validity has passed is dropped.
    bool hasValidPath(ASNCertificateID &issuerAndSerial);
    // The first kept path of that certificate, valid or not; null when none.
    const PathEntry *findPath(ASNCertificateID &issuerAndSerial);
    // Whether the remembered nextUpdate of the issuer's CRL has not passed;
    // when it has, it is forgotten and so are all paths.
    bool isCrlFresh(DistinguishedName &issuerName);
    // Remembers the CRL's nextUpdate for its issuer (forgets the issuer's
    // earlier one when the CRL has none).
    void rememberCrlNextUpdate(SignedCertRevList &crl);

    void clear();
    void clearPaths() { paths_.clear(); }

private:
    using Key = std::vector<std::uint8_t>;

    bool enabled() const;
    // The entry of the certificate in `paths_`, or the end of its list.
    std::list<PathEntry>::iterator entryOf(ASNCertificateID &issuerAndSerial, std::list<PathEntry> *&entries);

    ValidationContext *ctx_;
    std::map<Key, std::list<PathEntry>> paths_;
    std::map<Key, X509time> crlNextUpdate_;
};
