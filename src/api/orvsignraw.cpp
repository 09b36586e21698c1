// Raw signatures with the context's signing key, and dropping the user
// certificate and keys of a context.

#include <cstdint>
#include <memory>

#include "pkcs11.h"
#include "labasic/lasecure.h"
#include "lahash/lahash.h"
#include "src/base/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/orvctx.h"
#include "src/messages/keysession.h"

namespace {

// The buffer handed to the caller, released with orvDeleteBuffer.
constexpr int kSignatureCapacity = 4096;

// The PKCS#11 mechanism that hashes and signs with RSA PKCS#1 v1.5; 0
// signs the data as given (a DigestInfo the caller built).
bool tokenMechanism(int hash, CK_MECHANISM_TYPE &mechanism) {
    switch (hash) {
    case 0: mechanism = CKM_RSA_PKCS; return true;
    case LA_HASH_SHA1: mechanism = CKM_SHA1_RSA_PKCS; return true;
    case LA_HASH_SHA224: mechanism = CKM_SHA224_RSA_PKCS; return true;
    case LA_HASH_SHA256: mechanism = CKM_SHA256_RSA_PKCS; return true;
    case LA_HASH_SHA384: mechanism = CKM_SHA384_RSA_PKCS; return true;
    case LA_HASH_SHA512: mechanism = CKM_SHA512_RSA_PKCS; return true;
    default: return false;
    }
}

int signRaw(ORVctx *context, int mode, int hash, const std::uint8_t *data, int length, std::uint8_t **signature,
            int *signatureLength) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!data || length <= 0 || !signature || !signatureLength) return EORV_API_INV_PAR;
    *signature = nullptr;
    *signatureLength = 0;
    if (!context->initialised) return EORV_API_NOT_INITED;
    if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    KeyManager &keys = context->keyManager;
    // A signature key is enough: the temporary certificate of a new card's
    // key is made by this call before the key has any certificate.
    if (!(keys.flags & KeyManager::FLAG_SIGN_KEY)) return EORV_SKEYS_NOT_PRES;

    std::uint32_t flags = 0;
    int algorithm = hash;
    switch (mode) {
    case 0: flags = MSG_SIGN_RAW; break;
    case 1: flags = MSG_SIGN_SIG_ONLY; break;
    case 3:
        if (context->cfgManager.getDevType() == KDEV_PKCS11) {
            CK_MECHANISM_TYPE mechanism = 0;
            if (!tokenMechanism(hash, mechanism)) return EORV_API_INV_PAR;
            flags = KeyManager::kRawFlagPss;
            algorithm = static_cast<int>(mechanism);
        } else if (hash == 0) {
            flags = MSG_SIGN_RAW;
        } else {
            return EORV_API_INV_PAR;
        }
        break;
    default: return EORV_INTERNAL_ERROR;
    }

    KeyManagerSequenceGuard session(sessionKeyManager(context));
    if (const int opened = openKeyDeviceSession(context, MSG_SIGN, EORV_SGN_PIN_NOT_PRES)) return opened;
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[kSignatureCapacity]);
    std::int32_t outLength = kSignatureCapacity;
    const int rc = keys.createRawSignature(flags, data, length, out.get(), &outLength, algorithm);
    if (rc != 0) {
        laSecureZero(out.get(), kSignatureCapacity);
        const int mapped = kmEngineResult(rc);
        if (mapped == EORV_PASSWORD) context->clearPinCache();
        return mapped == kNoEngineResult ? EORV_INTERNAL_ERROR : mapped;
    }
    *signature = out.release();
    *signatureLength = outLength;
    return ORV_OK;
}

int clearUserCertificateAndKeys(ORVctx *context, int what) {
    if (const int check = orvCheckCtx(context)) return check;
    if (what != 1) return EORV_API_INV_PAR;
    // The device, the configuration and the generators stay set up.
    KeyManager &keys = context->keyManager;
    constexpr std::uint32_t kUserKeys = KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT |
                                        KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;
    const std::uint32_t kept = keys.flags & ~kUserKeys;
    keys.clearKeys();
    keys.flags = kept;
    context->userCertificate.reset();
    context->keyUsage = 0;
    context->authenticated = 0;
    return ORV_OK;
}

}  // namespace

int orvSignRawMemAPI(ORVctx *context, int mode, int hash, const std::uint8_t *data, int length,
                     std::uint8_t **signature, int *signatureLength) {
    return orvApiGuard(ORV_CATCH_API | ORV_CATCH_STD,
                       [&] { return signRaw(context, mode, hash, data, length, signature, signatureLength); });
}

int orvClearSetUserCrtAndKeysAPI(ORVctx *context, int what) {
    return orvApiGuard(ORV_CATCH_API, [&] { return clearUserCertificateAndKeys(context, what); });
}
