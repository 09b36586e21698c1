// The long-term forms of a signed PDF document. The PDF verification they
// rest on is not built yet: both answer EORV_NOT_IMPL.

#include "src/api/orvresultcodes.h"
#include "src/pdf/pdfsigner.h"

int PdfSigner::addLongForm(GenericFile & /*in*/, GenericFile & /*out*/) { return EORV_NOT_IMPL; }

int PdfSigner::addLtvForm(GenericFile & /*in*/, GenericFile & /*out*/, ORVctx * /*tsCtx*/) { return EORV_NOT_IMPL; }
