// Signature timestamps and the archive form.

#include "src/api/orvresultcodes.h"
#include "src/api/signatureverifier.h"
#include "src/src/orvexception.h"

// Not built yet: every operation answers EORV_NOT_IMPL.

bool SignatureVerifier::verifySignatureTimestamps(SigInfo *, SignatureProperties *,
                                                  std::vector<std::shared_ptr<TimeStampToken>> &, const ASNgenTime *,
                                                  const ASNgenTime *) {
    throw OrvApiException(EORV_NOT_IMPL);
}

void SignatureVerifier::verifyArchiveForm(SigInfo *, SignatureProperties *, const ASNgenTime *, const ASNgenTime *) {
    throw OrvApiException(EORV_NOT_IMPL);
}
