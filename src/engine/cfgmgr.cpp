/*
 * Loads a profile into cached settings and answers from them, or from the profile itself, which
 * device, lock, PINs, algorithms and servers apply. Options and algorithms live in two layers:
 * values set for the context stay in memory and win over the configuration container, and the
 * perContext and fromFile flags choose the layer. A server search collects its matches once into
 * the caller's search state and then walks through them. It reaches the profile through the
 * context, so setContext must come before it. Profile functions report success as CE_OK, the
 * container setters as 1.
 */
#include "src/engine/cfgmgr.h"

#include <cstdio>
#include <map>

#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libutils/src/digest.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "libx509/rsapssparams.h"
#include "libx509/sigalg.h"
#include "src/base/api/orvpin.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/commonerror.h"
#include "src/core/conv_xml.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/cfgmgr.cpp";
}  // namespace

namespace {

// The lock of every key device but a PKCS#12 file: 28 characters.
constexpr char kDeviceLockName[] = "Orvalis.KeyDevice.Lock.Name1";
// Stops the build when an edit changes the length of the name, closing zero included; a change
// that keeps the length passes unnoticed.
static_assert(sizeof kDeviceLockName == 29);

constexpr std::size_t kLockTextSize = 512;
constexpr std::size_t kTokenLabelSize = 32;

std::string sha1Hex(const void *data, std::size_t length) {
    std::uint8_t digest[20];
    sha1Digest(data, length, digest, sizeof digest);
    std::string out;
    binaryToHexString(digest, sizeof digest, nullptr, out);
    return out;
}

// 0 a value, 37 its default, 38 none; a token label of the profile.
int tokenLabelState(const OrvProfile &profile, int id) {
    std::uint8_t label[kTokenLabelSize];
    unsigned length = sizeof label;
    return profile.getAttr(id, label, &length);
}

bool hasValueOrDefault(int state) { return state == CE_OK || state == CE_DEFAULT_VALUE; }

// Every policy is copied into a new object, so the two lists share nothing, and null entries are
// skipped. The target is cleared first, so it must not be the source.
void copyPolicies(const CertificatePolicies &from, CertificatePolicies &to) {
    to.clear();
    ListPosition position = from.GetHeadPosition();
    while (position) {
        PolicyInformation *policy = from.GetNext(position);
        if (!policy) continue;
        auto copy = std::make_unique<PolicyInformation>();
        copy->assign(*policy);
        to.AddTail(copy.release());
    }
}

// Copies by encoding the container into memory and reading it back. The position must return to 0
// in between, or the read would start behind the written data.
void copyContainer(const ORVCfgFile &from, ORVCfgFile &to) {
    MemFile encoded;
    VIDID_UNIT_ASSERT(const_cast<ORVCfgFile &>(from).write(encoded) > 0);
    encoded.Seek(0);
    to.clear();
    VIDID_UNIT_ASSERT(to.read(encoded) > 0);
}

}  // namespace

namespace {

// Whether the server is configured for the CA `issuer` (whose text is
// `issuerText`): the same text, or a CA name text that reads as an equal name.
bool servesCa(const ServerEntry &entry, const std::string &issuerText, DistinguishedName &issuer) {
    // A server without a CA name never matches a given issuer. Equal texts settle the question
    // without parsing; otherwise the configured text is parsed and the names compared, and a text
    // that cannot be parsed counts as no match, so that one bad entry does not end the whole
    // search.
    if (entry.caDn.empty()) return false;
    if (entry.caDn == issuerText) return true;
    try {
        DistinguishedName configured;
        stringToDistinguishedName(entry.caDn, configured);
        return configured == issuer;
    } catch (const OrvApiException &) {
        return false;
    }
}

}  // namespace

// Starts the search afresh and drops the results of an earlier one. The matches are copied into
// `seek` in ascending sequence order, so findNext does not go back to the profile. When nothing
// matches, `out` is left as it was.
std::int32_t ServerSeek::findFirst(SrvSeekCtx &seek, std::int32_t usage, DistinguishedName *issuer,
                                   SrvDsc &out) const {
    seek.servers.clear();
    seek.cursor = 0;
    if (!context_) return kServerSearchEnd;
    std::string issuerText;
    if (issuer) distinguishedNameToString(issuer, issuerText);
    const OrvProfile *profile = context_->cfgManager.currentProfile();
    if (!profile) return kServerSearchEnd;
    std::map<std::int32_t, ServerEntry> found;
    profile->collectServers(std::string(), usage, found);
    // An empty issuer text lets every server through, and this is also the case for a null issuer.
    // The order of the test matters: `issuer` is dereferenced only when its text is not empty,
    // hence when it is not null.
    for (const auto &[sequence, entry] : found)
        if (issuerText.empty() || servesCa(entry, issuerText, *issuer)) seek.servers.emplace_back(entry);
    if (seek.servers.empty()) return kServerSearchEnd;
    out = seek.servers.front();
    return 0;
}

std::int32_t ServerSeek::findNext(SrvSeekCtx &seek, SrvDsc &out) const {
    // With two servers the cursor goes from 0 to 1 and the second is returned; the next call sets
    // it to 2 and reports the end, as does every call after that. An empty search ends at once.
    if (seek.cursor + 1 >= seek.servers.size()) {
        seek.cursor = seek.servers.size();
        return kServerSearchEnd;
    }
    ++seek.cursor;
    out = seek.servers[seek.cursor];
    return 0;
}

int ConfigurationManager::setContext(ORVctx *context) {
    context_ = context;
    serverSeek_.setContext(context);
    return 0;
}

ConfigurationManager &ConfigurationManager::operator=(const ConfigurationManager &other) {
    // Without this check copyPolicies would clear the very list it is about to read.
    if (this == &other) return *this;
    copyContainer(other.cfgFile_, cfgFile_);
    devType_ = other.devType_;
    pkcs12InMemory_ = other.pkcs12InMemory_;
    profileKind_ = other.profileKind_;
    profileName_ = other.profileName_;
    trvLibPath_ = other.trvLibPath_;
    pkcs11Library_ = other.pkcs11Library_;
    // A clone sets up the same device, checks the same PINs and signs under
    // the same policy: these travel with the rest.
    pkcs11LibraryList_ = other.pkcs11LibraryList_;
    rootsEmptyPassword_ = other.rootsEmptyPassword_;
    sigPolicyId_ = other.sigPolicyId_;
    sigPolicyHashAlgo_ = other.sigPolicyHashAlgo_;
    sigPolicyQualifier_ = other.sigPolicyQualifier_;
    sigPolicyHash_ = other.sigPolicyHash_;
    syncByLib_ = other.syncByLib_;
    keepSessionOpen_ = other.keepSessionOpen_;
    rootsFileSet_ = other.rootsFileSet_;
    rootsRegSet_ = other.rootsRegSet_;
    rootsFile_ = other.rootsFile_;
    rootsReg_ = other.rootsReg_;
    sKeyTokSet_ = other.sKeyTokSet_;
    dKeyTokSet_ = other.dKeyTokSet_;
    copyPolicies(other.certificatePolicies_, certificatePolicies_);
    intOptions_ = other.intOptions_;
    hashAlgo_ = other.hashAlgo_;
    hashAlgo2_ = other.hashAlgo2_;
    signatureAlgorithm_ = other.signatureAlgorithm_;
    cspProvider_ = other.cspProvider_;
    cspContainer_ = other.cspContainer_;
    cspProvType_ = other.cspProvType_;
    cspKeySpec_ = other.cspKeySpec_;
    cspOption_ = other.cspOption_;
    // The context is not taken from `other`: a clone keeps its own, and its server search has to
    // go through that one.
    serverSeek_.setContext(context_);
    std::unique_ptr<OrvProfile> copy;
    // The profile is duplicated, not shared. A new one of the same kind is filled completely
    // before it replaces the present one.
    if (other.profile_) {
        copy = createProfile(other.profile_->getKind());
        VIDID_UNIT_ASSERT(copy != nullptr);
        copy->copyFrom(*other.profile_);
    }
    profile_ = std::move(copy);
    return *this;
}

// A null profile is refused and the present one stays. Otherwise the old profile is gone before
// the new one is read, so a failed read leaves no profile at all, while the cached settings may
// already hold some of the rejected profile's values.
int ConfigurationManager::setProfile(std::unique_ptr<OrvProfile> profile, bool) {
    if (!profile) return CE_BAD_PARAM;
    profile_ = std::move(profile);
    serverSeek_.setContext(context_);
    const int rc = readProfileSettings();
    if (rc != CE_OK) profile_.reset();
    return rc;
}

// Needs profile_ to be set. The kind and the name are mandatory; the texts for the roots and the
// library path are read without checking the result, so their absence does not reject the profile.
int ConfigurationManager::readProfileSettings() {
    const OrvProfile &p = *profile_;
    unsigned length = 4;
    int rc = p.getAttr(ORVPROFILE_ATTR_TYPE, &profileKind_, &length);
    if (rc != CE_OK) return rc;
    if ((rc = p.getAttrString(ORVPROFILE_ATTR_NAME, profileName_)) != CE_OK) return rc;
    p.getAttrString(ORVPROFILE_ATTR_ROOTS_FILE, rootsFile_);
    p.getAttrString(ORVPROFILE_ATTR_ROOTS_REG, rootsReg_);
    rootsFileSet_ = !rootsFile_.empty();
    rootsRegSet_ = !rootsReg_.empty();
    std::int32_t emptyPassword = 0;
    // getAttr receives the length by pointer and may change it, so it is set again before each
    // use.
    length = 4;
    VIDID_UNIT_ASSERT(p.getAttr(ORVPROFILE_ATTR_ROOTS_EMPTY_PASSWORD, &emptyPassword, &length) == CE_OK);
    rootsEmptyPassword_ = emptyPassword != 0;
    p.getAttrString(ORVPROFILE_ATTR_TRV_LIB_PATH, trvLibPath_);

    auto readBool = [&](int id, bool &out) {
        std::int32_t value = 0;
        unsigned size = 4;
        const int result = p.getAttr(id, &value, &size);
        out = value != 0;
        return result;
    };
    auto readInt = [&](int id, std::int32_t &out) {
        unsigned size = 4;
        return p.getAttr(id, &out, &size);
    };
    switch (profileKind_) {
        case ORVPROFILE_PKCS12: {
            devType_ = KDEV_KEY_FILE;
            unsigned size = 0;
            // A null buffer asks for the size alone. The call must succeed even for a profile that
            // names a key file; a size other than 0 means that the profile carries the contents
            // itself, and getLockName later picks its source by this flag.
            if ((rc = p.getAttr(ORVPROFILE_ATTR_PKCS12_DATA, nullptr, &size)) != CE_OK) return rc;
            pkcs12InMemory_ = size != 0;
            break;
        }
        case ORVPROFILE_TIRVA23: devType_ = KDEV_TIRVA; break;
        case ORVPROFILE_PKCS11:
            devType_ = KDEV_PKCS11;
            // The chain stops at the first attribute that cannot be read and returns that
            // attribute's code.
            if ((rc = p.getAttrString(ORVPROFILE_ATTR_PKCS11_LIB, pkcs11Library_)) != CE_OK ||
                (rc = p.getAttrString(ORVPROFILE_ATTR_PKCS11_LIB_LIST, pkcs11LibraryList_)) != CE_OK ||
                (rc = readBool(ORVPROFILE_ATTR_PKCS11_SYNC_BY_LIB, syncByLib_)) != CE_OK ||
                (rc = readBool(ORVPROFILE_ATTR_KEEP_SESSION_OPEN, keepSessionOpen_)) != CE_OK)
                return rc;
            // A label left at its default counts as set, just like an explicit one.
            sKeyTokSet_ = hasValueOrDefault(tokenLabelState(p, ORVPROFILE_ATTR_SKEY_TOK));
            dKeyTokSet_ = hasValueOrDefault(tokenLabelState(p, ORVPROFILE_ATTR_DKEY_TOK));
            break;
        case ORVPROFILE_CSP: {
            devType_ = KDEV_CSP;
            unsigned size = 1;
            if ((rc = p.getAttrString(ORVPROFILE_ATTR_CSP_PROVIDER, cspProvider_)) != CE_OK ||
                (rc = p.getAttrString(ORVPROFILE_ATTR_CSP_CONTAINER, cspContainer_)) != CE_OK ||
                (rc = readInt(ORVPROFILE_ATTR_CSP_PROV_TYPE, cspProvType_)) != CE_OK ||
                (rc = readInt(ORVPROFILE_ATTR_CSP_KEY_SPEC, cspKeySpec_)) != CE_OK ||
                (rc = p.getAttr(ORVPROFILE_ATTR_CSP_OPTION, &cspOption_, &size)) != CE_OK)
                return rc;
            break;
        }
        case ORVPROFILE_MEMORY: devType_ = KDEV_MEMORY; break;
        case ORVPROFILE_ZVERA: devType_ = KDEV_ZVERA; break;
        case ORVPROFILE_JPELT: devType_ = KDEV_JPELT; break;
        default: VIDID_UNIT_ASSERT_TEXT(false, "known profile kind");
    }
    return CE_OK;
}

// The first option depends on the device type, so the profile has to be set beforehand. Everything
// goes into the container, none of it into the context layer. The first result other than 1 ends
// the function and is returned, with the values written so far staying in place.
int ConfigurationManager::setDefaults() {
    int rc = cfgFile_.setEnumOption(ASNobjectId(devType_ == KDEV_TIRVA ? "1.2.840.113549.3.7"
                                                                        : "2.16.840.1.101.3.4.1.42"));
    if (rc != 1) return rc;
    if ((rc = setHashAlgo(kDefaultDigest, false, false)) != 1) return rc;
    for (std::int32_t type : {7, 8, 9, 10, 11, 6})
        if ((rc = cfgFile_.setIntOption(type, 0)) != 1) return rc;
    const std::pair<std::int32_t, std::int32_t> before[] = {{3, 1}, {4, 0}, {5, 0}};
    for (const auto &[type, value] : before)
        if ((rc = setOption(type, value, false)) != 1) return rc;
    if ((rc = cfgFile_.setDefaultsFlag(1)) != 1) return rc;
    const std::pair<std::int32_t, std::int32_t> after[] = {
        {2, 1},   {12, 0}, {14, 0}, {13, 0}, {16, 0}, {17, 30}, {32, 0},  {18, 0},  {19, 0},     {22, 0},
        {27, 1},  {33, 0}, {34, 0}, {35, 1}, {37, 0}, {38, 1},  {39, 7},  {40, 300}, {41, 0},    {44, 0},
        {46, 0},  {49, 0}, {50, 0}, {51, 86400},
    };
    for (const auto &[type, value] : after)
        if ((rc = setOption(type, value, false)) != 1) return rc;
    return 1;
}

// The pointer is borrowed from the profile: it is null without one, and must not be used after
// setProfile or an assignment has replaced the profile.
DbConfig *ConfigurationManager::getDbConfig() const { return profile_ ? profile_->dbConfig.get() : nullptr; }

// A value set for the context hides the container's. After setOption(17, 30, false) and
// setOption(17, 60, true) this gives 60 for type 17, while the container still holds 30.
std::int32_t ConfigurationManager::getIntOption(std::int32_t type) {
    const auto found = intOptions_.find(type);
    if (found != intOptions_.end()) return found->second;
    return cfgFile_.getIntOption(type);
}

int ConfigurationManager::setOption(std::int32_t type, std::int32_t value, bool perContext) {
    if (perContext) {
        intOptions_[type] = value;
        return 1;
    }
    return cfgFile_.setIntOption(type, value);
}

// Gives null for every type, so callers must be ready for it.
const char *ConfigurationManager::getStringOption(std::int32_t) const { return nullptr; }

// Looks for the digest in a fixed order: the number set for the context, the context's signature
// algorithm, the container's signature algorithm, and last the container's digest number. With
// fromFile the two context steps are left out.
std::int32_t ConfigurationManager::getHashAlgo(bool fromFile, bool defaultIfNone, bool second) {
    if (!fromFile) {
        if (!second && hashAlgo_) return *hashAlgo_;
        if (second && hashAlgo2_) return *hashAlgo2_;
    }
    AlgorithmIdentifier algorithm(TAG_SEQUENCE);
    if (!fromFile && signatureAlgorithm_) {
        algorithm = *signatureAlgorithm_;
    } else {
        if (!cfgFile_.getHashAlgorithmId(algorithm)) return cfgFile_.getHashNumber(defaultIfNone, second);
        // Reached with hashAlgo_ set only when the second digest is asked for, because a request
        // for the first has already returned above.
        if (!fromFile && hashAlgo_) replaceSignatureDigest(algorithm, *hashAlgo_);
    }
    // The result of the next call is not checked, so this preset is the answer whenever the call
    // leaves it untouched.
    int digest = defaultIfNone ? kDefaultDigest : 0;
    signatureAlgoIdToDigestParameters(algorithm, digest, nullptr);
    return digest;
}

// Keeps the digest number and the digest inside the signature algorithm in step. For the context,
// a missing algorithm is first taken as a copy from the container, which itself stays unchanged;
// the second digest is stored as a number only.
int ConfigurationManager::setHashAlgo(std::int32_t digest, bool perContext, bool second) {
    if (perContext) {
        if (second) {
            hashAlgo2_ = digest;
            return 1;
        }
        hashAlgo_ = digest;
        if (signatureAlgorithm_) {
            replaceSignatureDigest(*signatureAlgorithm_, digest);
        } else {
            AlgorithmIdentifier fromFile(TAG_SEQUENCE);
            if (cfgFile_.getHashAlgorithmId(fromFile)) {
                replaceSignatureDigest(fromFile, digest);
                signatureAlgorithm_ = fromFile;
            }
        }
        return 1;
    }
    AlgorithmIdentifier stored(TAG_SEQUENCE);
    if (cfgFile_.getHashAlgorithmId(stored)) {
        // The algorithm is rewritten before the number, so a scheme that cannot take the digest
        // gives 0 with the number still unchanged.
        if (!replaceSignatureDigest(stored, digest)) return 0;
        const int rc = cfgFile_.setHashAlgorithmId(stored);
        if (rc != 1) return rc;
    }
    return cfgFile_.setHashNumber(digest, second);
}

// Gives false when neither layer holds an algorithm. A digest set for the context is worked into
// the returned copy, never into the container.
bool ConfigurationManager::getSignatureAlgorithm(AlgorithmIdentifier &out, bool fromFile) {
    if (!fromFile && signatureAlgorithm_) {
        out = *signatureAlgorithm_;
        return true;
    }
    if (!cfgFile_.getHashAlgorithmId(out)) return false;
    if (!fromFile && hashAlgo_) replaceSignatureDigest(out, *hashAlgo_);
    return true;
}

bool ConfigurationManager::setSignatureAlgorithm(const AlgorithmIdentifier &algorithm, bool updateHash,
                                                 bool perContext) {
    if (perContext) {
        signatureAlgorithm_ = algorithm;
        if (updateHash) {
            int digest = 0;
            // By this point the algorithm is already stored, so false here means that only the
            // digest number was left as it was.
            if (!signatureAlgoIdToDigestParameters(algorithm, digest, nullptr)) return false;
            hashAlgo_ = digest;
        }
        return true;
    }
    AlgorithmIdentifier copy(algorithm);
    if (cfgFile_.setHashAlgorithmId(copy) != 1) return false;
    if (updateHash) {
        // The current number goes in as the preset, so if the conversion leaves it alone, the same
        // digest is written back.
        int digest = cfgFile_.getHashNumber(true, false);
        if (!signatureAlgoIdToDigestParameters(algorithm, digest, nullptr)) return false;
        if (cfgFile_.setHashNumber(digest, false) != 1) return false;
    }
    return true;
}

// Changes the digest and keeps the signature scheme. An algorithm that already uses the digest is
// left exactly as it is, parameters included.
bool ConfigurationManager::replaceSignatureDigest(AlgorithmIdentifier &algoId, std::int32_t digest) {
    int hashAlgo = kDefaultDigest;
    VIDID_UNIT_ASSERT_TEXT(signatureAlgoIdToDigestParameters(algoId, hashAlgo, nullptr),
                      "signatureAlgoIdToDigestParameters( algoId, &hashAlgo, NULL )");
    if (hashAlgo == digest) return true;
    switch (signatureAlgorithmKind(algoId, nullptr)) {
        case SIG_KIND_RSA_PSS: {
            RsaPssParams present;
            // The present parameters are parsed only to refuse malformed ones. Their values are
            // not carried over, as the new set is built from the digest alone.
            if (algoId.parametersPresent && present.readFromParameters(algoId.parameters) != 1) return false;
            RsaPssParams params;
            if (!params.set(digest, 1, digest, 0, 1)) return false;
            return algoId.set(oids::id_RSASSA_PSS, &params);
        }
        case SIG_KIND_RSA: return algoId.setRsaSignatureAlgorithm(digest);
        case SIG_KIND_DSA: return algoId.setDsaSignatureAlgorithm(digest);
        case SIG_KIND_ECDSA: return algoId.setEcdsaSignatureAlgorithm(digest);
        default: VIDID_UNIT_ASSERT_TEXT(false, "known signature scheme");
    }
    return false;
}

std::int32_t ConfigurationManager::defaultDigestForScheme(std::int32_t) { return kDefaultDigest; }

// An unknown scheme gives false here, whereas replaceSignatureDigest treats it as a failed
// assertion.
bool ConfigurationManager::setDefaultSignatureAlgorithm(std::int32_t scheme, AlgorithmIdentifier &out) {
    const std::int32_t digest = defaultDigestForScheme(scheme);
    switch (scheme) {
        case SIG_KIND_RSA: return out.setRsaSignatureAlgorithm(digest);
        case SIG_KIND_DSA: return out.setDsaSignatureAlgorithm(digest);
        case SIG_KIND_ECDSA: return out.setEcdsaSignatureAlgorithm(digest);
        case SIG_KIND_RSA_PSS: {
            RsaPssParams params;
            return params.set(digest, 1, digest, 0, 1) && out.set(oids::id_RSASSA_PSS, &params);
        }
        default: return false;
    }
}

void ConfigurationManager::getCertificatePolicies(CertificatePolicies &out) const {
    copyPolicies(certificatePolicies_, out);
}

// The result tells whether the list is a substitute: true means that the container names no policy
// and `out` holds just anyPolicy, false that `out` holds the configured ones.
bool ConfigurationManager::getAcceptedPolicies(std::vector<ASNobjectId> &out) {
    out.clear();
    CertificatePolicies policies;
    cfgFile_.getPolicies(policies);
    ListPosition position = policies.GetHeadPosition();
    while (position) {
        const PolicyInformation *policy = policies.GetNext(position);
        if (policy) out.push_back(policy->policyIdentifier);
    }
    if (!out.empty()) return false;
    out.push_back(oids::anyPolicy);
    return true;
}

// Null texts are stored as empty ones. Nothing is validated, and the container is not touched.
bool ConfigurationManager::setSignaturePolicy(const char *identifier, std::int32_t digest, const char *hashValue,
                                              const char *qualifier) {
    sigPolicyId_ = identifier ? identifier : "";
    sigPolicyHashAlgo_ = digest;
    sigPolicyHash_ = hashValue ? hashValue : "";
    sigPolicyQualifier_ = qualifier ? qualifier : "";
    return true;
}

// Contexts that use the same key file contents, or the same path, get the same name and so share
// one lock; every other device type shares the fixed name. `flag` must be false.
void ConfigurationManager::getLockName(std::string &out, bool flag) const {
    VIDID_UNIT_ASSERT(!flag);
    if (devType_ != KDEV_KEY_FILE) {
        out = kDeviceLockName;
        return;
    }
    std::string keyData;
    const int rc = profile_ ? profile_->getAttrString(pkcs12InMemory_ ? ORVPROFILE_ATTR_PKCS12_DATA
                                                                      : ORVPROFILE_ATTR_PKCS12_FILE,
                                                      keyData)
                            : CE_NO_VALUE;
    if (rc != CE_OK) throw OrvApiException(EORV_LOCK);
    if (pkcs12InMemory_) {
        out = sha1Hex(keyData.data(), keyData.size());
        // The buffer holds a copy of the key file's contents, so it is wiped as soon as the hash
        // is made.
        laSecureZero(keyData.data(), keyData.size());
        return;
    }
    char text[kLockTextSize];
    // The text is only hashed here, never opened as a file: for the path k.p12 it is
    // k.p12\orv.pfx.lck. Anything beyond 511 characters is cut off, so longer paths count only by
    // their beginning.
    std::snprintf(text, sizeof text, "%s\\orv.pfx.lck", keyData.c_str());
    out = sha1Hex(text, std::char_traits<char>::length(text));
}

// `query` is a single value and not a mask, so 6 is refused although 2 and 4 are valid. The
// outputs are cleared only once the arguments have passed, and a refused call leaves them alone.
int ConfigurationManager::getPinInfo(std::int32_t query, std::int32_t *types, std::int32_t *extra) const {
    if (!profile_) return 39;
    if ((query != 2 && query != 4 && query != 8 && query != 16) || !types || !extra) return CE_BAD_PARAM;
    *types = 0;
    *extra = 0;
    if (query == 8) {
        // A roots PIN is asked for only when a roots file or registry entry is set and the empty
        // password is not allowed for it.
        if ((rootsFileSet_ || rootsRegSet_) && !rootsEmptyPassword_) *types |= ORV_PIN_ROOTS;
        return 0;
    }
    if (query == 16) {
        *types |= ORV_PIN_JPELT;
        return 0;
    }
    std::int32_t kind = 0;
    unsigned length = 4;
    VIDID_UNIT_ASSERT(profile_->getAttr(ORVPROFILE_ATTR_TYPE, &kind, &length) == CE_OK);
    switch (kind) {
        case ORVPROFILE_PKCS12:
            *extra = 1;
            *types |= ORV_PIN_SIGN;
            break;
        case ORVPROFILE_TIRVA23: break;
        case ORVPROFILE_PKCS11: {
            const int sign = tokenLabelState(*profile_, ORVPROFILE_ATTR_SKEY_TOK);
            const int decrypt = tokenLabelState(*profile_, ORVPROFILE_ATTR_DKEY_TOK);
            for (int state : {sign, decrypt})
                VIDID_UNIT_ASSERT(state == CE_OK || state == CE_DEFAULT_VALUE || state == CE_NO_VALUE);
            // A default label on one side also covers the other. With no signing label and a
            // default decryption label, query 2 still reports the signing PIN; with an explicit
            // decryption label it reports none.
            if (query == 2 && (hasValueOrDefault(sign) || decrypt == CE_DEFAULT_VALUE)) *types |= ORV_PIN_SIGN;
            if (query == 4 && (hasValueOrDefault(decrypt) || sign == CE_DEFAULT_VALUE)) *types |= ORV_PIN_DECRYPT;
            break;
        }
        case ORVPROFILE_CSP:
            // The provider is handed the PIN only when its container was opened silently.
            if (context_ && context_->keyManager.cspSilent) *types |= ORV_PIN_SIGN;
            break;
        default: VIDID_UNIT_ASSERT_TEXT(false, "known profile kind");
    }
    return 0;
}

// The context argument is ignored; the search runs on the context given to setContext.
std::int32_t ConfigurationManager::findFirstServer(ORVctx *, SrvSeekCtx &seek, std::int32_t usage,
                                                   DistinguishedName *issuer, SrvDsc &out) const {
    return serverSeek_.findFirst(seek, usage, issuer, out);
}

// `seek` must come from findFirstServer, which fills the list that this call walks through.
std::int32_t ConfigurationManager::findNextServer(SrvSeekCtx &seek, SrvDsc &out) const {
    return serverSeek_.findNext(seek, out);
}
