// Whether a token present carries the keys of the PKCS#11 profile, and the
// kind of remote token that holds the signing key.

#include <string>

#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/api/apiint.h"
#include "src/base/api/apiguard.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

namespace {

// The key-manager results of a failed key set-up the check translates; any
// other is an internal error.
constexpr int kCardMatchResults[] = {
    EKM_MEM, EKM_KEYFILE_OPEN, EKM_KEYFILE_WRITE, EKM_KEYFILE_READ, EKM_FORMAT, EKM_DECODE,
    EKM_PKCS12_FORMAT, EKM_CERT_FORMAT, EKM_WRONG_PIN, EKM_CRD_NOTF, EKM_CRD_COM, EKM_CRD_BLOCKED,
    EKM_PKCS_NOT_INIT, EKM_NO_PKCS_LIB, EKM_PKCS_LIB_INIT, EKM_KEY_NOT_FOUND, EKM_PROFILE_NOT_LOADED,
    EKM_TOO_MANY_KEYS, EKM_TOO_MANY_TOKENS, EKM_TOO_MANY_QVXS, EKM_RBG_NOT_INITED, EKM_SGN_PIN_NOT_PRES,
    EKM_DEC_PIN_NOT_PRES, EKM_ROOTS_PIN_NOT_PRES, EKM_ROOTS_PASSWORD, EKM_RECERTIFICATION_WITH_DIFF_DN,
    EKM_CANCELLED, EKM_UNSUPPORTED_KEY_LEN, EKM_UNSUPPORTED_CURVE, EKM_UNSUPPORTED_ALGO,
};

// Translates a failed key set-up. A result outside the table throws, which ends the search over
// the libraries and makes the public call return EORV_INTERNAL_ERROR.
int cardMatchResult(ORVctx *context, int keys) {
    const int result = kmEngineResult(keys, kCardMatchResults);
    if (result == kNoEngineResult)
        throw VididException("orvCheckIfCardMatchesProfile: key manager result " + std::to_string(keys));
    if (kmResultClearsPinCache(keys)) context->clearPinCache();
    return result;
}

// Any level other than kLogError is written as debug.
void logAt(int level, const std::string &text) {
    Logger *logger = getLogger();
    if (!logger->isLevelEnabled(level)) return;
    if (level == kLogError)
        logger->error(text.c_str());
    else
        logger->debug(text.c_str());
}

// Tries the profile's libraries in list order and stops at the first whose token carries the keys.
// With two libraries, EKM_KEY_NOT_FOUND from the first and EKM_OK from the second give ORV_OK.
int checkCardMatches(ORVctx *context) {
    if (!context) throw OrvApiException(EORV_API_INV_PAR, "orvCtx == NULL");
    const OrvProfile *profile = context->cfgManager.currentProfile();
    if (!profile || profile->getKind() != ORVPROFILE_PKCS11)
        throw OrvApiException(21, "Profil nie jest profilem PKCS#11");
    std::string list;
    profile->getAttrString(ORVPROFILE_ATTR_PKCS11_LIB_LIST, list);
    // Overwritten by each failing library, so when all of them fail the caller gets the code of
    // the last one tried.
    int result = ORV_OK;
    for (const std::string &path : splitLibraryList(list)) {
        // Must come before initDevice, which works on the library configured here. The setting is
        // not put back, so after a match the context keeps the library that matched.
        context->cfgManager.setPkcs11Library(path);
        const int device = context->keyManager.initDevice();
        // These three results end the search without trying the remaining libraries. Other device
        // failures go to the assertion below.
        if (device == EKM_PKCS_NOT_INIT || device == EKM_CSP_ACQUIRE || device == EKM_CSP_KEYSET) {
            result = kmEngineResult(device);
            break;
        }
        VIDID_ASSERT(device == EKM_OK);
        const int keys = context->keyManager.initProfile();
        if (keys == EKM_OK) return ORV_OK;
        // A key failure from the table does not end the loop; the next library still gets its
        // turn.
        result = cardMatchResult(context, keys);
    }
    // Not reached on a match, which returns from inside the loop.
    logAt(kLogDebug, "orvCheckIfCardMatchesProfileAPI END return:" + std::to_string(result));
    return result;
}

// The flag `which` of the key manager into `out`.
int copyTokenFlag(ORVctx *context, std::uint8_t *out, bool (KeyManager::*which)() const) {
    // Both checks precede the write, so a bad argument leaves `*out` as it was.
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
        // Of the two handlers, this one alone keeps the exception's text as the last error.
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
