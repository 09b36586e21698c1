// Installing a certificate as a trusted certification authority of a context.

#include <stdexcept>
#include <string>

#include "libx509/certificate.h"
#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/orvctx.h"
#include "src/api/reportentrytag.h"

namespace {

// The API result of adding the CA; 0 also when it was trusted there already.
int additionResult(ORVctx *context, int added) {
    switch (added) {
    case EKM_OK:
    case EKM_CA_PRESENT: return ORV_OK;
    case EKM_LOCATION_NOT_SUPPORTED: return EORV_NOT_IMPL;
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

int installRoot(ORVctx *context, SignedCertificate *cert, int location) {
    ORVctx::resetCallStateOrThrow(context);
    if (location < 1 || location > 4 || !cert) return EORV_API_INV_PAR;
    KeyManager &keys = context->keyManager;
    const int added = keys.addTrustedCA(*cert, location);
    if (const int result = additionResult(context, added)) return result;
    context->report.entry(ReportEntryTag("Liczba CA")) << static_cast<int>(keys.trustedCAs().size());
    for (const TrustedCA &trusted : keys.trustedCAs()) context->report << *trusted.certificate;
    // Only location 1 can be added to and is kept beyond the context here;
    // the device's trust points are not part of this build.
    if (added == EKM_OK && location == 1) {
        const int stored = keys.storeTrustedCAsLocation1();
        if (stored == EKM_DEVICE_NOT_BUILT) return EORV_NOT_IMPL;
        VIDID_ASSERT(stored == EKM_OK);
    }
    return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
}

}  // namespace

int orvInstallRootAPI(ORVctx *context, SignedCertificate *cert, int location, int /*qual*/) {
    return orvApiGuard(ORV_CATCH_API | ORV_CATCH_STD, [&] { return installRoot(context, cert, location); });
}
