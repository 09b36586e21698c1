// The key manager's PKCS#11 session on the signing or decryption token: its
// opening and reuse, login and logout, and the private-key operations of
// the token's keys.

#include <cstring>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "libutils/src/digest.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "libx509/dsapukey.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/api/orvpin.h"
#include "src/engine/cfgmgr.h"
#include "src/core/enginebuild.h"
#include "src/engine/keymanager.h"
#include "src/engine/keymgr_tokens.h"
#include "src/engine/orvctx.h"
#include "src/keydevices/pkcs11device_guard.h"
#include "version/fileversion.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_session.cpp";
}  // namespace

namespace {

// Results of this concern beyond the named ones.
constexpr int kWrongPin = 13;
constexpr int kCardBlocked = 27;
constexpr int kNotLoggedIn = 31;
// 48 and 49 report a PIN missing for login to the signing or decryption token; 51 and 53 concern
// the separate PIN of a single key operation.
constexpr int kSignPinMissing = 48;
constexpr int kDecryptPinMissing = 49;
constexpr int kOperationPinMissing = 51;
constexpr int kOperationPinWrong = 53;
constexpr int kCancelled = 60;
constexpr int kTokenRemoved = 73;
constexpr int kZVeraCancelled = 75;
constexpr int kKeySizeRefused = 77;
constexpr int kPinExpired = 78;
constexpr int kConnectionFailed = 80;
constexpr int kKLomaCancelled = 100;

// Option 3: timestamp requests are signed.
constexpr std::int32_t kOptionSignTimestampRequests = 3;

// Room for the raw r || s of every curve a token offers.
constexpr std::size_t kEcdsaRawMax = 2 * 66 + 2;

bool cancelled(CK_RV rv) { return rv == CKR_CANCEL || rv == CKR_FUNCTION_CANCELED; }
// A locked or expired PIN is left out on purpose of this group, since the callers test
// CKR_PIN_LOCKED, and after signing also CKR_PIN_EXPIRED, for results of their own.
bool pinRefused(CK_RV rv) { return rv == CKR_PIN_INCORRECT || rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE; }

// A getPIN answer other than 0 and 41 is an internal error.
void checkPinAnswer(int answer) { VIDID_UNIT_ASSERT(answer == 0 || answer == kPinNotCached); }

}  // namespace

// Looks for the text anywhere in the library path, with case respected, so a folder of that name
// matches as well.
bool KeyManager::isIDPrimeModule() const { return device.libPath.find("IDPrimePKCS11") != std::string::npos; }

// Decides both whether an open session is reused and whether signWithTokenKey may cache a key
// handle. The IDPrime module is excluded whatever the setting says.
bool KeyManager::keepsSession() const { return context_->cfgManager.keepSessionOpen() && !isIDPrimeModule(); }

// Finds the slot of the token with the given identity and leaves a session open on it, without
// logging in. A negative slotIndex means the slot is unknown and is searched for. The token is
// checked even when a kept session will be reused, so a removed token is noticed before the
// session is used.
int KeyManager::openPKCS11TokenSession(const char *identity, std::int32_t slotIndex, bool readWrite) {
    // A read-write session serves both kinds of request, a read-only one only read-only requests.
    // A read-only session met by a read-write request is not closed here;
    // storeConfigurationOnTokens closes it beforehand.
    const auto reusable = [&] { return device.isSession != -1 && (!readWrite || !device.readOnly); };
    if (reusable()) {
        if (!keepsSession()) {
            device.closeSession();
        } else {
            p11dLog(kLogInfo, "KeyManager::openPKCS11TokenSession. Trying to reuse existing session " +
                                  std::to_string(device.isSession));
        }
    }
    if (device.slotNum == 0) return EKM_CRD_NOTF;
    CK_TOKEN_INFO info{};
    if (slotIndex < 0) {
        for (std::int32_t slot = 0; slot < device.slotNum && slotIndex < 0; ++slot) {
            if (device.getTokenInfo(slot, &info) != E_P11D_OK) {
                // A slot with an unrecognised token is passed over. Another error ends the search,
                // even if a later slot holds the wanted token.
                if (device.lastRv == CKR_TOKEN_NOT_RECOGNIZED) continue;
                return EKM_CRD_COM;
            }
            if (tokenIdentityMatches(identity, kTokenIdentityLength, info)) slotIndex = slot;
        }
        if (slotIndex < 0) return EKM_CRD_NOTF;
    } else {
        if (device.getTokenInfo(slotIndex, &info) != E_P11D_OK)
            return device.lastRv == CKR_TOKEN_NOT_RECOGNIZED ? EKM_CRD_NOTF : EKM_CRD_COM;
        // The slot number alone proves nothing, since a different token may have been inserted
        // there since it was stored.
        if (!tokenIdentityMatches(identity, kTokenIdentityLength, info)) return EKM_CRD_NOTF;
    }
    // A session kept open goes on serving the token it was found for.
    if (reusable()) return EKM_OK;
    // The second argument asks for a read-only session. A read-write request does not fall back to
    // one, because its caller is about to write.
    if (device.openSession(slotIndex, !readWrite) == E_P11D_OK) return EKM_OK;
    if (!readWrite && device.openSession(slotIndex, true) == E_P11D_OK) return EKM_OK;
    return EKM_CRD_COM;
}

// Logs in to the open session. With an external PIN the device gets a null PIN and a flag instead
// of the characters. An existing login is reused for an external or empty PIN, while a given PIN
// is sent again.
int KeyManager::loginPKCS11Token(const std::string &pin, bool external) {
    if (device.loggedIn) {
        if (external || pin.empty()) {
            p11dLog(kLogInfo, "KeyManager::loginPKCS11Token. user is already logged. Reusing session");
            return EKM_OK;
        }
        p11dLog(kLogInfo, "KeyManager::loginPKCS11Token. user is already logged, but pin is provided. Logging in again");
    }
    const std::int32_t answer =
        external ? device.login(nullptr, 0, false, true)
                 : device.login(reinterpret_cast<const std::uint8_t *>(pin.data()), pin.size(), false, false);
    // Stands for whatever the switch does not name, including PKCS#11 errors outside the listed
    // groups.
    int result = EKM_CRD_COM;
    // Taken before the session is closed, since closing can replace lastRv and the log line still
    // needs the login's own code.
    const CK_RV rv = device.lastRv;
    switch (answer) {
        case E_P11D_OK: result = EKM_OK; break;
        case E_P11D_PKCS:
            // One cancellation has three results: 75 for a ZVera signing token, 100 for a KLoma
            // one and 60 otherwise. ZVera is tested first.
            if (cancelled(rv))
                result = signTokenIsZVera ? kZVeraCancelled : signTokenIsKLoma ? kKLomaCancelled : kCancelled;
            else if (rv == CKR_DEVICE_ERROR)
                // The module build reports a remote token's failed connection as a wrong PIN.
                result = (signTokenIsZVera || signTokenIsKLoma) && !isModuleBuild() ? kConnectionFailed : kWrongPin;
            else if (pinRefused(rv))
                result = kWrongPin;
            else if (rv == CKR_PIN_LOCKED)
                result = kCardBlocked;
            break;
        case E_P11D_NO_MEMORY: result = EKM_MEM; break;
        default: break;
    }
    // A failed login leaves no session behind, so the next attempt starts with a new one.
    if (result != EKM_OK && answer != E_P11D_NO_SESSION) device.closeSession();
    if (result == EKM_OK) {
        p11dLog(kLogInfo, "KeyManager::loginPKCS11Token. END return 0");
    } else {
        p11dLog(kLogError, "KeyManager::loginPKCS11Token. END return " + std::to_string(result) +
                               " pkcs11Dev.login return " + std::to_string(answer) + " error " + std::to_string(rv));
    }
    return result;
}

// Logs out, then drops the PINs, the session and the cached key handle whatever the device
// answered. Only after that is the saved answer turned into a result, so a failed logout leaves no
// login data for reuse either.
int KeyManager::logoutPKCS11Token() {
    p11dLog(kLogInfo, "KeyManager::logoutPKCS11Token. BEGIN");
    // The result is not needed: if no session could be opened, logout answers E_P11D_NO_SESSION,
    // which is handled below.
    openPKCS11TokenSession(tokenIdentities[TOKEN_SIGNING], slotIndices[TOKEN_SIGNING], false);
    const std::int32_t answer = device.logout();
    // Must be read before the session is closed, because the tests below judge the logout and not
    // the closing.
    const CK_RV rv = device.lastRv;
    forgetPinsAndCloseSession();
    cachedKeyHandle = CK_INVALID_HANDLE;
    if (answer == E_P11D_OK) {
        p11dLog(kLogInfo, "KeyManager::logoutPKCS11Token. END return 0");
        return EKM_OK;
    }
    if (answer == E_P11D_NO_SESSION) return EKM_CRD_COM;
    device.closeSession();
    if (answer == E_P11D_PKCS && cancelled(rv))
        return signTokenIsZVera ? kZVeraCancelled : signTokenIsKLoma ? kKLomaCancelled : kCancelled;
    if (answer == E_P11D_PKCS && rv == CKR_PIN_LOCKED) return kCardBlocked;
    p11dLog(kLogError, "KeyManager::logoutPKCS11Token. END return 25 pkcs11Dev.logout return" + std::to_string(answer) +
                           " error " + std::to_string(rv));
    return EKM_CRD_COM;
}

// Makes sure the PIN for the requested mode is known and opens a read-only session on the matching
// token, but does not log in. Device types other than KDEV_PKCS11 need no session and succeed at
// once. A kept session that is already open returns before the PIN is looked at.
int KeyManager::openSession(std::uint32_t mode) {
    if (context_->cfgManager.keepSessionOpen() && device.isSession != -1 && !isIDPrimeModule()) return EKM_OK;
    const std::int32_t type = deviceType();
    VIDID_UNIT_ASSERT(type >= 1 && type <= 8);
    if (type != KDEV_PKCS11) return EKM_OK;
    // Adding a timestamp counts as signing only when option 3 is on, as the request is then signed
    // too; otherwise no signing PIN is needed for it.
    const bool signs = (mode & (MSG_SIGN | MSG_IS_TIME_STAMP | MSG_SIGN_SIG_ONLY | MSG_SIGN_RAW)) ||
                       ((mode & MSG_ADD_TIME_STAMP) && context_->cfgManager.getIntOption(kOptionSignTimestampRequests));
    if (sgnPIN.empty() && signs) {
        if (!(flags & FLAG_SIGN_KEY)) return EKM_KEY_NOT_FOUND;
        const int answer = context_->getPIN(ORV_PIN_SIGN, sgnPIN, &externalSgnPin, false);
        checkPinAnswer(answer);
        if (answer == kPinNotCached) return kSignPinMissing;
    }
    // The signing token is the default. A mode that contains MSG_DECRYPT switches to the
    // decryption token, also when it asks for a signature as well.
    int token = TOKEN_SIGNING;
    if (!encPIN.empty()) {
        if (mode & MSG_DECRYPT) token = TOKEN_DECRYPTION;
    } else if (mode & MSG_DECRYPT) {
        if (!(flags & FLAG_DECRYPT_KEY)) return EKM_KEY_NOT_FOUND;
        const int answer = context_->getPIN(ORV_PIN_DECRYPT, encPIN, &externalEncPin, false);
        checkPinAnswer(answer);
        if (answer == kPinNotCached) return kDecryptPinMissing;
        token = TOKEN_DECRYPTION;
    }
    return openPKCS11TokenSession(tokenIdentities[token], slotIndices[token], false);
}

// Kind 1 takes the signing token and kind 2 the decryption token. Unlike openSession, it asks
// getPIN each time, which may renew the cached PIN and its external flag. Another kind goes on
// with an empty identity, an unknown slot and an empty PIN.
int KeyManager::openSessionAndLogin(int kind) {
    static const char kNoToken[kTokenIdentityLength] = {};
    const char *identity = kNoToken;
    std::int32_t slot = -1;
    std::string pin;
    bool external = false;
    if (kind == 1 || kind == 2) {
        const bool signing = kind == 1;
        std::string &cached = signing ? sgnPIN : encPIN;
        bool &outside = signing ? externalSgnPin : externalEncPin;
        const int answer = context_->getPIN(signing ? ORV_PIN_SIGN : ORV_PIN_DECRYPT, cached, &outside, true);
        if (answer == kPinNotCached) return signing ? kSignPinMissing : kDecryptPinMissing;
        VIDID_UNIT_ASSERT(answer == 0);
        const int token = signing ? TOKEN_SIGNING : TOKEN_DECRYPTION;
        identity = tokenIdentities[token];
        slot = slotIndices[token];
        pin = cached;
        external = outside;
    }
    if (const int opened = openPKCS11TokenSession(identity, slot, false); opened != EKM_OK) return opened;
    const int result = loginPKCS11Token(pin, external);
    // Wipes the local copy; the cached sgnPIN or encPIN stays for later calls.
    laSecureWipe(pin);
    return result;
}

bool KeyManager::usesExternalPin() {
    const std::int32_t type = deviceType();
    VIDID_UNIT_ASSERT(type >= 1 && type <= 8);
    if (type == KDEV_TIRVA || type == 3) return true;
    if (type != KDEV_PKCS11) return false;
    // The pointers are compared first, which spares the comparison by value when both members
    // share one object.
    const bool sameCertificate = sgnCert && encCert && (sgnCert == encCert || *sgnCert == *encCert);
    // With two different certificates the signing side decides, and the decryption flag counts
    // only when there is no signing certificate.
    if (sgnCert && !sameCertificate) return externalSgnPin;
    if (encCert && !sameCertificate) return externalEncPin;
    if (sameCertificate) {
        // One certificate for both uses means one PIN, so the two flags have to agree.
        VIDID_UNIT_ASSERT(externalSgnPin == externalEncPin);
        return externalSgnPin;
    }
    return false;
}

// Closes the session once the profile is set up, unless the setting keeps it or the PIN comes from
// outside the program. Closing a token's last session also ends its login, so the user would have
// to give an external PIN again.
void KeyManager::closeSessionAfterProfile() {
    if (context_->cfgManager.keepSessionOpen()) return;
    const std::int32_t type = deviceType();
    if (type == KDEV_TIRVA || type == 3) return;
    if (type == KDEV_PKCS11 && usesExternalPin()) return;
    device.closeSession();
}

// Turns the device's answer to a signature into a manager result. PKCS#11 errors and unknown
// answers also close the session, so the caller must open it and log in again before the next
// signature. The ecdsa and rsaDigest flags admit results that apply to that one kind of signature.
int KeyManager::mapSigningAnswer(std::int32_t answer, bool contextPinUsed, bool ecdsa, bool rsaDigest) {
    switch (answer) {
        case E_P11D_OK: return EKM_OK;
        case E_P11D_NO_MEMORY: return EKM_MEM;
        case E_P11D_NO_SESSION: return EKM_CRD_COM;
        case E_P11D_PKCS: break;
        default: device.closeSession(); return EKM_CRD_COM;
    }
    // Saved ahead of closeSession, which can overwrite it.
    const CK_RV rv = device.lastRv;
    device.closeSession();
    if (pinRefused(rv)) return kOperationPinWrong;
    if (rv == CKR_PIN_EXPIRED) return kPinExpired;
    if (rv == CKR_PIN_LOCKED) return kCardBlocked;
    // Key size and missing token get their own results only when no operation PIN was sent; with
    // one, both end as EKM_CRD_COM.
    if (ecdsa && rv == CKR_KEY_SIZE_RANGE && !contextPinUsed) return kKeySizeRefused;
    if (rsaDigest && rv == CKR_TOKEN_NOT_PRESENT && !contextPinUsed) return kTokenRemoved;
    return EKM_CRD_COM;
}

// The common frame of the four signing methods: checks the login, finds the key, fetches the
// operation PIN if the key needs one and calls sign with them. contextPinUsed is set before that
// call, so the callers' lambdas, which hold the same variable by reference, can pass it to
// mapSigningAnswer. It does not log in itself and returns 31 without a login.
template <typename Sign>
int KeyManager::signWithTokenKey(const char *method, std::uint8_t *out, std::uint32_t *outLength,
                                 bool *contextPinUsed, Sign sign) {
    *contextPinUsed = false;
    if (!device.loggedIn) return kNotLoggedIn;
    CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
    const bool cache = keepsSession();
    // A session closed since (by an error, a logout, a reload, or an API
    // call that ends sessions whatever the setting) took the handle with it.
    if (cache && cachedKeyHandle != CK_INVALID_HANDLE && cachedKeySession == device.sessionSerial) {
        key = cachedKeyHandle;
    } else {
        const std::vector<std::uint8_t> &ids = getKeyIds(false);
        if (const int found = getPKCS11PrvKeyHandle(key, sgnCert.get(), ids.data(), ids.size()); found != EKM_OK)
            return found;
        // The handle is stored with the session's serial number, because a PKCS#11 object handle
        // is tied to the session it was found in.
        if (cache) {
            cachedKeyHandle = key;
            cachedKeySession = device.sessionSerial;
        }
    }
    // Comes after the key search, so a missing key is reported ahead of a bad buffer.
    if (out == nullptr || outLength == nullptr || *outLength == 0) return EKM_BAD_PARAM;
    std::string pin;
    bool external = false;
    // Such a key wants its own PIN for each signature, on top of the login. It is fetched as late
    // as possible and wiped right after the call.
    if (perOperationPin) {
        const int answer = context_->getPIN(ORV_PIN_SIGN_KEY, pin, &external, true);
        if (answer == kPinNotCached) return kOperationPinMissing;
        VIDID_UNIT_ASSERT(answer == 0);
        *contextPinUsed = true;
    }
    const int result = sign(key, *contextPinUsed ? reinterpret_cast<const std::uint8_t *>(pin.data()) : nullptr,
                            static_cast<CK_ULONG>(pin.size()));
    laSecureWipe(pin);
    if (result != EKM_OK) {
        // After a failure the handle is no longer relied on, and the next call searches for the
        // key again.
        cachedKeyHandle = CK_INVALID_HANDLE;
        p11dLog(kLogError, std::string("KeyManager::") + method + ". END return " + std::to_string(result));
    }
    return result;
}

// The token returns r and s as two raw halves of equal length, and the result is the DER form of
// the pair. For a 256-bit curve 64 raw bytes are split into 32 and 32, which gives at most 72
// bytes of DER.
int KeyManager::signDigestEcdsaPKCS11(const std::uint8_t *digest, std::int32_t hashAlgo, std::uint8_t *out,
                                      std::uint32_t *outLength) {
    const int digestLength = hashAlgoDigestLength(hashAlgo);
    bool contextPin = false;
    return signWithTokenKey(
        "signDigestEcdsaPKCS11", out, outLength, &contextPin,
        [&](CK_OBJECT_HANDLE key, const std::uint8_t *pin, CK_ULONG pinLength) {
            if (digestLength == 0 || digest == nullptr) return EKM_BAD_PARAM;
            std::uint8_t raw[kEcdsaRawMax];
            CK_ULONG rawLength = sizeof raw;
            const std::int32_t answer = device.signECDSA(key, digest, static_cast<CK_ULONG>(digestLength), raw,
                                                         rawLength, pin, pinLength);
            if (answer != E_P11D_OK) return mapSigningAnswer(answer, contextPin, true, false);
            std::memset(out, 0, *outLength);
            DSASignature value;
            const int half = static_cast<int>(rawLength / 2);
            std::vector<std::uint8_t> der;
            // An odd length cannot be split into two halves. Like a value that cannot be encoded,
            // it counts as a communication error and closes the session.
            if (rawLength % 2 != 0 || !value.r.setUnsigned(raw, half) || !value.s.setUnsigned(raw + half, half) ||
                value.encode(der) <= 0) {
                device.closeSession();
                return EKM_CRD_COM;
            }
            // The DER length is known only after the token has signed, so a short buffer is
            // refused this late, with outLength left as it was.
            if (der.size() > *outLength) return EKM_BAD_PARAM;
            std::memcpy(out, der.data(), der.size());
            *outLength = static_cast<std::uint32_t>(der.size());
            return EKM_OK;
        });
}

// Wraps the digest in a DigestInfo and has the token sign that with its RSA key. A SHA-1 digest of
// 20 bytes becomes 35 bytes and a SHA-512 digest of 64 becomes 83, so the 128-byte buffer has room
// to spare.
int KeyManager::signDigestRsaPKCS11(const std::uint8_t *digest, std::int32_t hashAlgo, std::uint8_t *out,
                                    std::uint32_t *outLength) {
    bool contextPin = false;
    return signWithTokenKey(
        "signDigestRsaPKCS11", out, outLength, &contextPin,
        [&](CK_OBJECT_HANDLE key, const std::uint8_t *pin, CK_ULONG pinLength) {
            const int digestLength = hashAlgoDigestLength(hashAlgo);
            std::uint8_t info[128];
            const int infoLength = digest != nullptr && digestLength > 0
                                       ? encodeDigestInfo(hashAlgo, digest, digestLength, info, sizeof info)
                                       : 0;
            // Covers a null digest, an unknown algorithm and a failed encoding alike, before the
            // token is asked for a signature.
            if (infoLength <= 0) return EKM_BAD_PARAM;
            CK_ULONG length = *outLength;
            const std::int32_t answer =
                device.signRSA(key, info, static_cast<CK_ULONG>(infoLength), out, length, pin, pinLength);
            if (answer != E_P11D_OK) return mapSigningAnswer(answer, contextPin, false, true);
            *outLength = static_cast<std::uint32_t>(length);
            return EKM_OK;
        });
}

// Signs the caller's bytes as they are, without building a DigestInfo, so the caller must supply
// one if the signature needs it. A token missing during the call gives EKM_CRD_COM here and not
// 73.
int KeyManager::rawSignRsaPKCS11(const std::uint8_t *data, std::uint32_t dataLength, std::uint8_t *out,
                                 std::uint32_t *outLength) {
    bool contextPin = false;
    return signWithTokenKey("rawSignRsaPKCS11", out, outLength, &contextPin,
                            [&](CK_OBJECT_HANDLE key, const std::uint8_t *pin, CK_ULONG pinLength) {
                                CK_ULONG length = *outLength;
                                const std::int32_t answer =
                                    device.signRSA(key, data, dataLength, out, length, pin, pinLength);
                                if (answer != E_P11D_OK) return mapSigningAnswer(answer, contextPin, false, false);
                                *outLength = static_cast<std::uint32_t>(length);
                                return EKM_OK;
                            });
}

// Does the same as rawSignRsaPKCS11, except that the caller chooses the PKCS#11 mechanism.
int KeyManager::rawSignWithMechanismPKCS11(const std::uint8_t *data, std::uint32_t dataLength, std::uint8_t *out,
                                           std::uint32_t *outLength, CK_MECHANISM_TYPE mechanism) {
    bool contextPin = false;
    return signWithTokenKey("rawSignWithMechanismPKCS11", out, outLength, &contextPin,
                            [&](CK_OBJECT_HANDLE key, const std::uint8_t *pin, CK_ULONG pinLength) {
                                CK_ULONG length = *outLength;
                                const std::int32_t answer = device.signRSAWithMechanism(
                                    key, data, dataLength, out, length, mechanism, pin, pinLength);
                                if (answer != E_P11D_OK) return mapSigningAnswer(answer, contextPin, false, false);
                                *outLength = static_cast<std::uint32_t>(length);
                                return EKM_OK;
                            });
}

// Needs a logged-in session and searches for the key on each call, with neither the handle cache
// nor an operation PIN. outLength holds the room on entry and is changed only on success. Errors
// leave the session open.
int KeyManager::decryptPKCS11(const std::uint8_t *in, std::uint32_t inLength, std::uint8_t *out,
                              std::uint32_t *outLength) {
    if (in == nullptr || out == nullptr || outLength == nullptr) return EKM_BAD_PARAM;
    if (!device.loggedIn) return kNotLoggedIn;
    CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
    const std::vector<std::uint8_t> &ids = getKeyIds(true);
    if (const int found = getPKCS11PrvKeyHandle(key, encCert.get(), ids.data(), ids.size()); found != EKM_OK)
        return found;
    CK_ULONG length = *outLength;
    const std::int32_t answer = device.decryptRSA(key, in, inLength, out, length);
    if (answer == E_P11D_OK) {
        *outLength = static_cast<std::uint32_t>(length);
        return EKM_OK;
    }
    // Only these two codes blame the encrypted data and give EKM_CRYPTO; other failures are put
    // down to the token or the connection.
    if (answer == E_P11D_PKCS &&
        (device.lastRv == CKR_ENCRYPTED_DATA_INVALID || device.lastRv == CKR_ENCRYPTED_DATA_LEN_RANGE))
        return EKM_CRYPTO;
    return EKM_CRD_COM;
}

// Needs a PKCS#11 profile whose library description starts with the expected text and whose file
// version is not below the limit. An unreadable version counts as no support.
bool KeyManager::moduleSupportsZVeraTokens() {
    if (deviceType() != KDEV_PKCS11) return false;
    int cryptokiMajor = 0, cryptokiMinor = 0, libraryMajor = 0, libraryMinor = 0;
    std::string manufacturer, description;
    device.getLibraryInfo(cryptokiMajor, cryptokiMinor, manufacturer, description, libraryMajor, libraryMinor);
    if (description.rfind("KALVEX PKCS#11", 0) != 0) return false;
    // The file of the library in force, whose module answered above.
    orvalis::platform::FixedFileInfo info;
    if (!orvalis::platform::readFileVersionInfo(context_->cfgManager.pkcs11Library(), info)) return false;
    // Each 32-bit half holds two 16-bit numbers, the higher one first: 0x00040003 and 0x0003007F
    // give 4.3.3.127.
    const std::string version = std::to_string(info.fileVersionMS >> 16) + "." +
                                std::to_string(info.fileVersionMS & 0xffff) + "." +
                                std::to_string(info.fileVersionLS >> 16) + "." +
                                std::to_string(info.fileVersionLS & 0xffff);
    // Compared as text, so that 4.10.0.0 sorts below 4.3.3.127.
    return version.compare("4.3.3.127") >= 0;
}
