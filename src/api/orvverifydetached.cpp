// Verifying a detached signature over a data file.

#include <memory>
#include <optional>

#include "libutils/src/b64file.h"
#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/api/messageformat.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/fileoperation.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/msgctxhandle.h"
#include "src/xml/libxmlsignature/xmlcalls.h"

namespace {

// The data streamed through a message context that takes its digests from
// the signature, then the signature verified against them.
int verifyCmsDetached(ORVctx *context, GenericFile &data, GenericFile &signature, MsgInfo **list) {
    MessageContext handle;
    if (const int r = orvCreateMsgCtx(&handle.message, context); r > WORV_GENERIC_WARNING) return r;
    if (const int r = orvSetDigestAlgoFromMsgSignature(handle.message, &signature); r > WORV_GENERIC_WARNING)
        return r;
    if (data.Seek(0) != 0 || signature.Seek(0) != 0) return EORV_RD_INFILE;
    if (const int r = orvProcessMsgInit(handle.message, static_cast<int>(MSG_VER_SIGN)); r > WORV_GENERIC_WARNING)
        return r;
    ZeroFile discard;
    if (const int r = orvProcessMsgStep(handle.message, &data, &discard); r > WORV_GENERIC_WARNING) return r;
    if (const int r = orvProcessMsgFinish(handle.message, &discard); r > WORV_GENERIC_WARNING) return r;
    const int r = orvVerifyDetachedMsgSignatureGF(handle.message, &signature, list);
    return r > WORV_GENERIC_WARNING ? r : ORV_OK;
}

// The data and the signature as documents of an XML context that the
// verification list keeps.
int verifyXmlDetached(ORVctx *context, GenericFile &data, const char *dataName, GenericFile &signature,
                      MsgInfo **list) {
    OwnedXmlContext xml;
    if (const int r = createFormsXmlContext(context, xml)) return r;
    OVxmlDoc *document = nullptr;
    if (const int r = addDetachedDocuments(xml.get(), data, dataName, signature, &document)) return r;
    return verifyXmlDocument(context, std::move(xml), document, true, list);
}

// `dataName` names the data for the references of an XML signature (may be null).
int verifyDetachedCore(ORVctx *context, GenericFile *data, const char *dataName, GenericFile *signature,
                       MsgInfo **list) {
    if (list) *list = nullptr;
    if (const int check = orvCheckCtx(context)) return check;
    if (!data || !signature || !list) return EORV_API_INV_PAR;
    if (data->Seek(0) != 0 || signature->Seek(0) != 0) return EORV_RD_INFILE;
    int kind = 0;
    bool base64 = false;
    if (const int r = detectMessageFormat(*signature, kind, base64)) return r;
    std::optional<Base64File> decoded;
    if (base64) decoded.emplace(signature, 64);
    GenericFile &source = base64 ? static_cast<GenericFile &>(*decoded) : *signature;
    if (kind == SIG_XML) return verifyXmlDetached(context, *data, dataName, source, list);
    return verifyCmsDetached(context, *data, source, list);
}

int verifyDetachedFile(ORVctx *context, const char *inFile, const char *detachedSignatureFile, MsgInfo **list) {
    if (list) *list = nullptr;
    if (const int check = orvCheckCtx(context)) return check;
    if (!inFile || !detachedSignatureFile || !list) return EORV_API_INV_PAR;
    beginFileOperation(context);
    FileOperation files(context, "RaportOdbezpieczaniaWiadomości", false);
    if (const int opened = files.open(inFile, nullptr, SafeFile::kKeep)) return opened;
    File signature;
    if (const int opened = openInputFile(context, signature, detachedSignatureFile)) return opened;
    MsgInfo *result = nullptr;
    const int core = verifyDetachedCore(context, &files.input(), inFile, &signature, &result);
    std::unique_ptr<MsgInfo> owned(result);
    signature.Close();
    if (const int stored = files.finish(core)) return stored;
    if (core > WORV_GENERIC_WARNING) return core;
    *list = owned.release();
    return successResult(context, core, false);
}

}  // namespace

int orvVerifyDetachedSignatureGF(ORVctx *context, GenericFile *data, GenericFile *signature, MsgInfo **list) {
    return orvApiGuard(ORV_CATCH_API, [&] { return verifyDetachedCore(context, data, nullptr, signature, list); });
}

int orvVerifyDetachedSignatureFileAPI(ORVctx *context, const char *inFile, const char *detachedSignatureFile,
                                      MsgInfo **list) {
    return orvApiGuard(0, [&] { return verifyDetachedFile(context, inFile, detachedSignatureFile, list); });
}
