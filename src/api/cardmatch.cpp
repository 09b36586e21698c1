// Whether a token present carries the keys of the PKCS#11 profile, and the
// kind of remote token that holds the signing key.

#include <string>

#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/orvctx.h"
#include "src/src/cfgmgr.h"
#include "src/src/keymanager.h"
#include "src/src/orvprofile.h"

namespace {

// The engine result of a failed key set-up; codes the check does not expect
// are an internal error.
int cardMatchResult(ORVctx *context, int keys) {
    switch (keys) {
    case EKM_MEM: return EORV_MEM;
    case 6: return EORV_SFT_OPEN;
    case 7: return EORV_SFT_WRITE;
    case 8: return EORV_SFT_READ;
    case 12:
    case 19:
    case 44:
    case 47: return EORV_SFT_FMT;
    case 13: context->clearPinCache(); return EORV_PASSWORD;
    case EKM_CRD_NOTF: return EORV_CRD_NOT_FOUND;
    case EKM_CRD_COM: return EORV_CRD_COM;
    case 27: return EORV_CRD_BLOCKED;
    case 31: return EORV_PKCS_NOT_INIT;
    case 35: return EORV_NO_PKCS_LIB;
    case 36: return EORV_PKCS_LIB_INIT;
    case EKM_KEY_NOT_FOUND: return EORV_KEY_NOT_FOUND;
    case 40: return EORV_PROFILE_NOT_LOADED;
    case 41: return EORV_TOO_MANY_KEYS;
    case 42: return EORV_TOO_MANY_TOKENS;
    case 43: return EORV_TOO_MANY_QVXS;
    case EKM_RBG_NOT_INITED: return EORV_SEED_NOT_PRES;
    case 48: return EORV_SGN_PIN_NOT_PRES;
    case 49: return EORV_DEC_PIN_NOT_PRES;
    case 50: return EORV_ROOTS_PIN_NOT_PRES;
    case 52: context->clearPinCache(); return EORV_ROOTS_PASSWORD;
    case 58: return EORV_RECERTIFICATION_WITH_DIFF_DN;
    case 60: return EORV_ACTION_CANCELLED;
    case 62: return EORV_UNSUPPORTED_KEY_LEN_CERT_VERSION;
    case 63: return EORV_UNSUPPORTED_CURVE_CERT_VERSION;
    case 64: return EORV_UNSUPPORTED_ALGO_CERT_VERSION;
    default: throw VididException("orvCheckIfCardMatchesProfile: key manager result " + std::to_string(keys));
    }
}

void logAt(int level, const std::string &text) {
    Logger *logger = getLogger();
    if (!logger->isLevelEnabled(level)) return;
    if (level == kLogError)
        logger->error(text.c_str());
    else
        logger->debug(text.c_str());
}

int checkCardMatches(ORVctx *context) {
    if (!context) throw OrvApiException(EORV_API_INV_PAR, "orvCtx == NULL");
    const OrvProfile *profile = context->cfgManager.currentProfile();
    if (!profile || profile->getKind() != ORVPROFILE_PKCS11)
        throw OrvApiException(21, "Profil nie jest profilem PKCS#11");
    std::string list;
    profile->getAttrString(ORVPROFILE_ATTR_PKCS11_LIB_LIST, list);
    int result = ORV_OK;
    for (const std::string &path : splitLibraryList(list)) {
        context->cfgManager.setPkcs11Library(path);
        const int device = context->keyManager.initDevice();
        if (device == 31) {
            result = EORV_PKCS_NOT_INIT;
            break;
        }
        if (device == 66) {
            result = EORV_CSP_ACQUIRE_CONTEXT;
            break;
        }
        if (device == 67) {
            result = EORV_CSP_KEYSET;
            break;
        }
        VIDID_ASSERT(device == EKM_OK);
        const int keys = context->keyManager.initProfile();
        if (keys == EKM_OK) return ORV_OK;
        result = cardMatchResult(context, keys);
    }
    logAt(kLogDebug, "orvCheckIfCardMatchesProfileAPI END return:" + std::to_string(result));
    return result;
}

// The flag `which` of the key manager into `out`.
int copyTokenFlag(ORVctx *context, std::uint8_t *out, bool (KeyManager::*which)() const) {
    if (!context) throw OrvApiException(EORV_API_INV_PAR, "orvCtx == NULL");
    if (!out) throw OrvApiException(EORV_API_INV_PAR, "out == NULL");
    *out = (context->keyManager.*which)() ? 1 : 0;
    return ORV_OK;
}

}  // namespace

int orvCheckIfCardMatchesProfileAPI(ORVctx *context) {
    logAt(kLogDebug, "orvCheckIfCardMatchesProfileAPI START");
    try {
        return checkCardMatches(context);
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
        logAt(kLogError, std::string("orvCheckIfCardMatchesProfileAPI END return error:") + e.what());
        return EORV_INTERNAL_ERROR;
    } catch (...) {
        logAt(kLogError, "orvCheckIfCardMatchesProfileAPI END return EORV_UNKNOWN_EXCEPTION");
        return EORV_UNKNOWN_EXCEPTION;
    }
}

int orvSignTokenIsZVeraAPI(ORVctx *context, std::uint8_t *out) {
    return orvApiGuard(0, [&] { return copyTokenFlag(context, out, &KeyManager::getSignTokenIsZVera); });
}

int orvSignTokenIsKLomaAPI(ORVctx *context, std::uint8_t *out) {
    return orvApiGuard(0, [&] { return copyTokenFlag(context, out, &KeyManager::getSignTokenIsKLoma); });
}
