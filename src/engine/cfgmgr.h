#pragma once

// The configuration of one engine context: the profile in force and what
// was taken from it, the context's option container with the base value of
// every option, the per-context options, the hash and signature algorithm
// in force, the signature policy, the lock name of the key device, the PINs
// an operation needs, and the server search over the profile's servers.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libx509/algid.h"
#include "src/config/pcfgfile.h"
#include "src/config/srvdsc.h"
#include "src/engine/orvprofile.h"
#include "src/stores/dbmanager.h"

class DbConfig;
class DistinguishedName;
struct ORVctx;

// Device types, by the kind of the profile taken over.
enum KeyDeviceType : std::int32_t {
    KDEV_NOT_DEF = 0,
    KDEV_KEY_FILE = 1,
    KDEV_TIRVA = 2,
    KDEV_PKCS11 = 4,
    KDEV_CSP = 5,
    KDEV_MEMORY = 6,
    KDEV_ZVERA = 7,
    KDEV_JPELT = 8,
};

// The digest used when nothing else is set: SHA-256.
inline constexpr std::int32_t kDefaultDigest = 3;

// Result of a server search that found nothing (more).
inline constexpr std::int32_t kServerSearchEnd = 31;

// The servers a search found, in order, and a cursor into them.
class SrvSeekCtx {
public:
    virtual ~SrvSeekCtx() = default;

    std::vector<SrvDsc> servers;
    std::size_t cursor = 0;
};

// The search through the engine context's configuration manager.
class ServerSeek {
public:
    void setContext(ORVctx *context) { context_ = context; }
    ORVctx *context() const { return context_; }

    // 0 and a copy of the first hit, kServerSearchEnd when there is none.
    std::int32_t findFirst(SrvSeekCtx &seek, std::int32_t usage, DistinguishedName *issuer, SrvDsc &out) const;
    // 0 and a copy of the next hit, kServerSearchEnd when none is left.
    std::int32_t findNext(SrvSeekCtx &seek, SrvDsc &out) const;

private:
    ORVctx *context_ = nullptr;
};

class ConfigurationManager : public DbConfigSource {
public:
    ConfigurationManager() = default;
    virtual ~ConfigurationManager() = default;
    ConfigurationManager(const ConfigurationManager &) = delete;
    // The other context's configuration with a copy of its profile (of its
    // kind); this manager keeps its own engine context.
    ConfigurationManager &operator=(const ConfigurationManager &other);

    // Binds the manager and its server search to the owning context; 0.
    int setContext(ORVctx *context);
    ORVctx *engineContext() const { return context_; }

    // Takes `profile` over (the manager owns it from then on) and reads
    // what it needs of it: 0, CE_BAD_PARAM for none, or the code of the
    // failing getAttr (the profile is then dropped).
    int setProfile(std::unique_ptr<OrvProfile> profile, bool flag = false);
    // Null until a profile is taken over.
    const OrvProfile *currentProfile() const { return profile_.get(); }
    OrvProfile *currentProfile() { return profile_.get(); }
    const ServerSeek &serverSeek() const { return serverSeek_; }

    // The initial values of the option container: 1, or the first other result.
    int setDefaults();

    std::int32_t getDevType() const { return devType_; }
    ORVCfgFile &cfgFile() { return cfgFile_; }
    // The PKCS#11 library of the next device set-up; the profile keeps its own.
    void setPkcs11Library(const std::string &path) { pkcs11Library_ = path; }
    const std::string &pkcs11Library() const { return pkcs11Library_; }
    // The alternative PKCS#11 libraries, separated by ";".
    const std::string &pkcs11LibraryList() const { return pkcs11LibraryList_; }
    // The PKCS#11 library locks itself.
    bool pkcs11SyncByLib() const { return syncByLib_; }
    // Where the profile keeps its trusted roots: a file, a registry value.
    bool isRootsFile() const { return rootsFileSet_; }
    bool isRootsReg() const { return rootsRegSet_; }
    const std::string &rootsFile() const { return rootsFile_; }
    const std::string &rootsReg() const { return rootsReg_; }
    // The profile holds its key file itself (attribute 30).
    bool keyFileInMemory() const { return pkcs12InMemory_; }
    // The CryptoAPI provider, container, provider type, key kind
    // (1 AT_KEYEXCHANGE, 2 AT_SIGNATURE) and the silent-mode request.
    const std::string &cspProvider() const { return cspProvider_; }
    const std::string &cspContainer() const { return cspContainer_; }
    std::int32_t cspProvType() const { return cspProvType_; }
    std::int32_t cspKeySpec() const { return cspKeySpec_; }
    bool cspSilentRequested() const { return cspOption_ != 0; }
    // PKCS11KeepSessionOpen: the token session outlives the API calls.
    bool keepSessionOpen() const { return keepSessionOpen_; }
    // The database configuration of the profile in force, or null.
    DbConfig *getDbConfig() const override;

    std::int32_t getIntOption(std::int32_t type);
    // Per context: 1. In the container: its result (1 or -2).
    int setOption(std::int32_t type, std::int32_t value, bool perContext);
    // Text options are never set: null.
    const char *getStringOption(std::int32_t type) const;

    std::int32_t getHashAlgo(bool fromFile, bool defaultIfNone, bool second);
    int setHashAlgo(std::int32_t digest, bool perContext, bool second);
    bool getSignatureAlgorithm(AlgorithmIdentifier &out, bool fromFile);
    bool setSignatureAlgorithm(const AlgorithmIdentifier &algorithm, bool updateHash, bool perContext);
    // The same scheme with another digest (RSA-PSS parameters rebuilt).
    static bool replaceSignatureDigest(AlgorithmIdentifier &algorithm, std::int32_t digest);
    static std::int32_t defaultDigestForScheme(std::int32_t scheme);
    static bool setDefaultSignatureAlgorithm(std::int32_t scheme, AlgorithmIdentifier &out);

    // Copies of the policies the context accepts in critical policy
    // extensions, replacing the output's content.
    void getCertificatePolicies(CertificatePolicies &out) const;
    // The container's policy identifiers; anyPolicy and true when it has none.
    bool getAcceptedPolicies(std::vector<ASNobjectId> &out);
    bool setSignaturePolicy(const char *identifier, std::int32_t digest, const char *hashValue,
                            const char *qualifier);

    // The name of the cross-process lock over the key device. OrvApiException
    // 99 when the key file of a PKCS#12 profile cannot be read.
    void getLockName(std::string &out, bool flag) const;
    // The PIN types (ORV_PIN_*) the operation `query` (2, 4, 8, 16) needs.
    int getPinInfo(std::int32_t query, std::int32_t *types, std::int32_t *extra) const;

    std::int32_t findFirstServer(ORVctx *context, SrvSeekCtx &seek, std::int32_t usage, DistinguishedName *issuer,
                                 SrvDsc &out) const;
    std::int32_t findNextServer(SrvSeekCtx &seek, SrvDsc &out) const;

    // The signature policy set by setSignaturePolicy.
    const std::string &signaturePolicyId() const { return sigPolicyId_; }
    std::int32_t signaturePolicyHashAlgo() const { return sigPolicyHashAlgo_; }
    const std::string &signaturePolicyQualifier() const { return sigPolicyQualifier_; }
    const std::string &signaturePolicyHash() const { return sigPolicyHash_; }

private:
    int readProfileSettings();

    bool pkcs12InMemory_ = false;
    ORVctx *context_ = nullptr;
    ServerSeek serverSeek_;
    std::unique_ptr<OrvProfile> profile_;
    std::int32_t profileKind_ = 0;
    std::string profileName_;
    ORVCfgFile cfgFile_;
    std::int32_t devType_ = KDEV_NOT_DEF;
    std::string trvLibPath_;
    std::string pkcs11Library_;
    std::string pkcs11LibraryList_;
    bool syncByLib_ = false;
    bool keepSessionOpen_ = false;
    bool rootsFileSet_ = false;
    bool rootsRegSet_ = false;
    std::string rootsFile_;
    std::string rootsReg_;
    bool rootsEmptyPassword_ = false;
    bool sKeyTokSet_ = false;
    bool dKeyTokSet_ = false;
    CertificatePolicies certificatePolicies_;
    std::map<std::int32_t, std::int32_t> intOptions_;
    std::optional<std::int32_t> hashAlgo_ = kDefaultDigest;
    std::optional<std::int32_t> hashAlgo2_ = kDefaultDigest;
    std::optional<AlgorithmIdentifier> signatureAlgorithm_;
    std::string sigPolicyId_;
    std::int32_t sigPolicyHashAlgo_ = 0;
    std::string sigPolicyQualifier_;
    std::string sigPolicyHash_;
    std::string cspProvider_;
    std::string cspContainer_;
    std::int32_t cspProvType_ = 0;
    std::int32_t cspKeySpec_ = 0;
    std::uint8_t cspOption_ = 0;
};
