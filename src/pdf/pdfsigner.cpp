/*
 * Does no PDF work: the probe succeeds and reports no PDF, while signing and verification return
 * EORV_NOT_IMPL.
 */
#include "src/pdf/pdfsigner.h"

#include "src/api/orvresultcodes.h"

int probePdf(GenericFile & /*in*/, bool &isPdf) {
    isPdf = false;
    return ORV_OK;
}

int PdfSigner::signFile(GenericFile & /*in*/, GenericFile & /*out*/, bool /*addTimeStamp*/) { return EORV_NOT_IMPL; }

int PdfSigner::verifyAllSignatures(GenericFile & /*in*/, std::vector<std::unique_ptr<SigInfo>> & /*records*/) {
    return EORV_NOT_IMPL;
}
