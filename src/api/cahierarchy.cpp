// Installing a certificate as a trusted certification authority of a context.

#include <stdexcept>
#include <string>

#include "libx509/certificate.h"
#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/orvctx.h"
#include "src/api/reportentrytag.h"
#include "src/api/reportstream.h"
#include "src/src/keymanager.h"

namespace {

// The API result of adding the CA; 0 also when it was trusted there already.
int additionResult(ORVctx *context, int added) {
    switch (added) {
    case EKM_OK:
    case EKM_CA_PRESENT: return ORV_OK;
    case EKM_NOT_SUPPORTED: return EORV_NOT_IMPL;
    case EKM_MEM: return EORV_MEM;
    case 7: return EORV_SFT_WRITE;  // a store could not be written
    case EKM_NOT_CA_AUTO_CERT: return EORV_NO_CA_AUTO_CRT;
    case EKM_CA_SIGNATURE: return EORV_CRTSIGN;
    default:
        context->report.entry(ReportEntryTag("E")) << ("addTrustedCA error: " + std::to_string(added));
        throw std::runtime_error("Błąd dodawania certyfikatu TLS do punktu zaufania. Kod błędu: " +
                                 std::to_string(added));
    }
}

// The API result of writing the store of location 1 (the protected
// configuration) or 4 (the trusted-roots store).
int storeResult(ORVctx *context, int stored, int location) {
    switch (stored) {
    case EKM_OK: return ORV_OK;
    case EKM_MEM: return EORV_MEM;
    case 6: return EORV_SFT_OPEN;
    case 7: return EORV_SFT_WRITE;
    case 8: return EORV_SFT_READ;
    case 12:
    case 44:
    case 47: return EORV_SFT_FMT;
    case 13: context->clearPinCache(); return EORV_PASSWORD;
    case 20:
    case 21: return EORV_TRV;
    case 23: return EORV_QVX_NOT_FOUND;
    case 24: return EORV_CRD_NOT_FOUND;
    case 25:
    case 26: return EORV_CRD_COM;
    case 27: return EORV_CRD_BLOCKED;
    case 31: return EORV_PKCS_NOT_INIT;
    case 35: return EORV_NO_PKCS_LIB;
    case 36: return EORV_PKCS_LIB_INIT;
    case 37: return EORV_KEY_NOT_FOUND;
    case 40: return EORV_PROFILE_NOT_LOADED;
    case 41: return EORV_TOO_MANY_KEYS;
    case 43: return EORV_TOO_MANY_QVXS;
    case 46: return EORV_SEED_NOT_PRES;
    case 48: return EORV_SGN_PIN_NOT_PRES;
    case 49: return EORV_DEC_PIN_NOT_PRES;
    case 50: return EORV_ROOTS_PIN_NOT_PRES;
    case 60: return EORV_ACTION_CANCELLED;
    default: break;
    }
    if (location == 1 && stored == 51) return EORV_SGN_KEY_PIN_NOT_PRES;
    if (location == 1 && stored == 53) return EORV_SGN_KEY_PASSWORD;
    if (location == 4 && stored == 52) {
        context->clearPinCache();
        return EORV_ROOTS_PASSWORD;
    }
    vididAssertFailed("known store result", __FILE__, __LINE__);
}

int installRoot(ORVctx *context, SignedCertificate *cert, int location) {
    ORVctx::resetCallStateOrThrow(context);
    if (location < 1 || location > 4 || !cert) return EORV_API_INV_PAR;
    KeyManager &keys = context->keyManager;
    const int added = keys.addRootCertificate(*cert, static_cast<std::uint32_t>(location));
    if (const int result = additionResult(context, added)) return result;
    context->report.entry(ReportEntryTag("Liczba CA")) << keys.certificateList.GetCount();
    for (ListPosition pos = keys.certificateList.GetHeadPosition(); pos;)
        context->report << *keys.certificateList.GetNext(pos)->certificate;
    if (added == EKM_OK && location == 1)
        if (const int result = storeResult(context, keys.saveProtectedConfiguration(), 1)) return result;
    if (added == EKM_OK && location == 4)
        if (const int result = storeResult(context, keys.saveRootsStore(), 4)) return result;
    return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
}

}  // namespace

int orvInstallRootAPI(ORVctx *context, SignedCertificate *cert, int location, int /*qual*/) {
    return orvApiGuard(ORV_CATCH_API | ORV_CATCH_STD, [&] { return installRoot(context, cert, location); });
}
