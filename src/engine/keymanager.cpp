// The key manager: device set-up of the profile and the software random
// generators.


#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lahash/lasha2fam.h"
#include "larbg/larbg.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "memory/memorylock.h"
#include "src/engine/cfgmgr.h"
#include "src/core/enginebuild.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymanager.cpp";
}  // namespace

namespace {

void sha256(const std::uint8_t *data, std::size_t length, std::uint8_t out[32]) {
    LaSha256 hash;
    hash.init();
    // Empty input skips the step, so `data` may be null when `length` is 0.
    if (length) hash.step(data, static_cast<unsigned int>(length));
    hash.finish();
    hash.getHash(32, out);
}

// Writes the value in the machine's own byte order; memcpy puts no alignment demand on `at`.
void put64(std::uint8_t *at, std::int64_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

KeyManager::KeyManager()
    // The module's remote-signature client connects directly.
    : zVeraClient(std::make_unique<ZVeraClient>(isModuleBuild())), jPeltConnector(std::make_unique<JPeltServiceConnector>()) {
    // Keys, PINs and seeds stay out of swap and core dumps.
    if (!orvalis::platform::lockObjectMemory(this, sizeof *this)) {
        Logger *logger = getLogger();
        // A refused lock is only logged, and the manager is still built.
        if (logger->isLevelEnabled(kLogWarning)) logger->warning("KeyManager::KeyManager. Memory lock refused");
    }
}

KeyManager::~KeyManager() {
    clearKeys();
    laSecureZero(seed, sizeof seed);
    context_ = nullptr;
    // Unlocked after the wipes, so the object's memory stays locked while it still holds the seed
    // and PINs.
    orvalis::platform::unlockObjectMemory(this, sizeof *this);
}

// Returns the manager to a state without keys, certificates of the user, PINs or token data. The
// bytes of `seed` stay, which is why the destructor wipes them itself.
void KeyManager::clearKeys() {
    // This also drops FLAG_SEED_PRESENT, so a key-file profile no longer takes `seed` in
    // initRBGFromTheSeed() until seedGenerators() has stored a new one.
    flags = 0;
    keyParameters.clear();
    tmpPrivKeys.clear();
    keysWithoutCertsOnCard.clear();
    storedRoots.Clear();
    userCerts.Clear();
    keyFileCaCerts.clear();
    signingCertificateCandidates.clear();
    signingKeyIds.clear();
    decryptionKeyIds.clear();
    signingKeyIdCache.clear();
    decryptionKeyIdCache.clear();
    // Loads the built-in certificates again, as bind() does, so a cleared manager does not have to
    // be bound anew to get them.
    loadBuiltInCertificates();
    sgnCert.reset();
    encCert.reset();
    rsaSignKey.clear();
    dsaSignKey.clear();
    rsaDecryptKey.clear();
    ecSignKey.reset();
    ecDecryptKey.reset();
    peerEcPublicKey.reset();
    sgnKeyLength = encKeyLength = 0;
    sgnKeyType = -1;
    keyFile.keyUsage.clear();
    keyFile.signingSubject.clear();
    keyFile.decryptionSubject.clear();
    keyFileSigningIdentity = keyFileDecryptionIdentity = false;
    perOperationPin = 0;
    laSecureWipe(sgnPIN);
    laSecureWipe(encPIN);
    std::memset(tokenIdentities, 0, sizeof tokenIdentities);
    for (std::int32_t &slot : slotIndices) slot = -1;
    laSecureZero(tokenData, sizeof tokenData);
    remoteAccount.reset();
}

std::int32_t KeyManager::deviceType() const { return context_ ? context_->cfgManager.getDevType() : KDEV_NOT_DEF; }

// Seeds both software generators from one hash chain: `d2`, the digest of `timing`, seeds rbg_;
// its digest `d3` seeds dssRbg_; the digest of that, `d4`, is kept as `seed`. Each generator thus
// starts from a different value, and the kept seed does not lead back to either of them. A
// KDEV_TIRVA profile is only marked as seeded.
int KeyManager::seedGenerators(const std::uint8_t *block, std::uint32_t length) {
    if (deviceType() == KDEV_TIRVA) {
        flags |= FLAG_RBG_SEEDED;
        return EKM_OK;
    }
    // Laid out as ticks per second at 0, the clock's counter at 8, the time at 16 and the digest
    // of `block` at 24 to 55; the rest stays zero but is hashed as well.
    std::uint8_t timing[88] = {};
    std::uint8_t d2[32], d3[32], d4[32];
    try {
        const auto counter = std::chrono::steady_clock::now().time_since_epoch();
        // Ticks per second: a period of 1/1000000000 gives 1000000000.
        put64(timing, std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num);
        put64(timing + 8, static_cast<std::int64_t>(counter.count()));
        put64(timing + 16, static_cast<std::int64_t>(std::time(nullptr)));
        sha256(block, length, timing + 24);
        sha256(timing, sizeof timing, d2);
        rbg_.init(d2, sizeof d2);
        sha256(d2, sizeof d2, d3);
        dssRbg_.init(d3, sizeof d3);
        // Set once dssRbg_ has its seed; reseedFrom() reads it to decide whether there is anything
        // to draw from.
        dssSeeded_ = true;
        flags |= FLAG_RBG_SEEDED;
        sha256(d3, sizeof d3, d4);
        // The next initRBGFromTheSeed() of a key-file profile starts from this value, so
        // successive seedings build on each other.
        std::memcpy(seed, d4, sizeof seed);
        flags |= FLAG_SEED_PRESENT;
    } catch (const std::exception &e) {
        // The wipes are repeated here because the throw below skips those at the end of the
        // method.
        laSecureZero(timing, sizeof timing);
        laSecureZero(d2, sizeof d2);
        laSecureZero(d3, sizeof d3);
        laSecureZero(d4, sizeof d4);
        throw VididException(e.what());
    }
    laSecureZero(timing, sizeof timing);
    laSecureZero(d2, sizeof d2);
    laSecureZero(d3, sizeof d3);
    laSecureZero(d4, sizeof d4);
    return EKM_OK;
}

// Gathers seed material into `block` and hands it to seedGenerators(). Bytes 0 to 31 take the
// stored seed or the token's random data, with byte 32 as their mark; 42 to 73 take the CSP's,
// marked by byte 74; 80 to 87 hold the time. A mark is set only when its source delivered.
int KeyManager::initRBGFromTheSeed() {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogDebug)) logger->debug("KeyManager::initRBGFromTheSeed. START");
    std::uint8_t block[88] = {};
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // The time sets no mark, so it adds to the seed but does not count as a source.
    std::memcpy(block + 80, &now, sizeof now);
    const std::int32_t type = deviceType();
    VIDID_UNIT_ASSERT(type >= 1 && type <= 8);
    switch (type) {
        case KDEV_KEY_FILE:
            if (flags & FLAG_SEED_PRESENT) {
                std::memcpy(block, seed, sizeof seed);
                // Without a stored seed the mark stays 0 and the CSP is asked below.
                block[32] = 1;
            }
            break;
        case KDEV_TIRVA:
        case 3:
            // The device generates its randomness itself.
            flags |= FLAG_RBG_SEEDED;
            return EKM_OK;
        case KDEV_PKCS11:
            // Tokens flagged signTokenIsZVera or signTokenIsKLoma are not asked. A failing token
            // is not an error yet either: the mark stays 0 and the CSP takes its place.
            if (!signTokenIsZVera && !signTokenIsKLoma && device.generateRandom(block, 32) == E_P11D_OK) block[32] = 1;
            break;
        default: break;
    }
    // The CSP is a fallback, asked when the profile's own source gave nothing.
    if (!block[32] && !block[41] && !block[74] && getRandomFromCSP(block + 42, 32) == EKM_OK) block[74] = 1;
    // No source delivered: better to refuse than to seed from the time alone, and the generators
    // stay as they were.
    if (!block[32] && !block[41] && !block[74]) {
        if (logger->isLevelEnabled(kLogError)) logger->error("KeyManager::initRBGFromTheSeed. END return EKM_RBG_NOT_INITED");
        laSecureZero(block, sizeof block);
        return EKM_RBG_NOT_INITED;
    }
    const int result = seedGenerators(block, sizeof block);
    laSecureZero(block, sizeof block);
    if (result != EKM_OK) return result;
    if (logger->isLevelEnabled(kLogInfo)) logger->info("KeyManager::initRBGFromTheSeed. END return OK");
    return EKM_OK;
}

// The setters return 1 for success, unlike the EKM_ codes returned here. A failure after
// `context_` is assigned leaves it assigned, while FLAG_CONFIGURATION is set only once the
// defaults are in.
int KeyManager::bind(ORVctx *context) {
    const std::uint8_t zeros[20] = {};
    if (keyFile.seed.setValue(zeros, sizeof zeros) != 1) return EKM_MEM;
    context_ = context;
    if (keyFile.keyUsage.setBitCount(3) != 1) return EKM_MEM;
    loadBuiltInCertificates();
    if (context->cfgManager.setDefaults() != 1) return EKM_MEM;
    flags |= FLAG_CONFIGURATION;
    return EKM_OK;
}

// Seeds this manager's generators with output drawn from the source's instead of copying their
// state, so the two do not go on to produce the same numbers. Drawing advances the source's
// generators, hence the non-const reference.
void KeyManager::reseedFrom(KeyManager &source) {
    std::uint8_t drawn[40];
    const auto reseed = [&](LaRbg &from, LaRbg &to) {
        from.fillOctets(drawn, sizeof drawn);
        to.init(drawn, sizeof drawn);
    };
    // Two passes at most; the second repeats both reseeds, even one that had succeeded.
    for (int attempt = 0;; ++attempt) {
        try {
            // The device type is this manager's own, so its context has to be bound before cloning
            // for the test to see the profile.
            if (source.rbgSeeded() && deviceType() != KDEV_TIRVA) reseed(source.rbg_, rbg_);
            if (source.dssSeeded_) reseed(source.dssRbg_, dssRbg_);
            dssSeeded_ = source.dssSeeded_;
            break;
        } catch (const LaRbgCycleException &e) {
            // The source's generator has run its cycle: seeded anew, it serves again.
            if (attempt > 0 || source.initRBGFromTheSeed() != EKM_OK) {
                laSecureZero(drawn, sizeof drawn);
                throw VididException(e.what());
            }
        } catch (const std::exception &e) {
            laSecureZero(drawn, sizeof drawn);
            throw VididException(e.what());
        }
    }
    laSecureZero(drawn, sizeof drawn);
}

// Replaces the key material with separate copies, so clearing or changing a key in one manager
// leaves the other's intact.
void KeyManager::copyKeysFrom(KeyManager &source) {
    keyFile.copyFrom(source.keyFile);
    keyFileIndex = source.keyFileIndex;
    sgnKeyLength = source.sgnKeyLength;
    encKeyLength = source.encKeyLength;
    sgnKeyType = source.sgnKeyType;
    rsaSignKey.assign(source.rsaSignKey);
    rsaDecryptKey.assign(source.rsaDecryptKey);
    dsaSignKey.assign(source.dsaSignKey);
    const auto copyEc = [](const std::shared_ptr<ECPrivateKey> &from) {
        if (!from) return std::shared_ptr<ECPrivateKey>();
        auto copy = std::make_shared<ECPrivateKey>();
        copy->assign(*from);
        return copy;
    };
    ecSignKey = copyEc(source.ecSignKey);
    // One key for both uses stays one key.
    ecDecryptKey = source.ecDecryptKey == source.ecSignKey ? ecSignKey : copyEc(source.ecDecryptKey);
    peerEcPublicKey.reset();
    if (source.peerEcPublicKey) {
        peerEcPublicKey = std::make_shared<ECPublicKey>();
        peerEcPublicKey->assign(*source.peerEcPublicKey);
    }
    // Emptied first, so repeated calls do not pile up entries.
    keyParameters.clear();
    for (const auto &key : source.keyParameters) {
        auto copy = std::make_unique<TmpPrivKey>();
        copy->copyFrom(*key);
        keyParameters.push_back(std::move(copy));
    }
}

namespace {

// Copies of the certificates of `from` appended to `to`.
void copyCertificates(TypedPointerList<SignedCertificate> &from, TypedPointerList<SignedCertificate> &to) {
    for (ListPosition pos = from.GetHeadPosition(); pos;) to.AddTail(new SignedCertificate(*from.GetNext(pos)));
}

// A shared copy of `wanted` when the store holds an equal certificate.
std::shared_ptr<SignedCertificate> equalCopy(TypedPointerList<SignedCertificate> &store,
                                             const std::shared_ptr<SignedCertificate> &wanted) {
    // A null `wanted` gives null, as does one without an equal in the store. The result has its
    // own storage, so emptying the store later leaves it valid.
    if (!wanted) return nullptr;
    for (ListPosition pos = store.GetHeadPosition(); pos;) {
        SignedCertificate *certificate = store.GetNext(pos);
        if (*certificate == *wanted) return std::make_shared<SignedCertificate>(*certificate);
    }
    return nullptr;
}

}  // namespace

// Appends to most of the lists without emptying them, so entries already in this manager remain
// next to the copies; keyFileCaCerts is the exception and is replaced.
void KeyManager::copyCertificatesFrom(KeyManager &source) {
    std::memcpy(tirvaInfo, source.tirvaInfo, sizeof tirvaInfo);
    std::memcpy(qvxInfo, source.qvxInfo, sizeof qvxInfo);
    tirvaCompatible = source.tirvaCompatible;
    try {
        copyCertificates(source.tirvaCaCerts, tirvaCaCerts);
        copyCertificates(source.storedRoots, storedRoots);
        for (ListPosition pos = source.certificateList.GetHeadPosition(); pos;) {
            SignedCertificateWithDesc *entry = source.certificateList.GetNext(pos);
            certificateList.AddTail(new SignedCertificateWithDesc(
                std::make_shared<SignedCertificate>(*entry->certificate), entry->description));
        }
    } catch (const std::bad_alloc &) {
        // Empties the three lists so that no partial copy remains; this also removes entries they
        // held before the call.
        tirvaCaCerts.Clear();
        storedRoots.Clear();
        certificateList.Clear();
        throw;
    }
    keyFileCaCerts.clear();
    for (const auto &certificate : source.keyFileCaCerts)
        keyFileCaCerts.push_back(std::make_shared<SignedCertificate>(*certificate));
    copyCertificates(source.userCerts, userCerts);
    // The signing and decryption certificates are those of the copied store.
    sgnCert = equalCopy(userCerts, source.sgnCert);
    // Sharing is kept: where the source uses one object for signing and decryption, so does the
    // copy. Runs after the user certificates are copied, since equalCopy() searches them.
    encCert = source.encCert == source.sgnCert ? sgnCert : equalCopy(userCerts, source.encCert);
    // A candidate without a certificate keeps its key id and a null pointer.
    for (const SigningCertificateCandidate &candidate : source.signingCertificateCandidates)
        signingCertificateCandidates.push_back(
            {candidate.keyId, candidate.certificate ? std::make_shared<SignedCertificate>(*candidate.certificate)
                                                    : nullptr});
    keysWithoutCertsOnCard = source.keysWithoutCertsOnCard;
}

// Makes this manager a working duplicate of `source`: 1 on success, 0 on failure, not an EKM_
// code; a generator failure throws VididException instead. Nothing is rolled back, so after a 0
// the keys, certificates and flags copied so far are still here.
int KeyManager::cloneFrom(KeyManager &source) {
    reseedFrom(source);
    copyKeysFrom(source);
    copyCertificatesFrom(source);
    // Copied after reseedFrom(), so the seeded flag arrives when this manager's own generators
    // have been reseeded.
    flags = source.flags;
    std::memcpy(seed, source.seed, sizeof seed);
    moduleInitialised = source.moduleInitialised;
    if (device.cloneFrom(source.device) != E_P11D_OK) return 0;
    // The provider is opened anew through this manager, not shared, which takes a bound context;
    // without one the clone fails.
    if (source.cspProv && (!context_ || initCspContext() != EKM_OK)) return 0;
    // Set after the device is cloned, so its entries go to this context's report and not to the
    // source's.
    device.report = context_ != nullptr ? &context_->report : nullptr;
    std::memcpy(tokenIdentities, source.tokenIdentities, sizeof tokenIdentities);
    std::memcpy(tokenData, source.tokenData, sizeof tokenData);
    std::memcpy(slotIndices, source.slotIndices, sizeof slotIndices);
    signingKeyIds = source.signingKeyIds;
    decryptionKeyIds = source.decryptionKeyIds;
    signingKeyIdCache = source.signingKeyIdCache;
    decryptionKeyIdCache = source.decryptionKeyIdCache;
    zVeraSession = source.zVeraSession;
    jPeltSession = source.jPeltSession;
    perOperationPin = source.perOperationPin;
    signTokenIsZVera = source.signTokenIsZVera;
    signTokenIsKLoma = source.signTokenIsKLoma;
    if (!cloneRemoteAccount(source)) return 0;
    // Comes last, when the user certificates, key ids and sessions are all in place.
    registerUserCertificates();
    return 1;
}
