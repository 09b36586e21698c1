// Unprotecting a message in the engine's privacy-enhanced text form.

#include <memory>

#include "src/api/apiint.h"
#include "src/api/orvunprt.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/an_sem.h"
#include "src/messages/keysession.h"

namespace {

// The engine code of a reader result.
int readerResult(int result) {
    // A reader code without its own case becomes EORV_INV_ORV_MSG, so a new PEM code counts as an
    // invalid message until it is given a case.
    switch (result) {
    case PEM_OK: return ORV_OK;
    case PEM_NO_MEMORY: return EORV_MEM;
    case PEM_DEK_ALGORITHM: return EORV_SYMALG;
    case PEM_MIC_ALGORITHM: return EORV_DIGALG;
    default: return EORV_INV_ORV_MSG;
    }
}

}  // namespace

int unprotectTextFormMessage(ORVctx *context, GenericFile *input, GenericFile *output, GenericFile * /*detached*/,
                             MsgInfo **list) {
    // Cleared before the argument check, so a refused call also leaves a null list.
    if (list) *list = nullptr;
    if (!context || !input || !output || !list) return EORV_API_INV_PAR;
    PrivacyEnhancedReader reader;
    auto info = std::make_shared<OrvInfo>();
    if (const int begun = reader.begin(input)) return readerResult(begun);
    if (const int parsed = reader.parse(*info)) return readerResult(parsed);
    // procType is read after parse has been given `info` to fill, so the session can't be opened
    // earlier. For 'M' no session is opened here; any other value needs the key device first.
    if (info->procType != 'M')
        if (const int opened = openKeyDeviceSession(context, MSG_DECRYPT | MSG_VER_SIGN, EORV_DEC_PIN_NOT_PRES))
            return opened;
    return unprotectPrivacyEnhancedMessage(output, nullptr, info, input, context, list);
}
