/*
 * Keeps one process-wide set of trusted lists, keyed by territory, together with the engine
 * context used to download and verify them. A new list passes checkSigner before hold puts it in
 * place: a national list must be signed by a certificate that the held EU list names, so the EU
 * list has to be loaded first. The EU list itself is checked against configured certificates or
 * against its predecessor. lock_ guards the lists and the directory; setDirectory, enumerate and
 * getFilename take it themselves, while findList, checkSigner and hold rely on the caller.
 */
#include "src/engine/tslmanager.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cstring>
#include <stdexcept>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"
#include "src/core/orvclock.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/net_threads.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

namespace {

constexpr int kMemoryProfile = 7;
constexpr int kProfileAttrDbType = 17;
// The largest name orvGetTSLFilename writes, with its zero.
constexpr std::size_t kFilenameBuffer = 512;
constexpr const char *kEuSignersValue = "TslEuSigners";

// Wipes the old secret before the assignment, which may release or only partly overwrite its
// buffer. `value` must not refer to `target`, or it would be wiped as well.
void assignSecret(std::string &target, const std::string &value) {
    laSecureZero(target.data(), target.size());
    target = value;
}

// Certificates are compared by digest. An empty digest is refused up front, so two certificates
// that yield none do not count as equal.
bool namedAmong(const SignedCertificate &signer, const std::vector<std::unique_ptr<SignedCertificate>> &list) {
    const std::string wanted = tslCertificateDigest(signer);
    if (wanted.empty()) return false;
    for (const auto &certificate : list)
        if (tslCertificateDigest(*certificate) == wanted) return true;
    return false;
}

// The certificates of the setting: DER certificates one after another.
std::vector<std::unique_ptr<SignedCertificate>> configuredEuSigners() {
    std::vector<std::unique_ptr<SignedCertificate>> out;
    orvalis::platform::RegistryKey key;
    orvalis::platform::RegistryValue value;
    // A missing key, a missing value or one that is not binary gives an empty list, not an error.
    if (orvalis::platform::RegistryKey::open(orvalis::platform::RegistryHive::LocalMachine, kEngineRegistryKey,
                                             key) != 0 ||
        key.queryValue(kEuSignersValue, value) != 0 || value.type != orvalis::platform::kRegBinary)
        return out;
    std::size_t offset = 0;
    // Each certificate is encoded again to learn its length: with lengths 900 and 1100 the offset
    // goes 0, 900, 2000. Data that does not decode ends the loop but keeps the certificates found
    // so far, and the test for an empty encoding guarantees that the offset advances.
    while (offset < value.data.size()) {
        std::vector<std::uint8_t> rest(value.data.begin() + static_cast<std::ptrdiff_t>(offset), value.data.end());
        auto certificate = std::make_unique<SignedCertificate>();
        if (certificate->readFrom(rest, 0) <= 0) break;
        std::vector<std::uint8_t> der;
        if (certificate->encode(der) <= 0 || der.empty()) break;
        offset += der.size();
        out.push_back(std::move(certificate));
    }
    return out;
}

}  // namespace

TSLManager &TSLManager::instance() {
    // Built on first use. If the constructor throws, the object does not count as built and the
    // next call tries again.
    static TSLManager manager;
    return manager;
}

TSLManager::TSLManager() {
    // Both outlive the manager, whose context logs and downloads until it goes.
    getLogger();
    NetDownloadRegistry::instance();
    init();
}

TSLManager::~TSLManager() {
    if (context_) orvDeinit(context_);
    laSecureZero(proxyPassword_.data(), proxyPassword_.size());
}

// Runs from the constructor, and the destructor does not run after a constructor throws, so each
// failing step here releases what it created. context_ is set last.
void TSLManager::init() {
    OrvProfile *profile = orvCreateProfile(kMemoryProfile);
    if (!profile) throw std::runtime_error("TSLManager::init(). orvCreateProfile error");
    // 9 is the length of the text without its closing zero.
    int rc = orvSetProfileAttr(profile, kProfileAttrDbType, "w pamieci", 9);
    if (rc != 0) {
        orvDeleteObject(profile);
        throw OrvApiException(rc, "TSLManager::init(). orvSetProfileAttr(ORVPROFILE_ATTR_DB_TYPE) error");
    }
    // The context owns the profile from here on, also when it fails.
    ORVctx *created = nullptr;
    rc = orvInitEx(&created, profile);
    if (rc != 0) {
        // A failed orvInitEx may still hand back a context, which must be released; the profile
        // goes with it.
        if (created) orvDeinit(created);
        throw OrvApiException(rc, "TSLManager::init(). orvInitEx error");
    }
    std::uint8_t seed[32];
    // The generator is seeded only with a full 32 bytes; the buffer is wiped either way.
    if (getrandom(seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed)) orvRbgInit(created, seed, 32);
    laSecureZero(seed, sizeof seed);
    created->skipTrustedLists = true;
    context_ = created;
}

// Null leaves the directory unchanged, while an empty text switches off the storing of installed
// lists on disk.
void TSLManager::setDirectory(const char *text) {
    if (!text) return;
    ExclusiveLockGuard guard(lock_);
    directory_ = text;
}

void TSLManager::getProxy(std::string &address, std::int32_t &port, std::string &login,
                          std::string &password) const {
    address = proxyAddress_;
    port = proxyPort_;
    login = proxyLogin_;
    password = proxyPassword_;
}

void TSLManager::setProxy(const std::string &address, std::int32_t port, const std::string &login,
                          const std::string &password) {
    proxyAddress_ = address;
    proxyPort_ = port;
    proxyLogin_ = login;
    assignSecret(proxyPassword_, password);
    // Without a current profile the settings are just remembered in the members.
    OrvProfile *profile = context_ ? context_->cfgManager.currentProfile() : nullptr;
    if (!profile) return;
    orvSetUseSystemProxySettings(profile, 0);
    orvAddProxy(profile, address.c_str(), port, login.c_str(), password.c_str());
}

void TSLManager::setUseSystemProxySettings(bool use) {
    useSystemProxy_ = use;
    OrvProfile *profile = context_ ? context_->cfgManager.currentProfile() : nullptr;
    if (profile) orvSetUseSystemProxySettings(profile, use ? 1 : 0);
}

const TslDocument *TSLManager::findList(const std::string &territory) const {
    const auto found = lists_.find(territory);
    return found == lists_.end() ? nullptr : found->second.get();
}

// Ends in a slash in every case, so callers append the file name directly: /data and /data/ both
// give /data/tsl/, and an empty directory gives the relative tsl/.
std::string TSLManager::tslFolder() const {
    if (directory_.empty()) return "tsl/";
    if (directory_.back() == '/') return directory_ + "tsl/";
    return directory_ + "/tsl/";
}

std::string TSLManager::tslFilePath(const std::string &code) const { return tslFolder() + code + ".xml"; }

// Steps through the EU list's pointers in key order: pass null to start, then the code last
// returned, until the code comes back null. The returned texts belong to the held EU document and
// stay valid only until that list is replaced. `location`, `state` and `age` may be null.
void TSLManager::enumerate(const char **countryCode, const char **location, int *state, int *age) {
    SharedLockGuard guard(lock_);
    const TslDocument *eu = findList("EU");
    if (!eu) throw OrvApiException(EORV_INV_TSL_FORMAT, "Brak EU TSL");
    auto entry = eu->pointers.begin();
    if (*countryCode) {
        entry = eu->pointers.find(*countryCode);
        if (entry == eu->pointers.end())
            throw OrvApiException(EORV_API_INV_PAR, std::string("Niepoprawny kod kraju: ") + *countryCode);
        ++entry;
    }
    if (entry == eu->pointers.end()) {
        *countryCode = nullptr;
        return;
    }
    *countryCode = entry->first.c_str();
    if (location) *location = entry->second->tslLocation.c_str();
    struct stat status {};
    const bool haveFile = !directory_.empty() && ::stat(tslFilePath(entry->first).c_str(), &status) == 0;
    // 1 means held in memory, whether or not a file exists, 2 means only a file exists, 0 neither.
    // The age is in seconds since the file was modified, or -1 without a file.
    if (state) *state = lists_.count(entry->first) ? 1 : haveFile ? 2 : 0;
    if (age) *age = haveFile ? static_cast<int>(orvClockNow() - status.st_mtime) : -1;
}

void TSLManager::getFilename(const char *countryCode, char *buffer) {
    const std::string code = countryCode;
    if (!isTerritoryCode(code)) throw OrvApiException(EORV_API_INV_PAR, "Niepoprawny kod kraju: " + code);
    SharedLockGuard guard(lock_);
    const std::string name = tslFilePath(code);
    // The longest name accepted is 511 characters, which with its zero fills 512 bytes; the
    // caller's buffer must have that room.
    if (name.size() >= kFilenameBuffer) throw OrvApiException(EORV_API_INV_PAR, "filename too long");
    std::memcpy(buffer, name.c_str(), name.size() + 1);
}

void TSLManager::checkNationalListSigner(const TslDocument &document) const {
    const TslDocument *eu = findList("EU");
    if (!eu)
        throw OrvApiException(EORV_MSGSIGN,
                              "Brak EU TSL dla potwierdzenia certyfikatu użytego do weryfikacji krajowej listy TSL");
    const auto pointer = eu->pointers.find(document.schemeTerritory);
    if (pointer == eu->pointers.end() || !document.signer || !namedAmong(*document.signer, pointer->second->certificates))
        throw OrvApiException(EORV_MSGSIGN, "Lista TSL nie jest podpisana certyfikatem wskazanym w europejskiej liście TSL");
}

void TSLManager::checkEuListSigner(const TslDocument &document) const {
    if (document.signer) {
        if (namedAmong(*document.signer, configuredEuSigners())) return;
        // This runs before hold, so the EU list found here is the previous one. Its entry for EU
        // can name the next signer, which lets the signing certificate change without touching the
        // setting. On the first load there is no such list and only the configured certificates
        // count.
        const TslDocument *eu = findList("EU");
        if (eu) {
            const auto self = eu->pointers.find("EU");
            if (self != eu->pointers.end() && namedAmong(*document.signer, self->second->certificates)) return;
        }
    }
    throw OrvApiException(EORV_MSGSIGN, "Lista TSL nie jest podpisana certyfikatem wskazanym w europejskiej liście TSL");
}

void TSLManager::checkSigner(const TslDocument &document) const {
    if (document.schemeTerritory == "EU")
        checkEuListSigner(document);
    else
        checkNationalListSigner(document);
}

void TSLManager::eraseList(const std::string &territory) { lists_.erase(territory); }

// Needs lock_ held exclusively: the previous document of the territory is destroyed here, along
// with everything that findList or enumerate handed out from it.
void TSLManager::hold(std::unique_ptr<TslDocument> document) {
    // Copied before the move, which leaves `document` empty.
    const std::string territory = document->schemeTerritory;
    eraseList(territory);
    lists_[territory] = std::move(document);
}
