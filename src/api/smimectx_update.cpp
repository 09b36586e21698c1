// Updating and decoding an existing message.

#include "src/api/orvresultcodes.h"
#include "src/api/smimectx.h"

// Answers each update and decode stage with EORV_NOT_IMPL as a plain return value, without
// throwing, reading the input, writing output or changing the context.
int SMIMEctx::updateInit(int, GenericFile *) { return EORV_NOT_IMPL; }
int SMIMEctx::updateStep(GenericFile *, GenericFile *) { return EORV_NOT_IMPL; }
int SMIMEctx::updateFinish(GenericFile *) { return EORV_NOT_IMPL; }
int SMIMEctx::decodeInit(int) { return EORV_NOT_IMPL; }
int SMIMEctx::decodeStep(GenericFile *, GenericFile *) { return EORV_NOT_IMPL; }
int SMIMEctx::decodeFinish(GenericFile *) { return EORV_NOT_IMPL; }
