// Profile initialisation: the keys and certificates of the profile's device,
// the PINs at hand, the login and the seeding of the generators.

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvpin.h"
#include "src/core/commonerror.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/keydevices/trvlib.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_profile.cpp";
}  // namespace

namespace {

Logger *logger() { return getLogger(); }

// Any level other than kLogError is written as info. The level is checked before writing, but the
// caller has already built the text by then.
void logAt(int level, const std::string &text) {
    Logger *log = logger();
    if (!log->isLevelEnabled(level)) return;
    if (level == kLogError) log->error(text.c_str());
    else log->info(text.c_str());
}

// The end of every initialisation after the remote-account branch: the PIN
// strings are wiped and the session rule applies.
class InitEnd {
public:
    InitEnd(KeyManager &keys, bool keepSession) : keys_(keys), keepSession_(keepSession) {}
    // Being a destructor, this runs on every return and on exceptions once the object exists, so
    // no exit of initProfile needs its own wiping. It works through a reference, so the key
    // manager must outlive the object.
    ~InitEnd() {
        laSecureWipe(keys_.sgnPIN);
        laSecureWipe(keys_.encPIN);
        if (!keepSession_) keys_.closeSessionAfterProfile();
    }

private:
    KeyManager &keys_;
    bool keepSession_;
};

}  // namespace

// The list gets a copy separate from the shared one that sgnCert or encCert holds. No private key
// is loaded here; the key flag only records that one goes with the certificate.
void KeyManager::adoptUserCertificate(SignedCertificate &certificate, bool signing) {
    auto shared = std::make_shared<SignedCertificate>(certificate);
    userCerts.AddTail(new SignedCertificate(certificate));
    if (signing) {
        sgnCert = shared;
        flags |= FLAG_SIGN_KEY | FLAG_SIGN_CERT;
    } else {
        encCert = shared;
        flags |= FLAG_DECRYPT_KEY | FLAG_DECRYPT_CERT;
    }
}

// The certificate comes from a profile attribute and serves for signing only; encCert is not
// touched. A failed lookup, an empty value and undecodable bytes all end in EKM_KEY_NOT_FOUND.
int KeyManager::initRemoteAccountCertificate() {
    std::vector<std::uint8_t> der;
    SignedCertificate certificate;
    const OrvProfile *profile = context_->cfgManager.currentProfile();
    if (profile->getAttrBytes(ORVPROFILE_ATTR_SKEY_CERT, der) != CE_OK || der.empty() ||
        certificate.readFrom(der, 0) <= 0) {
        logAt(kLogError, "KeyManager::initProfile. cert.readFromVector() error!");
        return EKM_KEY_NOT_FOUND;
    }
    adoptUserCertificate(certificate, true);
    setRole(KMKeyFile::USAGE_SIGNING, true);
    registerUserCertificates();
    return EKM_OK;
}

int KeyManager::initTirvaProfile() {
    // This must come first: it fills qvxInfo and tirvaInfo, from which tirvaCardId and
    // tirvaDeviceId later take the identifiers passed to the device.
    if (const int status = getTirvaQVXStatus(qvxInfo, tirvaInfo)) return status;
    flags |= FLAG_RBG_SEEDED;
    try {
        SignedCertificate signing;
        if (const int read = tirvaReadUserCrt(signing, 2)) return read;
        adoptUserCertificate(signing, true);
        // The signing key's type and length, without which no digest fits it.
        sgnKeyLength = signing.tbsCertificate.getKeySize();
        sgnKeyType = getCertificateKeyType(&signing);
        SignedCertificate decryption;
        // Selector 1 reads the decryption certificate, as 2 read the signing one. If this read
        // fails, the signing certificate adopted above stays in place.
        if (const int read = tirvaReadUserCrt(decryption, 1)) return read;
        adoptUserCertificate(decryption, false);
        ASNsequenceList<SignedCertificate> authorities;
        if (const int read = tirvaReadCaCerts(authorities)) return read;
        for (ListPosition pos = authorities.GetHeadPosition(); pos;)
            certificateList.AddTail(new SignedCertificateWithDesc(
                std::make_shared<SignedCertificate>(*authorities.GetNext(pos)), KM_CERT_TOKEN_CA));
    } catch (const std::bad_alloc &) {
        return EKM_MEM;
    }
    return EKM_OK;
}

// The steps build on each other: load the device's keys and certificates, find the signing PIN,
// log in to the tokens, seed the generators, then register the certificates. The first error ends
// the run, and what was set until then remains.
int KeyManager::initProfile() {
    logAt(kLogInfo, "KeyManager::initProfile. BEGIN");
    // Cleared before the first check that can fail, so a failed run does not leave key identifiers
    // of an earlier profile behind.
    signingKeyIds.clear();
    decryptionKeyIds.clear();
    signingKeyIdCache.clear();
    decryptionKeyIdCache.clear();
    if (!context_ || !context_->cfgManager.currentProfile()) return 40;
    const std::int32_t type = deviceType();
    // These types return before the InitEnd object exists, so neither the PIN wiping nor the
    // session rule applies to them.
    if (type == KDEV_ZVERA || type == KDEV_JPELT) return initRemoteAccountCertificate();
    InitEnd end(*this, context_->cfgManager.keepSessionOpen());
    VIDID_UNIT_ASSERT(type >= 1 && type <= 8);

    bool keyFound = false;
    bool sgnPinPresent = false;
    bool decPinPresent = false;
    switch (type) {
        case KDEV_KEY_FILE: {
            // Loading the key file needs the PIN at once, so here a PIN that is not cached is an
            // error, 48. The query after the switch accepts the same answer and merely notes that
            // no PIN is at hand.
            const int asked = context_->getPIN(ORV_PIN_SIGN, sgnPIN, nullptr, true);
            if (asked == kPinNotCached) return 48;
            VIDID_UNIT_ASSERT(asked == 0);
            if (const int loaded = loadKey(sgnPIN)) return loaded;
            break;
        }
        case KDEV_TIRVA:
            if (const int tirva = initTirvaProfile()) return tirva;
            break;
        case KDEV_PKCS11:
            if (const int card = initCardProfile(keyFound, sgnPinPresent, decPinPresent)) return card;
            break;
        case KDEV_CSP:
            if (const int csp = initCspProfile()) return csp;
            break;
        default: break;
    }

    bool external = false;
    const int asked = context_->getPIN(ORV_PIN_SIGN, sgnPIN, &external, true);
    VIDID_UNIT_ASSERT(asked == 0 || asked == kPinNotCached);
    // This replaces what initCardProfile reported for the signing PIN; its answer for the
    // decryption PIN stands.
    sgnPinPresent = asked == 0;
    if (sgnPinPresent) context_->pinKeepUntilQuery = 1;

    if (type == KDEV_PKCS11) {
        // The decryption token is handled first, so the signing token's session is the last one
        // opened when both PINs are present. A login follows only a session that opened.
        if (decPinPresent) {
            int result = openPKCS11TokenSession(tokenIdentities[TOKEN_DECRYPTION], slotIndices[TOKEN_DECRYPTION], false);
            if (result == EKM_OK) result = loginPKCS11Token(encPIN, externalEncPin);
            if (result != EKM_OK) return result;
        }
        if (sgnPinPresent) {
            int result = openPKCS11TokenSession(tokenIdentities[TOKEN_SIGNING], slotIndices[TOKEN_SIGNING], false);
            if (result == EKM_OK) result = loginPKCS11Token(sgnPIN, externalSgnPin);
            if (result != EKM_OK) return result;
        }
    }
    if (const int seeded = initRBGFromTheSeed()) {
        logAt(kLogError, "KeyManager::initProfile. initRBGFromTheSeed return: " + std::to_string(seeded));
        return seeded;
    }
    // The seed is renewed only after the generators have been seeded successfully.
    if (type == KDEV_KEY_FILE)
        if (const int renewed = renewKeyFileSeed()) return renewed;
    registerUserCertificates();
    if (type == KDEV_PKCS11) {
        logAt(kLogInfo, std::string("KeyManager::initProfile. END return: ") +
                            (keyFound ? "EKM_OK" : "EKM_KEY_NOT_FOUND"));
        // For a token, a missing key is reported only here: by now the logins, the seeding and the
        // registration are done, although the result is EKM_KEY_NOT_FOUND.
        return keyFound ? EKM_OK : EKM_KEY_NOT_FOUND;
    }
    logAt(kLogInfo, "KeyManager::initProfile. END 0");
    return EKM_OK;
}

// Polls once a second until the device count settles. A nonzero count must repeat in two
// successive rounds, so the earliest return is after two seconds; counts of 2, 3, 3 return in the
// third round. With a count of 0 it gives up in the fifth.
void KeyManager::waitForTirvaDevices() {
    const TirvaFunctions &tv = tirvaFunctions();
    std::int32_t waited = 1000;
    std::int32_t previous = 0;
    std::uint8_t record[332];
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        std::int32_t calls = 0;
        std::int32_t error = TV_ERR_OK;
        for (std::int32_t device = 0; error == TV_ERR_OK; ++device) {
            std::memset(record, 0, sizeof record);
            tv.TvGetTirvaInfo(0, device, record);
            error = tv.TvGetLastError();
            ++calls;
        }
        // `calls` includes the call that ended the listing with TV_ERR_NO_MORE. Any other error
        // makes the count 0, so a listing that broke off is never taken for a settled one.
        const std::int32_t count = error == TV_ERR_NO_MORE ? calls : 0;
        if ((waited >= 5000 && count == 0) || (count != 0 && count == previous && waited >= 2000)) return;
        previous = count;
        waited += 1000;
    }
}
