#pragma once

// The process-wide holder of trusted lists: the EU list of lists and the
// national lists it points to, each parsed with its signature verified and
// keyed by territory; their local copies in the "tsl" folder of a base
// folder; their downloads under the manager's own engine context; the proxy
// of those downloads. A readers-writer lock guards the folder, the lists and
// the context; a whole download runs under the exclusive lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/engine/tsldocument.h"
#include "src/engine/tslrwlock.h"

class AuthorityKeyIdentifier;
class CertificatePath;
class DistinguishedName;
class ReportStream;
class SignedCertRevList;
struct ORVctx;

class TSLManager {
public:
    // Made on first use; safe when several threads arrive together. When its
    // construction throws, the next call tries again.
    static TSLManager &instance();

    TSLManager(const TSLManager &) = delete;
    TSLManager &operator=(const TSLManager &) = delete;

    ReadWriteLock &lock() { return lock_; }

    // Under the exclusive lock.
    void setDirectory(const char *text);
    // Caller holds a lock.
    const std::string &directory() const { return directory_; }
    ORVctx *context() const { return context_; }

    void getProxy(std::string &address, std::int32_t &port, std::string &login, std::string &password) const;
    // Stores the proxy and gives it to the context's profile.
    void setProxy(const std::string &address, std::int32_t port, const std::string &login,
                  const std::string &password);
    bool getUseSystemProxySettings() const { return useSystemProxy_; }
    void setUseSystemProxySettings(bool use);
    // Option 44: downloads by the external downloader.
    bool getUseWget() const { return useWget_; }
    void setUseWget(bool use) { useWget_ = use; }
    std::int32_t wgetWaitSeconds() const { return wgetWaitSeconds_; }
    void setWgetWaitSeconds(std::int32_t seconds) { wgetWaitSeconds_ = seconds; }

    // Whether a service certificate that issued the certificate may anchor
    // the path (path building's check of anchors); empty: every one may.
    using AnchorCheck = std::function<bool(SignedCertificate &)>;

    // Trust decisions. A context whose `skipTrustedLists` is set (the
    // manager's own) must not call these: the lock is not re-entrant.
    // Whether the list of the issuer's country accepts `certificate` for
    // `serviceType`: issued by a service's certificate that `acceptsAnchor`
    // lets through (it is appended to `path`; one refused is passed over) or
    // listed itself; the service is recorded in `path`. Takes the locks; may
    // load or download lists older than `maxAgeDays`.
    bool isVerifiedByTsl(SignedCertificate &certificate, AuthorityKeyIdentifier *authorityKeyId,
                         const std::string &serviceType, std::int32_t maxAgeDays, CertificatePath &path,
                         ReportStream *report, const AnchorCheck &acceptsAnchor);
    // The search in one list (caller holds a lock).
    bool verifyByList(const TslDocument &document, SignedCertificate &certificate,
                      AuthorityKeyIdentifier *authorityKeyId, const std::string &serviceType, CertificatePath &path,
                      ReportStream *report, const AnchorCheck &acceptsAnchor);
    // 1 the CRL is signed by a CA/QC service of its issuer's country list,
    // -1 such a service's signature check failed, 0 no decision. Takes the locks.
    int verifyCrlByTsl(SignedCertRevList &crl, AuthorityKeyIdentifier *authorityKeyId, ReportStream *report);
    // The CA/QC services of one list (caller holds a lock).
    int verifyCrlByServices(const TslDocument &document, SignedCertRevList &crl,
                            AuthorityKeyIdentifier *authorityKeyId, ReportStream *report);
    // The ServiceSupplyPoint texts of the CA services whose certificate has
    // `issuerName` as subject, over all held lists. Take the shared lock.
    void getCrlSupplyPoints(DistinguishedName &issuerName, std::vector<std::string> &out);
    // Server type 2 (CRL): whether getCrlSupplyPoints finds one; else false.
    bool hasCrlSupplyPoints(std::int32_t serverType, DistinguishedName &issuerName);
    // Whether a list obtained at `obtainedAt` is at most `maxAgeDays` old.
    static bool isFresh(const TslDocument &document, std::int32_t maxAgeDays);

    // The held list of a territory or null; caller holds a lock.
    const TslDocument *findList(const std::string &territory) const;

    // The folder of the local copies and the copy of a territory's list
    // (caller holds a lock).
    std::string tslFolder() const;
    std::string tslFilePath(const std::string &code) const;

    // orvEnumerateTSL and orvGetTSLFilename (each takes the shared lock).
    void enumerate(const char **countryCode, const char **location, int *state, int *age);
    void getFilename(const char *countryCode, char *buffer);

    // Downloads (the caller holds the exclusive lock unless said).
    // Refreshes the EU list, then the "PL" list, when due; takes the locks.
    void downloadEUAndPLTsl();
    std::int32_t downloadTSLInt(const std::string &code);
    std::int32_t downloadTSLOrv(const std::string &code);
    std::int32_t downloadTSLWget(const std::string &code);
    std::string getUrl4TSLInt(const std::string &code) const;

    // Installation and local copies (caller holds the exclusive lock).
    void installFromMemory(const std::vector<std::uint8_t> &bytes);
    void installFromFile(const std::string &path);
    std::string loadFile(const std::string &path);
    void loadLocalList(const std::string &code);
    void loadLocalListLocked(const std::string &code);
    // Takes the locks: 0, 0x20000 EU failed, 0x40000 PL failed, 0x60000 no folder.
    std::int32_t loadStartupLists();
    void checkNationalListSigner(const TslDocument &document) const;
    // An EU list is accepted from the configured signers or from the signer
    // its held predecessor names for "EU".
    void checkEuListSigner(const TslDocument &document) const;
    void eraseList(const std::string &territory);

private:
    TSLManager();
    ~TSLManager();
    void init();
    // Holds `document` under its territory, replacing the list held there.
    void hold(std::unique_ptr<TslDocument> document);
    // Applies the signer rule for the document's territory.
    void checkSigner(const TslDocument &document) const;

    std::string directory_;
    bool useWget_ = false;
    std::int32_t wgetWaitSeconds_ = 30;
    std::map<std::string, std::unique_ptr<TslDocument>> lists_;
    ORVctx *context_ = nullptr;
    ReadWriteLock lock_;
    std::string proxyAddress_;
    std::string proxyLogin_;
    std::string proxyPassword_;
    std::int32_t proxyPort_ = 0;
    bool useSystemProxy_ = false;
};

// The SHA-1 of the certificate's DER encoding (20 bytes), empty when it
// cannot be encoded.
std::string tslCertificateDigest(const SignedCertificate &certificate);

// Helpers of downloads and local copies.
bool copyAndOverwriteFile(const std::string &source, const std::string &destination);
bool ensureDirectory(const std::string &folder);
std::int64_t parseListTime(const std::string &text);
std::string encodeListUrl(const std::string &text);
std::string encodeProxyPassword(const std::string &text);
// The EU list's location: the setting TslEuLocation of the engine key, else
// the Commission's published address.
std::string euListLocation();
