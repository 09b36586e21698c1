// Completing a verified signature to its long or archive form.

#include "src/api/orvresultcodes.h"
#include "src/api/signatureverifier.h"
#include "src/src/orvexception.h"

// Not built yet: every operation answers EORV_NOT_IMPL.

int SignatureVerifier::completeLongForm(SignatureProperties *) { throw OrvApiException(EORV_NOT_IMPL); }

int SignatureVerifier::completeArchiveForm(SignatureProperties *, ORVctx *) { throw OrvApiException(EORV_NOT_IMPL); }
