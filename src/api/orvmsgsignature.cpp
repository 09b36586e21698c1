// The message API on existing CMS signatures: verification against a
// message context's digests, adding a signer, signature timestamps and the
// long and archive forms.

#include "src/api/apiint.h"
#include "src/api/orvresultcodes.h"

// Not built yet: every operation answers EORV_NOT_IMPL.

int orvVerifyMsgSignatureAPI(SMIMEctx *, GenericFile *, SigInfo **) { return EORV_NOT_IMPL; }

int orvVerifyDetachedMsgSignatureGFAPI(SMIMEctx *, GenericFile *, MsgInfo **) { return EORV_NOT_IMPL; }

int orvAddDetachedMsgSignatureGFAPI(SMIMEctx *, GenericFile *, GenericFile *) { return EORV_NOT_IMPL; }

int orvTimeStampMsgSignatureGFAPI(SMIMEctx *, ORVctx *, GenericFile *, GenericFile *) { return EORV_NOT_IMPL; }

int orvAddArchiveFormMsgSignatureGFAPI(SMIMEctx *, int, GenericFile *, GenericFile *, ORVctx *, void *) {
    return EORV_NOT_IMPL;
}

int orvAddArchiveFormDetachedSignatureGFAPI(ORVctx *, int, GenericFile *, GenericFile *, GenericFile *, ORVctx *) {
    return EORV_NOT_IMPL;
}
