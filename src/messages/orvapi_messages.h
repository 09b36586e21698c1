#pragma once

// The message library's implementations behind the traced public functions
// of orvapi_messages.cpp: protection of files and buffers, the message API
// over a message context, existing CMS signatures.

#include <cstdint>

struct ORVctx;
class GenericFile;
class MsgInfo;
class SMIMEctx;
class SigInfo;

// Protects `input` as a CMS message into `output` in the MSG_* `mode`,
// encrypting for `recipients` (comma-separated names or an address list;
// null when only signing); codes above 10 are failures.
int orvProtectMessageGF(ORVctx *context, const char *recipients, GenericFile &input, GenericFile &output,
                        std::uint32_t mode);
int orvProtectMessageFileAPI(ORVctx *context, const char *recipients, const char *input, const char *output,
                             int mode);
int orvProtectMessageMemAPI(ORVctx *context, const char *recipients, const std::uint8_t *input, int inputLength,
                            std::uint8_t **output, int *outputLength, int mode);

int orvCreateMsgCtxAPI(SMIMEctx **msgCtx, ORVctx *context);
int orvProcessMsgInitAPI(SMIMEctx *msgCtx, int mode);
int orvProcessMsgStepAPI(SMIMEctx *msgCtx, GenericFile *in, GenericFile *out);
int orvProcessMsgFinishAPI(SMIMEctx *msgCtx, GenericFile *out);
int orvCreateMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *out);
int orvSetDigestAlgoFromMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *signature);
int orvVerifyMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *signature, SigInfo **sigInfo);
int orvVerifyDetachedMsgSignatureGFAPI(SMIMEctx *msgCtx, GenericFile *signature, MsgInfo **list);
int orvAddDetachedMsgSignatureGFAPI(SMIMEctx *msgCtx, GenericFile *existing, GenericFile *out);
int orvTimeStampMsgSignatureGFAPI(SMIMEctx *msgCtx, ORVctx *tsCtx, GenericFile *in, GenericFile *out);
int orvAddArchiveFormMsgSignatureGFAPI(SMIMEctx *msgCtx, int mode, GenericFile *in, GenericFile *out, ORVctx *tsCtx,
                                       void *unused);
