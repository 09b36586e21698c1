// Completing a verified signature to its long or archive form.

#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"

namespace {

constexpr const char *kVididUnit = "src/api/signatureproperties";

// References (option ORVOPT_ADD_COMPLETE_REFS, below SIGF_C), then values
// unless the signature has them: a second values attribute would make the
// signature unreadable.
void addValidationData(SignatureVerifier &verifier, SignatureProperties *properties) {
    VIDID_UNIT_ASSERT(properties != nullptr);
    if (verifier.ctx->cfgManager.getIntOption(ORVOPT_ADD_COMPLETE_REFS) != 0 && properties->form < SIGF_C)
        properties->addValidationRefs(verifier.itemsToArchive);
    if (properties->form < SIGF_X_LONG) properties->addValidationValues(verifier.itemsToArchive);
}

}  // namespace

int SignatureVerifier::completeLongForm(SignatureProperties *properties) {
    addValidationData(*this, properties);
    return ORV_OK;
}

int SignatureVerifier::completeArchiveForm(SignatureProperties *properties, ORVctx *tsaCtx) {
    addValidationData(*this, properties);
    properties->addArchiveForm(tsaCtx);
    return ORV_OK;
}
