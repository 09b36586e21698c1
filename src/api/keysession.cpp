#include "src/api/keysession.h"

#include "libutils/src/vidid.h"
#include "src/api/orvctx.h"
#include "src/api/orvresultcodes.h"
#include "src/src/cfgmgr.h"
#include "src/src/keymanager.h"

KeyManagerSequenceGuard::~KeyManagerSequenceGuard() {
    if (keys_ && !keys_->usesExternalPin()) keys_->forgetPinsAndCloseSession();
}

KeyManager *sessionKeyManager(ORVctx *context) {
    return context->cfgManager.keepSessionOpen() ? nullptr : &context->keyManager;
}

int openKeyDeviceSession(ORVctx *context, std::uint32_t mode, int decryptionPinMissing) {
    switch (context->keyManager.openSession(mode)) {
    case 0: return ORV_OK;
    case 13: context->clearPinCache(); return EORV_PASSWORD;
    case 23: return EORV_QVX_NOT_FOUND;
    case 24: return EORV_CRD_NOT_FOUND;
    case 25: return EORV_CRD_COM;
    case 31:
    case 36: return EORV_PKCS_LIB_INIT;
    case 37: return EORV_KEY_NOT_FOUND;
    case 48: return EORV_SGN_PIN_NOT_PRES;
    case 49: return decryptionPinMissing;
    case 50: return EORV_ROOTS_PIN_NOT_PRES;
    case 60: return EORV_ACTION_CANCELLED;
    default: vididAssertFailed("known key session result", __FILE__, __LINE__);
    }
}

bool hasSigningKey(const KeyManager &keys) {
    constexpr std::uint32_t kBoth = KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT;
    return (keys.flags & kBoth) == kBoth;
}
