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
    switch (opened) {
    case EKM_OK: return ORV_OK;
    // Both are initialisation errors of the library here.
    case EKM_PKCS_NOT_INIT:
    case EKM_PKCS_LIB_INIT: return EORV_PKCS_LIB_INIT;
    case EKM_DEC_PIN_NOT_PRES: return decryptionPinMissing;
    case EKM_WRONG_PIN: context->clearPinCache(); [[fallthrough]];
    case EKM_QVX_NOTF:
    case EKM_CRD_NOTF:
    case EKM_CRD_COM:
    case EKM_KEY_NOT_FOUND:
    case EKM_SGN_PIN_NOT_PRES:
    case EKM_ROOTS_PIN_NOT_PRES:
    case EKM_CANCELLED: return kmEngineResult(opened);
    default: vididAssertFailed("known key session result", __FILE__, __LINE__);
    }
}

bool hasSigningKey(const KeyManager &keys) {
    constexpr std::uint32_t kBoth = KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT;
    return (keys.flags & kBoth) == kBoth;
}
