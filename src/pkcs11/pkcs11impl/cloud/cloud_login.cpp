// Login and logout on remote slots and the server sessions behind them.

#include "cloud/cloud_manager.h"

#include "cloud/jpelt_service_manager.h"
#include "cloud/zvera_service_manager.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <vector>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "libutils/src/digest.h"
#include "libutils/src/hexcodec.h"

namespace quenzelcloud {

namespace {

constexpr std::size_t kSealPasswordMaxBytes = 256;
constexpr std::size_t kAesBlock = 16;

// Session states of a PKCS#11 session by its kind and login.
CK_STATE userState(const CloudSession &record)
{
    return (record.info.flags & CKF_RW_SESSION) ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS;
}

CK_STATE publicState(const CloudSession &record)
{
    return (record.info.flags & CKF_RW_SESSION) ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION;
}

bool sameSecret(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && laConstTimeEqual(a.data(), b.data(), a.size());
}

// Wipes the old value of a secret text before it takes the new one.
void setSecret(std::string &target, const std::string &value)
{
    if (&target == &value) return;
    laSecureWipe(target);
    target = value;
}

std::string localTime(std::int64_t when)
{
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm parts{};
    char text[32] = {};
    if (!localtime_r(&t, &parts) || !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts)) return "?";
    return text;
}

}  // namespace

CK_RV CPkcs11ColudManager::login(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, const CK_UTF8CHAR *pin,
                                 CK_ULONG pinLength)
{
    log.Call("login", Pkcs11Log::Debug, CKR_OK, "hSession=%lu, userType=%lu, ulPinLen=%lu", hSession, userType,
             pinLength);
    const auto record = sessions.find(hSession);
    if (record == sessions.end()) {
        log.Call("login", Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    const CloudSlot *slot = findSlot(record->second.info.slotID);
    if (!slot || !slot->token) {
        log.Call("login", Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session slot not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    if (slot->token->usesSignService()) return signLogin(hSession, userType, pin, pinLength);
    return sealLogin(hSession, userType, pin, pinLength);
}

CK_RV CPkcs11ColudManager::loginUser(const char *name, CK_SESSION_HANDLE hSession, CK_USER_TYPE userType,
                                     CK_ULONG pinLength)
{
    log.Call(name, Pkcs11Log::Debug, CKR_OK, "hSession=%lu, userType=%lu, ulPinLen=%lu", hSession, userType, pinLength);
    if (userType != CKU_USER) {
        log.Call(name, Pkcs11Log::Error, CKR_USER_TYPE_INVALID, "Wrong user type. Required CKU_USER");
        return CKR_USER_TYPE_INVALID;
    }
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::sealLogin(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, const CK_UTF8CHAR *pin,
                                     CK_ULONG pinLength)
{
    static const char *const name = "sealLogin";
    if (const CK_RV rv = loginUser(name, hSession, userType, pinLength); rv != CKR_OK) return rv;
    CloudSession *record = nullptr;
    CloudSlot *slot = nullptr;
    if (const CK_RV rv = objectSession(name, hSession, record, slot); rv != CKR_OK) return rv;
    const CK_SLOT_ID slotId = record->info.slotID;
    const std::string oldId = maskId(slot->sessionId, 2);
    const auto *token = dynamic_cast<const jPeltToken *>(slot->token.get());
    if (!token) {
        log.Call(name, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "(%s)Wrong token type", oldId.c_str());
        return CKR_SESSION_HANDLE_INVALID;
    }

    LaWipedText password;
    std::string newId;
    int result = 0;
    CK_RV rv = CKR_OK;
    LaWipedText pinText;
    if (pin) pinText.assign(reinterpret_cast<const char *>(pin), pinLength);
    if (pinText.empty() || sameSecret(pinText, dummyPin)) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)Login without sign rights", oldId.c_str());
    } else if (!slot->sessionId.empty()) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)using existing session", oldId.c_str());
    } else {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "Session ID was empty. Start trying to open the session.");
        if (sealService && sealService->isValid()) {
            if (!getSealPassword(pin, pinLength, token->password, password)) return CKR_GENERAL_ERROR;
            log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)Open session: devID=%s, passwordLen=%ld", oldId.c_str(),
                     token->devId.c_str(), static_cast<long>(password.size()));
            std::string errorText;
            result =
                sealService->createSignSession(token->devId, password, newId, token->authTokenFolder, errorText);
            if (result != 0) {
                log.Call(name, Pkcs11Log::Error, CKR_OK, "sealServer login error = %s", errorText.c_str());
                lastError = static_cast<CK_ULONG>(result);
                rv = result == 14 ? CKR_PIN_INCORRECT : CKR_GENERAL_ERROR;
            } else {
                slot->sessionId = newId;
                setSecret(slot->sessionPassword, password);
                log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)New session ID: %s", oldId.c_str(),
                         maskId(newId, 2).c_str());
            }
        }
    }

    if (result == 0 && password.empty()) {
        // Every login keeps the password decrypted with the PIN given for the signatures.
        log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)Fill password in session", oldId.c_str());
        if (!getSealPassword(pin, pinLength, token->password, password)) return CKR_GENERAL_ERROR;
        for (char &c : password)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)Password length = %ld", oldId.c_str(),
                 static_cast<long>(password.size()));
    }
    for (auto &[handle, session] : sessions) {
        if (session.info.slotID != slotId) continue;
        if (result != 0) {
            session.pinState = 2;
            session.userType = -1;
            session.info.state = publicState(session);
            continue;
        }
        session.pinState = 1;
        setSecret(session.loginPassword, password);
        session.info.state = userState(session);
        session.userType = 1;
        log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)Session password set to length = %ld", oldId.c_str(),
                 static_cast<long>(password.size()));
    }
    if (rv != CKR_OK) {
        log.Call(name, Pkcs11Log::Error, rv, "old session: %s, new session: %s", oldId.c_str(),
                 maskId(newId, 2).c_str());
        return rv;
    }
    log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)END pinState=%u", maskId(slot->sessionId, 2).c_str(), 1u);
    return CKR_OK;
}

bool CPkcs11ColudManager::getSealPassword(const CK_UTF8CHAR *pin, CK_ULONG pinLength, const std::string &storedHex,
                                          std::string &password)
{
    static const char *const name = "getSealPassword";
    log.Call(name, Pkcs11Log::Debug, CKR_OK, "pinLen=%lu, passwordLen=%lu", pinLength,
             static_cast<unsigned long>(storedHex.size()));
    LaWipedBytes digest(20);
    static const CK_UTF8CHAR none = 0;
    if (hashBuffer(1, pin ? pin : &none, pin ? pinLength : 0, digest.data()) != 20) return false;

    LaWipedBytes sealed(kSealPasswordMaxBytes);
    const std::int32_t n = storedHex.size() > INT32_MAX / 2
                               ? kHexInvalid
                               : hexToBinary(storedHex.data(), static_cast<std::int32_t>(storedHex.size()),
                                             sealed.data(), static_cast<std::int32_t>(sealed.size()));
    if (n <= 0) {
        // The stored password is a secret: only its length is logged.
        log.Call(name, Pkcs11Log::Error, CKR_OK, "Hex to binary conversion error. Hex length = %lu",
                 static_cast<unsigned long>(storedHex.size()));
        return false;
    }
    LaWipedBytes clear(kSealPasswordMaxBytes);
    unsigned int length = 0;
    if (static_cast<std::size_t>(n) % kAesBlock != 0) {
        log.Call(name, Pkcs11Log::Error, CKR_OK, "Password decryption error. Length = %d", n);
        return false;
    }
    try {
        const std::uint8_t iv[kAesBlock] = {};
        LaCbc cbc(LA_BC_AES, LA_SYM_PAD_NONE);
        cbc.setKey(digest.data(), std::min<unsigned int>(sealKeyLength, 20));
        length = cbc.process(1, iv, kAesBlock, sealed.data(), static_cast<unsigned int>(n), clear.data());
    } catch (const std::exception &e) {
        log.Call(name, Pkcs11Log::Error, CKR_OK, "Password decryption error: %s", e.what());
        return false;
    }
    log.Call(name, Pkcs11Log::Debug, CKR_OK, "Password length=%ld", static_cast<long>(length));
    std::string hex;
    binaryToHexString(clear.data(), static_cast<std::int32_t>(length), nullptr, hex);
    setSecret(password, hex);
    laSecureWipe(hex);
    log.Call(name, Pkcs11Log::Debug, CKR_OK, "END passwordLen=%lu", static_cast<unsigned long>(password.size()));
    return true;
}

CK_RV CPkcs11ColudManager::signLogin(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, const CK_UTF8CHAR *pin,
                                     CK_ULONG pinLength)
{
    static const char *const name = "signLogin";
    if (const CK_RV rv = loginUser(name, hSession, userType, pinLength); rv != CKR_OK) return rv;
    CloudSession *record = nullptr;
    CloudSlot *slot = nullptr;
    // A missing session is not logged; a missing slot is, as "signLogin ".
    if (const CK_RV rv = objectSession("signLogin ", hSession, record, slot, false); rv != CKR_OK) return rv;
    const CK_SLOT_ID slotId = record->info.slotID;
    std::string maskedId = maskId(slot->sessionId, 2);
    const bool rightKind = slot->kind == "zVera" ? dynamic_cast<const zVeraToken *>(slot->token.get()) != nullptr
                                                 : dynamic_cast<const kLomaToken *>(slot->token.get()) != nullptr;
    if (!rightKind) {
        log.Call(name, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "(%s)Wrong token type", maskedId.c_str());
        return CKR_SESSION_HANDLE_INVALID;
    }

    LaWipedText pinText;
    if (pin) pinText.assign(reinterpret_cast<const char *>(pin), pinLength);
    CK_RV result = CKR_OK;
    unsigned pinState = 2;
    if (pinText.empty() || sameSecret(pinText, dummyPin)) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)Login without sign rights", maskedId.c_str());
    } else {
        if (!signService || !signService->isValid()) {
            log.Call(name, Pkcs11Log::Error, CKR_GENERAL_ERROR, "unsupported state");
            return CKR_GENERAL_ERROR;
        }
        const bool valid = hasValidSession(*slot, pinText);
        if (!slot->sessionId.empty() && valid && sameSecret(pinText, lastSignPin)) {
            log.Call(name, Pkcs11Log::Info, CKR_OK, "using old Session: %s", maskId(slot->sessionId, 2).c_str());
        } else {
            if (!slot->sessionId.empty()) log.Call(name, Pkcs11Log::Info, CKR_OK, "sessionId isn't empty");
            log.Call(name, Pkcs11Log::Info, CKR_OK, "pwd isn't empty");
            if (!valid) log.Call(name, Pkcs11Log::Info, CKR_OK, "session isn't valid");
            if (!slot->sessionId.empty() && !sameSecret(pinText, lastSignPin)) {
                // Another PIN: the old server session is closed at the service first.
                reloginInProgress = true;
                logout(hSession);
                reloginInProgress = false;
                slot = findSlot(slotId);
                if (!slot) return CKR_SESSION_HANDLE_INVALID;
            }
            SignSessionState state;
            result = openValidSession(*slot, maskedId, pinText, state);
        }
    }
    if (result == CKR_FUNCTION_CANCELED) {
        log.Call(name, Pkcs11Log::Info, result, "User cancelled operation");
        return result;
    }
    if (result == CKR_DEVICE_ERROR) {
        log.Call(name, Pkcs11Log::Error, result, "Connection error");
        return result;
    }
    for (auto &[handle, session] : sessions) {
        if (session.info.slotID != slotId) continue;
        if (result != CKR_OK) {
            session.pinState = 2;
            session.userType = -1;
            session.info.state = publicState(session);
            pinState = 2;
        } else {
            session.pinState = 1;
            setSecret(session.loginPassword, pinText);
            session.info.state = userState(session);
            session.userType = 1;
            pinState = 1;
        }
    }
    log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)END pinState=%u", maskId(slot->sessionId, 2).c_str(), pinState);
    // Only a PIN the service refused is a wrong PIN; any other failure keeps
    // its own result.
    if (pinState != 1) return result != CKR_OK ? result : CKR_PIN_INCORRECT;
    setSecret(lastSignPin, pinText);
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::openValidSession(CloudSlot &slot, std::string &maskedId, const std::string &pinText,
                                            SignSessionState &state)
{
    static const char *const name = "openValidSession";
    log.Call(name, Pkcs11Log::Info, CKR_OK, "Clearing session (%s)", maskId(slot.sessionId, 2).c_str());
    laSecureWipe(slot.sessionId);

    OpenSignSessionResult opened;
    const std::string description;
    const int result = signService->openSignSession(slot.token->devId, pinText, &description, opened);
    if (result != 0) {
        log.Call(name, Pkcs11Log::Error, CKR_OK, "(%s)signServer login error = %s, number: %d", maskedId.c_str(),
                 opened.errorText.c_str(), result);
        if (result == kRemoteSoapError) return CKR_DEVICE_ERROR;
        if (result == kRemoteSignWrongKeyPassword) return CKR_PIN_INCORRECT;
        lastError = static_cast<CK_ULONG>(result);
        // The service was not reached or did not answer (a time-out): no PIN
        // was checked.
        if (result == kRemoteTransportError) return CKR_DEVICE_ERROR;
        return CKR_GENERAL_ERROR;
    }
    log.Call(name, Pkcs11Log::Info, CKR_OK, "openSession returned session internal id: %s",
             maskId(opened.sessionInternalId, 2).c_str());

    // The user accepts the session on the phone: the state is asked at once,
    // then after every poll interval until the wait is over.
    const auto deadline = acceptClock() + std::chrono::seconds(acceptWaitSeconds);
    while (acceptClock() < deadline) {
        if (signService->getSignSession(opened.sessionInternalId, state) != 0) {
            log.Call(name, Pkcs11Log::Error, CKR_FUNCTION_FAILED, "signServer login getSignSessionState failed");
            return CKR_FUNCTION_FAILED;
        }
        if (state.status == kSignSessionOpen) {
            setSecret(slot.sessionPassword, pinText);
            slot.sessionId = state.sessionHsmId;
            maskedId = maskId(slot.sessionId, 2);
            slot.maxInactivity = state.ttlAfterUseSeconds;
            slot.inactivityDeadline = 0;
            slot.validTo = state.validUntil;
            log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)New session ID: %s", maskedId.c_str(), maskedId.c_str());
            log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)maxInactivity: %d, validTo: %lu", maskedId.c_str(),
                     static_cast<int>(slot.maxInactivity), static_cast<unsigned long>(slot.validTo));
            return CKR_OK;
        }
        slot.maxInactivity = 0;
        slot.inactivityDeadline = 0;
        switch (state.status) {
        case kSignSessionAwaitingAcceptance:
            log.Call(name, Pkcs11Log::Info, CKR_OK, "(%s)signServer waiting for acceptance", maskedId.c_str());
            acceptSleeper(std::chrono::seconds(acceptPollSeconds));
            continue;
        case kSignSessionRejected:
            log.Call(name, Pkcs11Log::Error, CKR_FUNCTION_CANCELED, "(%s)signServer login error session rejected",
                     maskedId.c_str());
            return CKR_FUNCTION_CANCELED;
        case kSignSessionTimedOut:
            log.Call(name, Pkcs11Log::Error, CKR_FUNCTION_CANCELED, "(%s)signServer login error session timed out",
                     maskedId.c_str());
            return CKR_FUNCTION_CANCELED;
        case kSignSessionClosedByUser:
            log.Call(name, Pkcs11Log::Error, CKR_FUNCTION_FAILED, "(%s)signServer login error session closed by user",
                     maskedId.c_str());
            return CKR_FUNCTION_FAILED;
        case kSignSessionExpired:
            log.Call(name, Pkcs11Log::Error, CKR_FUNCTION_FAILED, "(%s)signServer login error session expired",
                     maskedId.c_str());
            return CKR_FUNCTION_FAILED;
        case kSignSessionWrongPin:
            log.Call("openValidSessionn", Pkcs11Log::Error, CKR_PIN_INCORRECT, "(%s)signServer login error wrong pin",
                     maskedId.c_str());
            return CKR_PIN_INCORRECT;
        default:
            log.Call(name, Pkcs11Log::Error, CKR_FUNCTION_FAILED, "(%s)signServer login error", maskedId.c_str());
            return CKR_FUNCTION_FAILED;
        }
    }
    log.Call(name, Pkcs11Log::Error, CKR_FUNCTION_CANCELED, "(%s)signServer login error pkcs11 timed out (2 min) ",
             maskedId.c_str());
    return CKR_FUNCTION_CANCELED;
}

bool CPkcs11ColudManager::hasValidSession(CloudSlot &slot, const std::string &pinText)
{
    static const char *const name = "hasValidSession";
    log.Call(name, Pkcs11Log::Debug, CKR_OK, "Start");
    const std::string masked = maskId(slot.sessionId, 2);
    if (slot.sessionId.empty()) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "sessionID is empty. Return false");
        return false;
    }
    if (!sameSecret(slot.sessionPassword, pinText)) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "password is diffrent. Return false");
        return false;
    }
    if (slot.maxInactivity == 0) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "session %s has 0 validity time. Return false", masked.c_str());
        return false;
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (static_cast<std::int64_t>(slot.validTo) < now) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "session %s is expired. ValidTo: %s, Now: %s. Return false",
                 masked.c_str(), localTime(static_cast<std::int64_t>(slot.validTo)).c_str(), localTime(now).c_str());
        return false;
    }
    SignSessionState state;
    if (!signService || signService->getSignSession(slot.sessionId, state) != 0) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "signServer login getSignSessionState failed. Return false");
        return false;
    }
    if (state.status != kSignSessionOpen) {
        log.Call(name, Pkcs11Log::Info, CKR_OK, "session exists but is in state: %d. Return false",
                 static_cast<int>(state.status));
        return false;
    }
    slot.sessionId = state.sessionHsmId;
    log.Call(name, Pkcs11Log::Info, CKR_OK, "reusing session %s. Return true", maskId(slot.sessionId, 2).c_str());
    return true;
}

CK_RV CPkcs11ColudManager::logout(CK_SESSION_HANDLE hSession)
{
    static const char *const name = "logout";
    log.Call(name, Pkcs11Log::Debug, CKR_OK, "hSession=%lu", hSession);
    const auto record = sessions.find(hSession);
    if (record == sessions.end()) {
        log.Call(name, Pkcs11Log::Error, CKR_SESSION_HANDLE_INVALID, "Session not found");
        return CKR_SESSION_HANDLE_INVALID;
    }
    const CK_SLOT_ID slotId = record->second.info.slotID;
    if (!closeSlotServerSession(slotId))
        log.Call("removeSession", Pkcs11Log::Warning, CKR_OK, "Unable to close sign server sessions");
    const CloudSlot *slot = findSlot(slotId);
    if (slot && slot->token && slot->token->usesSignService() && !reloginInProgress) {
        // Sign-session logins outlive C_Logout.
        log.Call(name, Pkcs11Log::Debug, CKR_OK, "END");
        return CKR_OK;
    }
    for (auto &[handle, session] : sessions) {
        if (session.info.slotID != slotId) continue;
        session.userType = -1;
        session.info.state = publicState(session);
    }
    log.Call(name, Pkcs11Log::Debug, CKR_OK, "END");
    return CKR_OK;
}

bool CPkcs11ColudManager::closeSlotServerSession(CK_SLOT_ID slotId)
{
    static const char *const name = "closeSlotServerSession";
    CloudSlot *slot = findSlot(slotId);
    if (!slot) return false;
    log.Call(name, Pkcs11Log::Debug, CKR_OK, "close only seal session");
    const bool signToken = slot->token && slot->token->usesSignService();
    if (signToken && !reloginInProgress) return true;
    log.Call(name, Pkcs11Log::Debug, CKR_OK, " slot[%ld] ", static_cast<long>(slotId));
    slot->inactivityDeadline = 0;
    slot->maxInactivity = 0;
    if (slot->sessionId.empty()) return true;
    std::string errorText;
    if (signToken) {
        if (signService && signService->closeSignSession(slot->sessionId, errorText) != 0) {
            log.Call(name, Pkcs11Log::Error, CKR_OK, "signServer closeSession error = %s. Clear the session ID",
                     errorText.c_str());
            laSecureWipe(slot->sessionId);
            return false;
        }
    } else if (sealService && sealService->closeSignSession(slot->sessionId, errorText) != 0) {
        log.Call(name, Pkcs11Log::Error, CKR_OK, "sealServer closeSession error = %s. Clear the seal session ID",
                 errorText.c_str());
        laSecureWipe(slot->sessionId);
        return false;
    }
    laSecureWipe(slot->sessionId);
    return true;
}

}  // namespace quenzelcloud
