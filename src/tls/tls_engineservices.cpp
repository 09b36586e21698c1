#include "src/tls/tls_engineservices.h"

#include "src/api/orvapi.h"
#include "src/api/orvctx.h"
#include "src/api/orvresultcodes.h"

namespace TLSAPI {

TLSEngineServices::TLSEngineServices(ORVctx *engine, std::shared_ptr<TLSKeyServices> keys)
    : engine(engine), keys(std::move(keys)) {}

int TLSEngineServices::rbgFill(std::uint8_t *buffer, std::size_t length) {
    if (!buffer || length == 0 || length > 0x7FFFFFFF) return EORV_API_INV_PAR;
    if (!engine->keyManager.rbgSeeded()) return EORV_SEED_NOT_PRES;
    const int drawn = engine->keyManager.rbgFill(buffer, static_cast<std::uint32_t>(length));
    if (drawn == EKM_DEVICE) return EORV_TRV;
    if (drawn == EKM_RBG_NOT_INITED) return EORV_SEED_NOT_PRES;
    return drawn == EKM_OK ? ORV_OK : EORV_INTERNAL_ERROR;
}

int TLSEngineServices::getIntOption(int option) const { return engine->cfgManager.getIntOption(option); }

int TLSEngineServices::buildPathForCertificate(const SignedCertificate &certificate,
                                               std::vector<SignedCertificate> &path) {
    if (!skipCertificateChecks()) return keys->buildPathForCertificate(certificate, path);
    path.assign(1, certificate);
    return PATH_BUILT;
}

void TLSEngineServices::verifyCertificate(const SignedCertificate &certificate, bool strict, bool optionSwitch,
                                          TLSCertificateVerdict &verdict) {
    if (!skipCertificateChecks()) return keys->verifyCertificate(certificate, strict, optionSwitch, verdict);
    verdict.status = TLSCertificateVerdict::VERIFIED;
    verdict.reason = 0;
    verdict.path.assign(1, certificate);
}

int TLSEngineServices::storeFetchedCertsAndCrls(std::string &errorText) {
    const int result = engine->storeFetchedCertsAndCrls();
    if (result > WORV_GENERIC_WARNING) {
        const char *text = orvErrorText(engine, result);
        errorText = text ? text : "";
    }
    return result;
}

}  // namespace TLSAPI
