// The verifier's entry, its form dispatch and the basic, timestamped and
// complete forms.

#include "src/api/orvresultcodes.h"
#include "src/api/signatureverifier.h"
#include "src/src/orvexception.h"

// Not built yet: every operation answers EORV_NOT_IMPL.

SignatureVerifier::SignatureVerifier(ORVctx *context) : ctx(context) {
    // Runs after ctx is set. A null context ends construction with EORV_API_INV_PAR, so no object
    // exists, its destructor never runs, and the other methods can count on a non-null ctx.
    if (!context) throw OrvApiException(EORV_API_INV_PAR);
}

SignatureVerifier::~SignatureVerifier() = default;

// The code travels in an OrvApiException, not in a return value, so a caller must catch it;
// neither the record nor the properties are touched before the throw.
void SignatureVerifier::verifySignatureETSI(SigInfo *, SignatureProperties *, const ASNgenTime *, const ASNgenTime *) {
    throw OrvApiException(EORV_NOT_IMPL);
}

void SignatureVerifier::verifyBasicForm(SigInfo *, SignatureProperties *, const ASNgenTime *, const ASNgenTime *) {
    throw OrvApiException(EORV_NOT_IMPL);
}

void SignatureVerifier::verifyTimestampedForm(SigInfo *, SignatureProperties *, const ASNgenTime *,
                                              const ASNgenTime *) {
    throw OrvApiException(EORV_NOT_IMPL);
}

void SignatureVerifier::verifyCompleteForm(SigInfo *, SignatureProperties *, const ASNgenTime *, const ASNgenTime *) {
    throw OrvApiException(EORV_NOT_IMPL);
}
