// Protecting a message as CMS.

#include "src/api/apiint.h"
#include "src/api/orvctx.h"
#include "src/api/orvresultcodes.h"

// The CMS message writer is not part of this build: a checked context gets
// EORV_NOT_IMPL, so that no caller takes an unprotected output for a
// protected one.
int orvProtectMessageGF(ORVctx *context, const char * /*recipients*/, GenericFile & /*input*/,
                        GenericFile & /*output*/, std::uint32_t /*mode*/) {
    if (const int check = orvCheckCtx(context)) return check;
    return EORV_NOT_IMPL;
}
