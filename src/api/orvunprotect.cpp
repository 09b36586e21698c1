// Unprotecting a message: decrypting it when it is enveloped, writing its
// content out and verifying every signature, in any format the engine reads.

#include <memory>
#include <new>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/messageformat.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/core/reportdocument.h"
#include "src/engine/fileoperation.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/api/asicread.h"
#include "src/messages/cmsunprotect.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/signerverdict.h"
#include "src/pdf/pdfsigner.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlcalls.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

// A PDF document: the PDF signer's verdicts of its signatures.
int unprotectPdf(ORVctx *context, GenericFile &in, MsgInfo **list) {
    std::vector<std::unique_ptr<SigInfo>> records;
    PdfSigner signer(context);
    // A verification warning ends here: the function still returns ORV_OK, and the verdicts travel
    // in the records.
    if (const int r = signer.verify(in, records); r > WORV_GENERIC_WARNING) return r;
    auto info = std::make_unique<MsgInfo>();
    info->format = SIG_PDF;
    // A starting value set before the records are appended; without signatures nothing is appended
    // and MSG_VER_SIGN is not set.
    info->status = SGN_OK;
    if (!records.empty()) info->type = MSG_VER_SIGN;
    // Each record's ownership passes on to appendRecord. `*list` is set only after the loop, so an
    // exception part way frees the result through `info`.
    for (std::unique_ptr<SigInfo> &record : records) appendRecord(*info, std::move(record));
    *list = info.release();
    return ORV_OK;
}

// The content of the first object of the first signature, or else the
// document (decrypted where it was encrypted).
int writeXmlContent(OVxmlCtx *xml, MsgInfo &list, GenericFile &out) {
    // Chooses what counts as the content. If the first signature has at least one object, object 0
    // is written; with no signature, or a first one without objects, the whole document is.
    if (!list.IsEmpty()) {
        SigInfo *first = list.GetHead();
        int objects = 0;
        if (const int r = ovXmlGetObjectCount(xml, first, &objects)) return r;
        if (objects > 0) return ovXmlGetObjectContent(xml, first, 0, &out);
    }
    return ovXmlWriteDoc(xml, &out);
}

// An XML document: decrypted and verified by the XML API, whose context
// the result list keeps.
int unprotectXml(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list) {
    OwnedXmlContext xml;
    if (const int r = createFormsXmlContext(context, xml)) return r;
    OVxmlDoc *doc = nullptr;
    if (const int r = addDocumentCopy(xml.get(), in, nullptr, XDOC_XML, &doc)) return r;
    // Taken before the move below empties `xml`. It stays usable because `result`, which keeps the
    // context, lives until the content has been written.
    OVxmlCtx *held = xml.get();
    MsgInfo *made = nullptr;
    const int verified = verifyXmlDocument(context, std::move(xml), doc, true, &made);
    if (verified > WORV_GENERIC_WARNING) return verified;
    std::unique_ptr<MsgInfo> result(made);
    if (const int r = writeXmlContent(held, *result, out); r > WORV_GENERIC_WARNING) return r;
    *list = result.release();
    // The verification code is returned, so a warning from it survives, while a warning from
    // writing the content is dropped.
    return verified;
}

// The file, memory and stream entry points all end here. unprotectInFrame is given the format
// detector and this lambda, which picks the reader for the kind found. The readers work on
// `source`, the stream the frame supplies, rather than on `in`.
int unprotectCore(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list, int digestOptional) {
    return unprotectInFrame(context, in, out, list, detectMessageFormat,
                            [&](int kind, bool decryptOnly, GenericFile &source) {
                                switch (kind) {
                                case SIG_SMIME:
                                case SIG_PKCS7_ENVELOPED_DATA:
                                case SIG_PKCS7_SIGNED_DATA:
                                    // Only the CMS route uses `decryptOnly` and `digestOptional`.
                                    return unprotectCmsMessage(context, kind, decryptOnly, source, out, list,
                                                               digestOptional);
                                case SIG_ORV: return unprotectTextFormMessage(context, &source, &out, nullptr, list);
                                // The PDF route is not given `out`, so it delivers verdicts and no
                                // content.
                                case SIG_PDF: return unprotectPdf(context, source, list);
                                case SIG_XML: return unprotectXml(context, source, out, list);
                                case SIG_ZIP: return readAsicS(context, &source, &out, list);
                                default: return EORV_INTERNAL_ERROR;
                                }
                            });
}

int unprotectFile(ORVctx *context, const char *inFile, const char *outFile, MsgInfo **list) {
    if (list) *list = nullptr;
    if (const int check = orvCheckCtx(context)) return check;
    if (!inFile || !list) return EORV_API_INV_PAR;
    beginFileOperation(context);
    FileOperation files(context, "RaportOdbezpieczaniaWiadomości", false);
    if (const int opened = files.open(inFile, outFile, SafeFile::kWipe, "wb")) return opened;
    // `outFile` may be null, unlike `inFile`: the readers still need a stream to write to, so the
    // content then goes to this ZeroFile instead of the output file.
    ZeroFile discard;
    GenericFile &output = outFile ? static_cast<GenericFile &>(files.output()) : discard;
    MsgInfo *result = nullptr;
    const int core = unprotectCore(context, files.input(), output, &result, 0);
    // Wrapped before finish is called, since the error returns below would otherwise leak a list
    // that the core has made.
    std::unique_ptr<MsgInfo> owned(result);
    // finish runs for a failed core too, and its nonzero code comes first; when it returns 0, the
    // core's own error is returned by the next check.
    if (const int stored = files.finish(core)) return stored;
    if (core > WORV_GENERIC_WARNING) return core;
    *list = owned.release();
    return successResult(context, core, false);
}

int unprotectMemory(ORVctx *context, const std::uint8_t *data, int length, std::uint8_t **content,
                    int *contentLength, MsgInfo **list) {
    if (list) *list = nullptr;
    if (const int check = orvCheckCtx(context)) return check;
    if (!data || length < 0 || !content || !contentLength || !list) return EORV_API_INV_PAR;
    *content = nullptr;
    *contentLength = 0;
    beginFileOperation(context);
    ReportDocument root(&context->report, "RaportOdbezpieczaniaWiadomości");
    MemFile in(const_cast<std::uint8_t *>(data), length, false);
    MemFile out;
    MsgInfo *result = nullptr;
    const int core = unprotectCore(context, in, out, &result, 0);
    std::unique_ptr<MsgInfo> owned(result);
    // On an error `owned` frees the list and the caller keeps the null and zero outputs; a warning
    // still delivers both content and list.
    if (core > WORV_GENERIC_WARNING) return core;
    const std::int32_t size = out.GetSize();
    if (size < 0) return EORV_INTERNAL_ERROR;
    *contentLength = size;
    *content = out.Detach();
    *list = owned.release();
    return successResult(context, core, false);
}

}  // namespace

int orvUnprotectMessageMemAPI(ORVctx *context, const std::uint8_t *data, int length, std::uint8_t **content,
                              int *contentLength, MsgInfo **list) {
    return orvApiGuard(ORV_CATCH_API | ORV_CATCH_STD, [&] {
        // Caught inside the guard, so running out of memory yields EORV_MEM before the guard's own
        // ORV_CATCH_STD handling can see the exception.
        try {
            return unprotectMemory(context, data, length, content, contentLength, list);
        } catch (const std::bad_alloc &) {
            return EORV_MEM;
        }
    });
}

// Works straight on the given streams, without the beginFileOperation, report document and
// successResult steps of the other two entry points. `digestOptional` comes from the caller here,
// where those two pass 0.
int orvUnprotectMessageGF(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list, int digestOptional) {
    return orvApiGuard(ORV_CATCH_API, [&] { return unprotectCore(context, in, out, list, digestOptional); });
}

int orvUnprotectMessageFileAPI(ORVctx *context, const char *inFile, const char *outFile, MsgInfo **list) {
    return orvApiGuard(0, [&] { return unprotectFile(context, inFile, outFile, list); });
}
