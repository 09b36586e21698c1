/*
 * Opens the key device for one operation, translates the key manager's answer into an API result
 * and closes the session when the guard goes out of scope. sessionKeyManager decides whether the
 * guard gets anything to release.
 */
#include "src/messages/keysession.h"

#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/orvctx.h"

KeyManagerSequenceGuard::~KeyManagerSequenceGuard() {
    if (keys_ && !keys_->usesExternalPin()) keys_->forgetPinsAndCloseSession();
}

KeyManager *sessionKeyManager(ORVctx *context) {
    return context->cfgManager.keepSessionOpen() ? nullptr : &context->keyManager;
}

int openKeyDeviceSession(ORVctx *context, std::uint32_t mode, int decryptionPinMissing) {
    const int opened = context->keyManager.openSession(mode);
    if (opened == EKM_OK) return ORV_OK;
    // Both are initialisation errors of the library here.
    if (opened == EKM_PKCS_NOT_INIT || opened == EKM_PKCS_LIB_INIT) return EORV_PKCS_LIB_INIT;
    // Kept out of the table because its result depends on the caller's operation.
    if (opened == EKM_DEC_PIN_NOT_PRES) return decryptionPinMissing;
    constexpr int kSessionResults[] = {EKM_WRONG_PIN,     EKM_QVX_NOTF,         EKM_CRD_NOTF,           EKM_CRD_COM,
                                       EKM_KEY_NOT_FOUND, EKM_SGN_PIN_NOT_PRES, EKM_ROOTS_PIN_NOT_PRES, EKM_CANCELLED};
    const int mapped = kmEngineResult(opened, kSessionResults);
    // Checked before the cache is touched, so an unmapped answer is not passed on as a result.
    if (mapped == kNoEngineResult) vididAssertFailed("known key session result", __FILE__, __LINE__);
    if (kmResultClearsPinCache(opened)) context->clearPinCache();
    return mapped;
}

bool hasSigningKey(const KeyManager &keys) {
    constexpr std::uint32_t kBoth = KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT;
    // Both bits must be set; either one alone gives false.
    return (keys.flags & kBoth) == kBoth;
}
