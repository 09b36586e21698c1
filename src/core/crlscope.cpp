#include "src/core/crlscope.h"

#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"

namespace {

constexpr const char *kIssuingDistributionPointOid = "2.5.29.28";

}  // namespace

std::int32_t crlIssuingScope(Extensions &extensions) {
    Extension *extension = extensions.findByOidText(kIssuingDistributionPointOid);
    if (!extension) return 0;
    IssuingDistributionPoint point;
    if (point.readFrom(extension->extnValue, 0) <= 0)
        throw OrvApiException(EORV_INV_CRL_FMT,
                              "Niepoprawny format rozszerzenia ISSUING_DISTRIBUTION_POINT w liście CRL");
    const bool onlyUser = point.onlyContainsUserCerts.notEquals(0);
    const bool onlyCa = point.onlyContainsCACerts.notEquals(0);
    if (onlyUser && onlyCa)
        throw OrvApiException(EORV_INV_CRL_FMT, "Lista CRL, rozszerzenie ISSUING_DISTRIBUTION_POINT: pola "
                                                "onlyCACerts i onlyUserCerts nie mogą być jednocześnie ustawione");
    if (onlyCa) return 1;
    return onlyUser ? 2 : 0;
}
