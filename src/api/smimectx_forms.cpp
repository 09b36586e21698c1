// Countersignatures and the long and archive forms on a stored signed
// message. They need the signature verifier, which this build does not
// have: both answer EORV_NOT_IMPL.

#include "src/api/orvresultcodes.h"
#include "src/api/smimectx.h"

int SMIMEctx::addCountersignature(SignedData * /*signedData*/) { return EORV_NOT_IMPL; }

int SMIMEctx::addForms(int /*mode*/) { return EORV_NOT_IMPL; }
