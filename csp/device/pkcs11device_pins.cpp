// The device's PIN cache: a PIN stored after a login is handed out again
// while the session it was stored with lives (or, without one, while the
// token information is the same). PINs are never traced, only addresses.

#include <cstring>

#include "csp/device/csptrace.h"
#include "csp/device/pkcs11device.h"

namespace csp {
namespace {

constexpr const char *kCacheFunction = "PKCS11Device::cachePin";
constexpr const char *kGetFunction = "PKCS11Device::getCachedPin";

bool sameToken(const CK_TOKEN_INFO &a, const CK_TOKEN_INFO &b) {
    return std::memcmp(a.label, b.label, sizeof a.label) == 0 &&
           std::memcmp(a.manufacturerID, b.manufacturerID, sizeof a.manufacturerID) == 0 &&
           std::memcmp(a.model, b.model, sizeof a.model) == 0 &&
           std::memcmp(a.serialNumber, b.serialNumber, sizeof a.serialNumber) == 0;
}

}  // namespace

bool PKCS11Device::cachePin(int i, const char *pin, const CK_TOKEN_INFO *tokenInfo) {
    logMessage(kLogDebug | kLogStart, kCacheFunction, "Caching PIN for slot %d, pin: %p, newTokenInfo: %p", i,
               static_cast<const void *>(pin), static_cast<const void *>(tokenInfo));
    if (pin == nullptr) {
        pinCache.clear(i);
        logMessage(kLogDebug | kLogEnd, kCacheFunction, "Forgetting pin for slot %d", i);
        return true;
    }
    CK_TOKEN_INFO info{};
    if (tokenInfo == nullptr) {
        const int r = i < 0 ? kP11BadIndex : getTokenInfo(static_cast<std::uint32_t>(i), &info, false);
        if (r != kP11Ok) {
            logMessage(kLogDebug | kLogEnd, kCacheFunction, "getTokenInfo(%d) failed: %s", i, getErrorText(r));
            return false;
        }
    } else {
        info = *tokenInfo;
    }
    if (i < 0 || static_cast<std::uint32_t>(i) >= slotCount) {
        logMessage(kLogDebug | kLogEnd, kCacheFunction, "Failed to save pin for slot %d", i);
        return false;
    }
    const auto slot = static_cast<std::uint32_t>(i);
    if (sessionOpen[slot] && sessions[slot] != 0) {
        if (ensureSession(slot, true) == 0) {
            logMessage(kLogDebug | kLogEnd, kCacheFunction,
                       "Previous session for PIN caching for slot %d could not be reopened, error: %s", i,
                       getErrorText(kP11Failed));
            return false;
        }
    } else {
        sessions[slot] = 0;
        CK_SESSION_HANDLE session = 0;
        const int r = openExtraSession(slot, session, false);
        if (r != kP11Ok) {
            logMessage(kLogDebug | kLogEnd, kCacheFunction, "Error opening session for PIN caching for slot %d, error: %s",
                       i, getErrorText(r));
            return false;
        }
        sessions[slot] = session;
    }
    logMessage(kLogDebug, kCacheFunction, "Session #%lu opened for PIN caching for slot %d",
               static_cast<unsigned long>(sessions[slot]), i);
    if (!pinCache.store(i, pin, sessions[slot], &info)) {
        logMessage(kLogDebug | kLogEnd, kCacheFunction, "Failed to save pin for slot %d", i);
        return false;
    }
    char label[sizeof info.label + 1], serial[sizeof info.serialNumber + 1];
    copyTrimmedField(info.label, sizeof info.label, label);
    copyTrimmedField(info.serialNumber, sizeof info.serialNumber, serial);
    logMessage(kLogDebug | kLogEnd, kCacheFunction, "PIN cached for slot %d, session: #%ld, token: %s [%s]", i,
               static_cast<long>(sessions[slot]), label, serial);
    return true;
}

const char *PKCS11Device::getCachedPin(int i, bool validate, std::uint8_t *flag,
                                       const CK_TOKEN_INFO *currentTokenInfo) {
    if (i < 0 || i >= pinCache.size()) {
        logMessage(kLogDebug, kGetFunction, "Slot number %d is not valid", i);
        return nullptr;
    }
    if (flag != nullptr) *flag = 0;
    if (!pinCache.inUse(i)) {
        logMessage(kLogDebug, kGetFunction, "Pin is not cached for slot %d", i);
        return nullptr;
    }
    const char *pin = pinCache.pin(i);
    if (!validate) {
        logMessage(kLogDebug, kGetFunction, "Cached pin is still valid - returning it");
        return pin;
    }
    if (const CK_SESSION_HANDLE session = pinCache.session(i); session != 0) {
        CK_STATE state = 0;
        if (!getSessionState(session, state)) {
            logMessage(kLogDebug, kGetFunction, "Session #%ld is no longer opened - pin cache is not valid",
                       static_cast<long>(session));
            return nullptr;
        }
        if (flag != nullptr) *flag = state == CKS_RW_USER_FUNCTIONS ? 0 : 1;
        logMessage(kLogDebug, kGetFunction, "Session #%ld is still valid - returning cached pin",
                   static_cast<long>(session));
        return pin;
    }
    const CK_TOKEN_INFO *stored = pinCache.tokenInfo(i);
    if (stored != nullptr && currentTokenInfo != nullptr) {
        if (sameToken(*stored, *currentTokenInfo)) {
            logMessage(kLogDebug, kGetFunction, "Cached pin is still valid - returning it");
            return pin;
        }
        logMessage(kLogDebug, kGetFunction,
                   "Cached pin is not longer valid - token info is different from that at time pin was remembered");
        return nullptr;
    }
    logMessage(kLogWarn, kGetFunction, "No session handle existed and no token info, so assuming the same card");
    logMessage(kLogDebug, kGetFunction, "Cached pin is still valid - returning it");
    return pin;
}

bool PKCS11Device::hasValidCachedPin(int i, std::uint8_t *flag, const CK_TOKEN_INFO *currentTokenInfo) {
    return getCachedPin(i, true, flag, currentTokenInfo) != nullptr;
}

void PKCS11Device::forgetCachedPin(int i) { pinCache.clear(i); }

}  // namespace csp
