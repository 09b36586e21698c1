// Unprotecting and verifying files, verifying a certificate, and the
// context's verification time.

#include "src/api/apiint.h"
#include "src/api/orvresultcodes.h"

// Not built yet: every operation answers EORV_NOT_IMPL.

int orvUnprotectMessageGF(ORVctx *, GenericFile &, GenericFile &, MsgInfo **list, int) {
    if (list) *list = nullptr;
    return EORV_NOT_IMPL;
}

int orvVerifyDetachedSignatureGF(ORVctx *, GenericFile *, GenericFile *, MsgInfo **list) {
    if (list) *list = nullptr;
    return EORV_NOT_IMPL;
}

int orvUnprotectMessageFileAPI(ORVctx *, const char *, const char *, MsgInfo **) { return EORV_NOT_IMPL; }

int orvVerifyDetachedSignatureFileAPI(ORVctx *, const char *, const char *, MsgInfo **) { return EORV_NOT_IMPL; }

int orvVerifyCertAPI(ORVctx *, SignedCertificate *, CertInfo **) { return EORV_NOT_IMPL; }

int orvGetVerifyTimeAPI(ORVctx *, int *, int *, int *, int *, int *, int *) { return EORV_NOT_IMPL; }

int orvSetVerifyTimeAPI(ORVctx *, int, int, int, int, int, int) { return EORV_NOT_IMPL; }
