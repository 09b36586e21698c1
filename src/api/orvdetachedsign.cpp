// A detached CMS signature of a file.

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/fileoperation.h"
#include "src/engine/keymanager.h"
#include "src/engine/optionoverride.h"
#include "src/engine/orvctx.h"
#include "src/messages/keysession.h"
#include "src/messages/msgctxhandle.h"
#include "src/messages/smimectx.h"

namespace {

// Runs the whole input through an ordinary signing message, throws the message output away and
// then writes the signature alone. The checks come before any file is touched, and the first one
// to fail decides the code.
int detachedSignCore(ORVctx *context, GenericFile &input, GenericFile &output, bool addTimeStamp) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!context->initialised) return EORV_API_NOT_INITED;
    if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    if (!context->keyManager.configurationPresent()) return EORV_CONF_NOT_PRES;
    if (!hasSigningKey(context->keyManager)) return EORV_SKEYS_NOT_PRES;
    if (input.Seek(0) != 0) return EORV_RD_INFILE;
    if (output.Seek(0) != 0) return EORV_WR_OUTFILE;
    // Declared before the handle and therefore destroyed after it, so the override outlasts the
    // message context that works under it.
    OptionOverride wholeContentInfo(context->cfgManager, ORVOPT_CONTENT_INFO_OUTPUT, 1);
    MessageContext handle;
    // Results up to WORV_GENERIC_WARNING let the work go on, here and in the steps below. Their
    // value is not kept: the function then ends with ORV_OK.
    if (const int r = orvCreateMsgCtx(&handle.message, context); r > WORV_GENERIC_WARNING) return r;
    const int mode = static_cast<int>(MSG_SIGN | (addTimeStamp ? MSG_ADD_TIME_STAMP : 0));
    if (const int r = orvProcessMsgInit(handle.message, mode); r > WORV_GENERIC_WARNING) return r;
    // Takes what the step and finish calls write, which keeps the message body out of the output
    // file.
    ZeroFile discard;
    if (const int r = orvProcessMsgStep(handle.message, &input, &discard); r > WORV_GENERIC_WARNING) return r;
    if (const int r = orvProcessMsgFinish(handle.message, &discard); r > WORV_GENERIC_WARNING) return r;
    if (output.Seek(0) != 0) return EORV_WR_OUTFILE;
    // Has to follow orvProcessMsgFinish, when all the input has gone through the message, and
    // needs the handle still alive.
    if (const int r = orvCreateMsgSignature(handle.message, &output); r > WORV_GENERIC_WARNING) return r;
    return ORV_OK;
}

int detachedSignFile(ORVctx *context, const char *input, const char *output, int addTimeStamp) {
    // Must come first, because beginFileOperation already works on the context.
    if (const int check = orvCheckCtx(context)) return check;
    if (!input || !output) return EORV_API_INV_PAR;
    beginFileOperation(context);
    FileOperation files(context, "RaportPrzetwarzaniaWiadomości", false);
    if (const int opened = files.open(input, output, SafeFile::kDelete)) return opened;
    const int result = detachedSignCore(context, files.input(), files.output(), addTimeStamp != 0);
    // Runs after a failed signing too and is told its result. A nonzero answer from it takes
    // precedence over the signing code.
    if (const int stored = files.finish(result)) return stored;
    if (result > WORV_GENERIC_WARNING) return result;
    return successResult(context, result, false);
}

}  // namespace

int orvDetachedSignMessageFileAPI(ORVctx *context, const char *input, const char *output, int addTimeStamp) {
    return orvApiGuard(0, [&] { return detachedSignFile(context, input, output, addTimeStamp); });
}
