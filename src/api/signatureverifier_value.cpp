// The signature value and the signed attributes of a signature.

#include "src/api/orvresultcodes.h"
#include "src/api/signatureverifier.h"
#include "src/src/orvexception.h"

// Not built yet: every operation answers EORV_NOT_IMPL.

bool SignatureVerifier::verifySignatureValue(SigInfo *, SignatureProperties *) {
    throw OrvApiException(EORV_NOT_IMPL);
}

bool SignatureVerifier::checkSignedAttributes(SigInfo *, SignatureProperties *) {
    throw OrvApiException(EORV_NOT_IMPL);
}
