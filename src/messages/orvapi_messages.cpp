// The traced fronts of the message functions: message contexts, protection and CMS signatures.

#include "src/base/api/orvapi.h"

#include <string>

#include "libasn/asnseql.h"
#include "radodevov/libx509/certificate.h"
#include "radodevov/libx509/dn.h"
#include "src/base/orvresultcodes.h"
#include "src/config/apitrace.h"
#include "src/engine/orvhash.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvrelease.h"
#include "src/engine/profilestore.h"
#include "src/engine/reference.h"
#include "src/engine/siginfo.h"
#include "src/messages/orvapi_messages.h"
#include "src/messages/smimectx.h"
#include "src/tls/adrlistmem.h"

// Each macro use gives a public function's name, its parameter list and the same arguments again
// in call order, so a changed signature must be edited in both lists and in the matching function
// with the API suffix. The file-protecting front also names its input, output and mode separately.
// Calls on a message context build on one another: completeDetachedCms creates it, takes the
// digest algorithms from the signature, rewinds both streams, then runs init, step and finish
// before it completes signers. Adding a signer to a context that signed nothing gives
// EORV_INV_WRK_MODE. MessageContext releases its context through orvDeleteObject.
ORV_TRACED_PROTECT_FRONT(orvProtectMessageFile,
                         (ORVctx * context, const char *recipients, const char *input, const char *output, int mode),
                         input, output, mode, (context, recipients, input, output, mode))
ORV_TRACED_FRONT(orvProtectMessageMem,
                 (ORVctx * context, const char *recipients, const std::uint8_t *input, int inputLength,
                  std::uint8_t **output, int *outputLength, int mode),
                 (context, recipients, input, inputLength, output, outputLength, mode))
ORV_TRACED_FRONT(orvCreateMsgCtx, (SMIMEctx * *msgCtx, ORVctx *context), (msgCtx, context))
ORV_TRACED_FRONT(orvProcessMsgInit, (SMIMEctx * msgCtx, int mode), (msgCtx, mode))
ORV_TRACED_FRONT(orvProcessMsgStep, (SMIMEctx * msgCtx, GenericFile *in, GenericFile *out), (msgCtx, in, out))
ORV_TRACED_FRONT(orvProcessMsgFinish, (SMIMEctx * msgCtx, GenericFile *out), (msgCtx, out))
ORV_TRACED_FRONT(orvCreateMsgSignature, (SMIMEctx * msgCtx, GenericFile *out), (msgCtx, out))
ORV_TRACED_FRONT(orvSetDigestAlgoFromMsgSignature, (SMIMEctx * msgCtx, GenericFile *signature), (msgCtx, signature))
ORV_TRACED_FRONT(orvVerifyMsgSignature, (SMIMEctx * msgCtx, GenericFile *signature, SigInfo **sigInfo),
                 (msgCtx, signature, sigInfo))
ORV_TRACED_FRONT(orvVerifyDetachedMsgSignatureGF, (SMIMEctx * msgCtx, GenericFile *signature, MsgInfo **list),
                 (msgCtx, signature, list))
ORV_TRACED_FRONT(orvAddDetachedMsgSignatureGF, (SMIMEctx * msgCtx, GenericFile *existing, GenericFile *out),
                 (msgCtx, existing, out))
ORV_TRACED_FRONT(orvTimeStampMsgSignatureGF, (SMIMEctx * msgCtx, ORVctx *tsCtx, GenericFile *in, GenericFile *out),
                 (msgCtx, tsCtx, in, out))
ORV_TRACED_FRONT(orvAddArchiveFormMsgSignatureGF,
                 (SMIMEctx * msgCtx, int mode, GenericFile *in, GenericFile *out, ORVctx *tsCtx, void *unused),
                 (msgCtx, mode, in, out, tsCtx, unused))
ORV_TRACED_FRONT(orvDeleteObject, (SMIMEctx * msgCtx), (msgCtx))
