// Installing a certificate as a trusted certification authority of a context.

#include <stdexcept>
#include <string>

#include "libx509/certificate.h"
#include "src/api/apiint.h"
#include "src/base/api/apiguard.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/apiexception.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/orvctx.h"

namespace {

// The API result of adding the CA; 0 also when it was trusted there already.
int additionResult(ORVctx *context, int added) {
    // The answers of the trusted lists themselves, which the table does not translate.
    switch (added) {
    case EKM_OK:
    case EKM_CA_PRESENT: return ORV_OK;
    case EKM_NOT_SUPPORTED: return EORV_NOT_IMPL;
    case EKM_NOT_CA_AUTO_CERT: return EORV_NO_CA_AUTO_CRT;
    case EKM_CA_SIGNATURE: return EORV_CRTSIGN;
    default: break;
    }
    // Memory, and a store that could not be written.
    constexpr int kAdditionResults[] = {EKM_MEM, EKM_KEYFILE_WRITE};
    if (const int mapped = kmEngineResult(added, kAdditionResults); mapped != kNoEngineResult) return mapped;
    context->report.entry(ReportEntryTag("E")) << ("addTrustedCA error: " + std::to_string(added));
    throw std::runtime_error("Błąd dodawania certyfikatu TLS do punktu zaufania. Kod błędu: " + std::to_string(added));
}

// The key-manager results of writing either store that the installation
// translates.
constexpr int kStoreResults[] = {
    EKM_MEM, EKM_KEYFILE_OPEN, EKM_KEYFILE_WRITE, EKM_KEYFILE_READ, EKM_FORMAT, EKM_PKCS12_FORMAT,
    EKM_CERT_FORMAT, EKM_WRONG_PIN, EKM_TRV_COM, EKM_TRV_CERT, EKM_QVX_NOTF, EKM_CRD_NOTF,
    EKM_CRD_COM, EKM_CRD_WRITE, EKM_CRD_BLOCKED, EKM_PKCS_NOT_INIT, EKM_NO_PKCS_LIB, EKM_PKCS_LIB_INIT,
    EKM_KEY_NOT_FOUND, EKM_PROFILE_NOT_LOADED, EKM_TOO_MANY_KEYS, EKM_TOO_MANY_QVXS, EKM_RBG_NOT_INITED,
    EKM_SGN_PIN_NOT_PRES, EKM_DEC_PIN_NOT_PRES, EKM_ROOTS_PIN_NOT_PRES, EKM_CANCELLED,
};
// Those of only the store of location 1 (the protected configuration) and
// of only location 4 (the trusted-roots store).
constexpr int kConfigurationStoreResults[] = {EKM_SGN_KEY_PIN_NOT_PRES, EKM_SGN_KEY_PASSWORD};
constexpr int kRootsStoreResults[] = {EKM_ROOTS_PASSWORD};

// The API result of writing the store of location 1 or 4.
int storeResult(ORVctx *context, int stored, int location) {
    if (stored == EKM_OK) return ORV_OK;
    int result = kmEngineResult(stored, kStoreResults);
    if (result == kNoEngineResult && location == 1) result = kmEngineResult(stored, kConfigurationStoreResults);
    if (result == kNoEngineResult && location == 4) result = kmEngineResult(stored, kRootsStoreResults);
    if (result == kNoEngineResult) vididAssertFailed("known store result", __FILE__, __LINE__);
    if (kmResultClearsPinCache(stored)) context->clearPinCache();
    return result;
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

int orvInstallRootAPI(ORVctx *context, SignedCertificate *cert, int location, int qual) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        try {
            return installRoot(context, cert, location);
        } catch (...) {
            return orvTranslateCurrentException();
        }
    };
    return orvApiTracer.call(body, traceArg("orvCtx", context), traceArg("cert", traceAsData(cert)), traceArg("location", location), traceArg("qual", static_cast<unsigned>(qual)));
}
