// The report section of a certification path.

#include "src/api/orvresultcodes.h"
#include "src/api/signatureverifier.h"
#include "src/src/orvexception.h"

// Not built yet: every operation answers EORV_NOT_IMPL.

void reportCertificationPath(ORVctx *, CertificatePath *) { throw OrvApiException(EORV_NOT_IMPL); }
