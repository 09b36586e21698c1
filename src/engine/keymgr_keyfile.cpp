// The PKCS#12 key file of a key-file profile: reading it at authentication,
// writing it back with a new seed, and the password-protected store of
// trusted roots.

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libpkcs12/pfx.h"
#include "file/fileio.h"
#include "libutils/src/file.h"
#include "libutils/src/logger.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvpin.h"
#include "src/base/filereplace.h"
#include "src/base/orvexception.h"
#include "src/config/pcfgfile.h"
#include "src/config/registryhelpers.h"
#include "src/core/commonerror.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/misc/no_oop.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_keyfile.cpp";
}  // namespace

namespace {

// Bag types of the engine's own items: the configuration and the seed.
const ASNobjectId &configurationBagId() {
    // loadKey recognises the configuration by this identifier, and writeKeyFile and saveRootsStore
    // write it. With another value loadKey would pass over the item in existing files. The static
    // object is built once, on first use.
    static const ASNobjectId oid("1.3.6.1.4.1.32473.2.6.1");
    return oid;
}

const ASNobjectId &seedBagId() {
    static const ASNobjectId oid("1.3.6.1.4.1.32473.2.6.2");
    return oid;
}

// The seed field has to be this long as well: renewKeyFileSeed copies sizeof seed bytes from a
// buffer of kSeedLength, and loadKey refuses a stored seed of another length.
constexpr int kSeedLength = 20;
constexpr int kSaltLength = 20;
constexpr int kIvSeedLength = 32;
// Protection of files whose own protection is unknown: three-key triple DES.
constexpr int kPfxProtection = 4;
// The largest key file read.
constexpr std::uint64_t kMaxKeyFileSize = 16 * 1024 * 1024;

// A MAC for a file whose MAC was not recognised: SHA-256 with the key's
// iteration count.
PfxMacConfig strongestMac(const PbeConfig &keys) {
    PfxMacConfig mac;
    mac.Hash = 2;
    // Index 0 is PBES1; any other index is read as PBES2. Keys protected with 10000 iterations
    // thus get a MAC with 10000.
    mac.Iterations = keys.getIndex() == 0 ? keys.getPbes1().Iterations : keys.getPbes2().Iterations;
    return mac;
}

void logInfo(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogInfo)) logger->info(text.c_str());
}

// The PIN is wiped whatever the way out.
struct PinHolder {
    std::string pin;
    ~PinHolder() { laSecureWipe(pin); }
};

// Reads `path` whole: 0, 6 not opened (also what is not a regular file),
// 8 not read.
int readWholeFile(const std::string &path, std::vector<std::uint8_t> &out) {
    namespace platform = orvalis::platform;
    switch (platform::readRegularFile(path.c_str(), kMaxKeyFileSize, out)) {
    case platform::WholeFileRead::Read: return 0;
    case platform::WholeFileRead::NotOpened: return 6;
    default: return 8;
    }
}

// readFrom gives a positive result on success. Zero and the negative codes other than the two
// named here count as a damaged file, 12.
int decodedPfx(Pfx &pfx, const std::vector<std::uint8_t> &bytes) {
    const int read = pfx.readFrom(bytes, 0);
    if (read == EASN_MEM) return EKM_MEM;
    if (read == EASN_FILE) return 8;
    return read > 0 ? EKM_OK : 12;
}

// The key record of one PrivateKeyInfo; false for a key that cannot be
// decoded or another algorithm.
bool keyRecord(PrivateKeyInfo &info, TmpPrivKey &record) {
    const ASNobjectId &algorithm = info.privateKeyAlgorithm.algorithm;
    // An RSA-PSS key is an RSA key restricted to PSS signatures.
    if (algorithm == oids::rsaEncryption || algorithm == oids::id_ea_rsa || algorithm == oids::id_RSASSA_PSS) {
        RSAPrivateKey key;
        return key.readFrom(info.privateKey, 0) > 0 && record.setRsaKey(key);
    }
    if (algorithm == oids::id_dsa) {
        DSAParameters parameters;
        ASNinteger x;
        // A DSA PrivateKeyInfo carries only x as its key; p, q and g come from the algorithm's
        // parameters. The public value is not in it at all, so ensurePublicValue has to supply it
        // before the record takes the key.
        if (!info.privateKeyAlgorithm.parametersPresent ||
            parameters.decodeFromAny(info.privateKeyAlgorithm.parameters) != 1 || x.readFrom(info.privateKey, 0) <= 0)
            return false;
        DSAPrivateKey key;
        key.setP(parameters.p);
        key.setQ(parameters.q);
        key.setG(parameters.g);
        key.setPrivateValue(x);
        return key.ensurePublicValue() && record.setDsaKey(key);
    }
    if (algorithm == oids::id_ecPublicKey) {
        ECPrivateKey key;
        // extractECPrivateKey reports success as 0, unlike the readFrom calls above, where success
        // is positive. It works on the whole info, as PKCS#8 may put the curve in the algorithm's
        // parameters.
        return info.extractECPrivateKey(key) == 0 && record.setEcKey(key);
    }
    return false;
}

// Adds the key of `record` under its identifier: 1, or 0.
int addKeyRecord(Pfx &pfx, TmpPrivKey &record) {
    if (record.hasRsa) return pfx.addRSAKey(record.rsa, record.id, kKeyIdLength);
    if (record.hasDsa) return pfx.addDSAKey(record.dsa, record.id, kKeyIdLength);
    if (record.hasEc) return pfx.addECKey(record.ec, record.id, kKeyIdLength);
    // A public key alone has nothing to keep.
    return 1;
}

int addCertificate(Pfx &pfx, SignedCertificate &certificate) {
    std::uint8_t id[kKeyIdLength];
    if (!certificate.tbsCertificate.subjectPublicKeyInfo.getKeyIdentifier(id)) return 0;
    return pfx.addCertificate(certificate, id, kKeyIdLength);
}

// Encodes a built PFX: 0, EKM_MEM, 7.
int encodedPfx(Pfx &pfx, std::vector<std::uint8_t> &out) {
    const int written = pfx.encode(out);
    if (written == EASN_MEM) return EKM_MEM;
    return written > 0 ? EKM_OK : 7;
}

}  // namespace

// Without a context or profile got becomes CE_BAD_PARAM and takes the same assertion as a failed
// read. CE_DEFAULT_VALUE is accepted, so a profile need not set the attribute itself.
bool KeyManager::ignoreSftFile() const {
    std::int32_t ignoreSft = 0;
    unsigned length = sizeof ignoreSft;
    const OrvProfile *profile = context_ ? context_->cfgManager.currentProfile() : nullptr;
    const int got = profile ? profile->getAttr(ORVPROFILE_ATTR_IGNORE_SFT_FILE, &ignoreSft, &length) : CE_BAD_PARAM;
    if ((got != CE_OK && got != CE_DEFAULT_VALUE) || length != sizeof ignoreSft)
        vididAssertFailed("orvCtx->cfgManager.getProfile()->getAttr(ORVPROFILE_ATTR_IGNORE_SFT_FILE, (char "
                          "*)&ignoreSft, &attrlen) == CE_OK",
                          __FILE__, __LINE__);
    return ignoreSft != 0;
}

// Reads the PFX from the profile's file or its memory attribute, opens it with pin, takes the
// configuration and seed from its bags, then hands keys and certificates to
// pairPkcs12KeysAndCertificates, whose result it returns. KDEV_ZVERA and KDEV_JPELT return EKM_OK
// before the type is asserted, with nothing read.
int KeyManager::loadKey(const std::string &pin) {
    const std::int32_t type = deviceType();
    if (type == KDEV_ZVERA || type == KDEV_JPELT) return EKM_OK;
    VIDID_UNIT_ASSERT(type == KDEV_KEY_FILE);
    OrvProfile *profile = context_->cfgManager.currentProfile();
    try {
        std::vector<std::uint8_t> bytes;
        if (!context_->cfgManager.keyFileInMemory()) {
            std::string path;
            if (profile->getAttrString(ORVPROFILE_ATTR_PKCS12_FILE, path) != CE_OK || path.empty()) {
                logInfo("KeyManager::loadKey. parameter ATTR_PKCS12_FILE not defined");
                return 6;
            }
            removeStaleTemporaries(path);
            if (const int read = readWholeFile(path, bytes)) {
                if (read == 6) logInfo("KeyManager::loadKey. Could not open file " + path);
                return read;
            }
        } else if (profile->getAttrBytes(ORVPROFILE_ATTR_PKCS12_DATA, bytes) != CE_OK) {
            // Not caught below, where only std::bad_alloc is handled, so it leaves loadKey as an
            // exception instead of a result code.
            throw OrvApiException(99);
        }
        Pfx pfx;
        if (const int decoded = decodedPfx(pfx, bytes)) return decoded;
        // Kept for writeKeyFile, which protects the file the same way again. It is taken before
        // the password is tried, so it is set even when the open below fails.
        keyFileProtection = pfxProtectionOf(pfx);

        ASNsequenceList<PrivateKeyInfo> infos;
        ASNsequenceList<SignedCertificate> certificates;
        ASNsequenceList<SafeBag> bags;
        const UnicodeSecret password(pin);
        // A result of 0 is a wrong password and gives 13, as a wrong PIN does in initCspProfile.
        switch (pfx.open(infos, certificates, bags, password.text())) {
            case 1: break;
            case 0: return 13;
            case -3: return EKM_MEM;
            default: return 12;
        }

        // writeKeyFile asks the same question, so an ignored configuration and seed are neither
        // taken from the file nor written to it.
        if (!ignoreSftFile()) {
            for (ListPosition pos = bags.GetHeadPosition(); pos;) {
                SafeBag *bag = bags.GetNext(pos);
                if (bag->bagId == configurationBagId()) {
                    const int decoded = context_->cfgManager.cfgFile().decodeFromAny(bag->bagValue.inner);
                    if (decoded == 0) return EKM_MEM;
                    if (decoded != 1) return 12;
                    flags |= FLAG_CONFIGURATION;
                } else if (bag->bagId == seedBagId()) {
                    ASNoctstr value;
                    const int decoded = value.decodeFromAny(bag->bagValue.inner);
                    if (decoded == 0) return EKM_MEM;
                    // The copy below has a fixed size, so a value of 19 or 21 bytes is refused
                    // with 12 before it.
                    if (decoded != 1 || value.length != kSeedLength) return 12;
                    std::memcpy(seed, value.valueData(), kSeedLength);
                    laSecureZero(value.valueData(), kSeedLength);
                    flags |= FLAG_SEED_PRESENT;
                }
            }
        }
        if (flags & FLAG_CONFIGURATION) {
            // Emptied first, so that loading again replaces the roots instead of adding them
            // twice.
            storedRoots.Clear();
            if (context_->cfgManager.cfgFile().getRootCertificates(storedRoots) != 1) return 12;
            addStoredRootsToCertificateList();
        }

        std::vector<std::unique_ptr<TmpPrivKey>> keys;
        for (ListPosition pos = infos.GetHeadPosition(); pos;) {
            auto record = std::make_unique<TmpPrivKey>();
            if (!keyRecord(*infos.GetNext(pos), *record)) return EKM_MEM;
            keys.push_back(std::move(record));
        }
        return pairPkcs12KeysAndCertificates(keys, certificates);
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
}

// Builds a new PFX from what the manager holds in memory, not from the old file, so whatever is
// not added here is gone after the write. added carries the first failure: the later additions are
// then skipped and EKM_MEM is returned before anything is stored.
int KeyManager::writeKeyFile(const std::string &pin) {
    VIDID_UNIT_ASSERT(deviceType() == KDEV_KEY_FILE);
    const auto role = [this](int bit) { return keyFile.keyUsage.getBit(bit) == 1; };
    try {
        Pfx pfx;
        pfx.reset();
        std::uint8_t id[kKeyIdLength];
        bool added = true;
        // One key for both uses is written here, as the signing key. The decryption step below
        // looks at USAGE_DECRYPTION alone, so with just USAGE_ONE_KEY set the key enters the file
        // once.
        if (role(KMKeyFile::USAGE_SIGNING) || role(KMKeyFile::USAGE_ONE_KEY)) {
            // An RSA-PSS key is an RSA key; a key that failed its pair check
            // is written by its certificate's type.
            switch (getSigningKeyType()) {
                case 0:
                case 3: added = rsaKeyId(rsaSignKey, id) && pfx.addRSAKey(rsaSignKey, id, kKeyIdLength) == 1; break;
                case 1: added = dsaKeyId(dsaSignKey, id) && pfx.addDSAKey(dsaSignKey, id, kKeyIdLength) == 1; break;
                case 2:
                    added = ecSignKey && ecKeyId(*ecSignKey, id) && pfx.addECKey(*ecSignKey, id, kKeyIdLength) == 1;
                    break;
                default: vididAssertFailed("signing key type 0, 1, 2 or 3", __FILE__, __LINE__);
            }
        }
        if (added && role(KMKeyFile::USAGE_DECRYPTION)) {
            // The decryption key is RSA, or EC where the file held an EC one.
            added = ecDecryptKey ? ecKeyId(*ecDecryptKey, id) && pfx.addECKey(*ecDecryptKey, id, kKeyIdLength) == 1
                                 : rsaKeyId(rsaDecryptKey, id) && pfx.addRSAKey(rsaDecryptKey, id, kKeyIdLength) == 1;
        }
        // Further keys are written too, or the rewritten file would lose them.
        for (const auto &record : keyParameters)
            if (added) added = addKeyRecord(pfx, *record) == 1;
        for (ListPosition pos = userCerts.GetHeadPosition(); added && pos;)
            added = addCertificate(pfx, *userCerts.GetNext(pos)) == 1;
        for (ListPosition pos = certificateList.GetHeadPosition(); added && pos;) {
            SignedCertificateWithDesc *entry = certificateList.GetNext(pos);
            // Of certificateList only the entries marked KM_CERT_KEY_FILE_CA go into the file;
            // certificates with another mark are left out.
            if (entry->description == KM_CERT_KEY_FILE_CA) added = addCertificate(pfx, *entry->certificate) == 1;
        }
        ASNoctstr seedValue;
        if (added && !ignoreSftFile()) {
            added = pfx.addBag(&context_->cfgManager.cfgFile(), &configurationBagId());
            if (added && (flags & FLAG_SEED_PRESENT))
                added = seedValue.setValue(seed, kSeedLength) == 1 && pfx.addBag(&seedValue, &seedBagId());
        }
        if (!added) return EKM_MEM;
        std::uint8_t salt[kSaltLength];
        // The salt is new for each write; a failing generator ends the method before the stored
        // file is touched.
        if (const int drawn = rbgFill(salt, sizeof salt)) return drawn;
        const UnicodeSecret password(pin);
        // A file written again keeps the protection it was read with; the
        // default one only where nothing of it is known.
        std::optional<PbeConfig> keys = keyFileProtection.keys ? keyFileProtection.keys : keyFileProtection.contents;
        // Each half stands in for the other when one is unknown. After this contents has a value
        // whenever keys has one, which the dereference in the build below relies on; with both
        // unknown, kPfxProtection applies.
        std::optional<PbeConfig> contents = keyFileProtection.contents ? keyFileProtection.contents : keys;
        // PBES2 draws its IVs from a chain that starts at random bytes.
        for (std::optional<PbeConfig> *config : {&keys, &contents}) {
            if (!*config || (*config)->getIndex() != 1) continue;
            PfxPbes2Config pbes2 = (*config)->getPbes2();
            // pbes2 is a copy, but its Iv is a shared pointer. A new vector keeps the random bytes
            // out of the configuration remembered in keyFileProtection and gives keys and contents
            // separate chains.
            pbes2.Iv = std::make_shared<std::vector<std::uint8_t>>(kIvSeedLength);
            if (const int drawn = rbgFill(pbes2.Iv->data(), kIvSeedLength)) return drawn;
            config->emplace(pbes2);
        }
        const int built =
            keys ? pfx.buildWithConfig(*keys, *contents,
                                       keyFileProtection.mac ? *keyFileProtection.mac : strongestMac(*keys),
                                       password.text(), salt, sizeof salt)
                 : pfx.build(kPfxProtection, password.text(), salt, sizeof salt);
        // Cleared after the build has used it and before the result is tested, so this happens
        // after a failed build too. The length is 0 where no seed was added.
        if (seedValue.length > 0) laSecureZero(seedValue.valueData(), seedValue.length);
        if (built != 1) return EKM_MEM;

        OrvProfile *profile = context_->cfgManager.currentProfile();
        std::vector<std::uint8_t> bytes;
        if (context_->cfgManager.keyFileInMemory()) {
            if (const int encoded = encodedPfx(pfx, bytes)) return encoded;
            if (profile->setAttr(ORVPROFILE_ATTR_PKCS12_DATA, bytes.data(), static_cast<int>(bytes.size())) != CE_OK)
                return 7;
        } else {
            std::string path;
            if (profile->getAttrString(ORVPROFILE_ATTR_PKCS12_FILE, path) != CE_OK || path.empty()) return 6;
            // Encoded in full before the replacement starts, so an encoding failure leaves the old
            // file as it was. Mode 0600 below gives read and write access to the owner alone.
            if (const int encoded = encodedPfx(pfx, bytes)) return encoded;
            switch (replaceFileContents(path, bytes, 0600)) {
                case FileReplaceResult::Done: break;
                case FileReplaceResult::NotOpened: return 6;
                case FileReplaceResult::NotWritten: return 7;
            }
        }
        flags |= FLAG_CONFIGURATION;
        return EKM_OK;
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
}

// Draws a new seed and writes the key file again with it. It does nothing and succeeds for other
// devices, for a profile that ignores the stored seed, and while the generator has not been
// seeded. writeKeyFile needs the PIN, so one that is not cached gives 48.
int KeyManager::renewKeyFileSeed() {
    const std::int32_t type = deviceType();
    VIDID_UNIT_ASSERT(type >= 1 && type <= 6);
    if (type != KDEV_KEY_FILE) return EKM_OK;
    if (ignoreSftFile() || !rbgSeeded()) return EKM_OK;
    std::uint8_t fresh[kSeedLength];
    // Drawn into a separate buffer, so a failing generator leaves the current seed unchanged.
    if (const int drawn = rbgFill(fresh, sizeof fresh)) return drawn;
    std::memcpy(seed, fresh, sizeof seed);
    laSecureZero(fresh, sizeof fresh);
    flags |= FLAG_SEED_PRESENT;
    PinHolder pin;
    const int asked = context_->getPIN(ORV_PIN_SIGN, pin.pin, nullptr, true);
    if (asked == kPinNotCached) return 48;
    VIDID_UNIT_ASSERT(asked == 0);
    return writeKeyFile(pin.pin);
}

// Replaces the store of trusted roots, in a file or a registry value, by a PFX whose one bag is a
// configuration holding just the roots. With neither set it does nothing. The store must exist
// already and pass a check with the PIN, so this does not create one.
int KeyManager::saveRootsStore() {
    ConfigurationManager &cfg = context_->cfgManager;
    if (!cfg.isRootsFile() && !cfg.isRootsReg()) return EKM_OK;
    VIDID_UNIT_ASSERT_TEXT(!(cfg.isRootsFile() && cfg.isRootsReg()),
                      "!(orvCtx->cfgManager.isRootsFile && orvCtx->cfgManager.isRootsReg)");
    PinHolder pin;
    const int asked = context_->getPIN(ORV_PIN_ROOTS, pin.pin, nullptr, false);
    if (asked == kPinNotCached) return 50;
    VIDID_UNIT_ASSERT(asked == 0);
    try {
        CertificateSequence roots;
        for (ListPosition pos = certificateList.GetHeadPosition(); pos;) {
            SignedCertificateWithDesc *entry = certificateList.GetNext(pos);
            if (entry->description == KM_CERT_KEY_FILE_CA) roots.AddTail(new SignedCertificate(*entry->certificate));
        }
        ORVCfgFile store;
        if (store.setRootCertificates(roots) != 1) return EKM_MEM;
        Pfx pfx;
        pfx.reset();
        if (!pfx.addBag(&store, &configurationBagId())) return EKM_MEM;
        std::uint8_t salt[kSaltLength];
        if (const int drawn = rbgFill(salt, sizeof salt)) return drawn;
        const UnicodeSecret password(pin.pin);
        // Unlike writeKeyFile, this uses the default protection whatever the old store had.
        if (pfx.build(kPfxProtection, password.text(), salt, sizeof salt) != 1) return EKM_MEM;
        std::vector<std::uint8_t> bytes;

        if (cfg.isRootsFile()) {
            const std::string &path = cfg.rootsFile();
            {
                // The inner block ends the life of the old file's object before the path is
                // replaced; on Windows an open file can stand in the way of that. A failed check
                // leaves here with the result of checkPkcs12File and nothing written.
                File existing;
                if (existing.Open(path.c_str(), "rb") != 0) return 6;
                if (const int checked = checkPkcs12File(existing, pin.pin)) return checked;
            }
            if (const int encoded = encodedPfx(pfx, bytes)) return encoded;
            switch (replaceFileContents(path, bytes, 0600)) {
                case FileReplaceResult::Done: return EKM_OK;
                case FileReplaceResult::NotOpened: return 6;
                case FileReplaceResult::NotWritten: return 7;
            }
        }
        RegistryRoot root;
        std::string keyPath;
        std::string valueName;
        if (!parseRegistryPath(cfg.rootsReg(), root, keyPath, valueName)) return 6;
        if (root != RegistryRoot::CurrentUser && root != RegistryRoot::LocalMachine) return 6;
        using namespace orvalis::platform;
        RegistryKey key;
        if (RegistryKey::open(root == RegistryRoot::CurrentUser ? RegistryHive::CurrentUser : RegistryHive::LocalMachine,
                              keyPath, key) != 0)
            return 6;
        if (const int encoded = encodedPfx(pfx, bytes)) return encoded;
        RegistryValue existing;
        // A missing or empty value gives 6, as a file that cannot be opened does above: the PIN
        // can only be checked against a store that is there.
        if (key.queryValue(valueName, existing) != 0 || existing.data.empty()) return 6;
        MemFile held(existing.data.data(), static_cast<std::int32_t>(existing.data.size()), false);
        if (const int checked = checkPkcs12File(held, pin.pin)) return checked;
        if (key.setValue(valueName, registryBinary(bytes.data(), bytes.size())) != 0) return 7;
        return EKM_OK;
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
}
