// Unprotecting a message in the engine's privacy-enhanced text form.

#include "src/api/apiint.h"
#include "src/api/orvresultcodes.h"

// The privacy-enhanced message reader is not part of this build.
int unprotectOrvMessage(ORVctx *context, GenericFile *input, GenericFile *output, GenericFile * /*detached*/,
                        MsgInfo **list) {
    if (!context || !input || !output || !list) return EORV_API_INV_PAR;
    return EORV_NOT_IMPL;
}
