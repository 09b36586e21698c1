// Adding to signed files: a further signature to a signed message or to a
// detached signature, signature timestamps to a detached signature, and
// the long and archive forms of the signers of either.

#include <cstdint>

#include "libutils/src/memfile.h"
#include "src/base/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/engine/orvapi_engine.h"
#include "src/api/messageformat.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/validation/crtcache.h"
#include "src/engine/fileoperation.h"
#include "src/engine/keymanager.h"
#include "src/engine/optionoverride.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/keysession.h"
#include "src/messages/msgctxhandle.h"
#include "src/messages/orvmsgsignature.h"
#include "src/messages/smimectx.h"
#include "src/pdf/pdfsigner.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlcalls.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

constexpr std::uint32_t kMaySign = 2;
constexpr char kProtectionRoot[] = "RaportZabezpieczaniaWiadomości";
constexpr char kProcessingRoot[] = "RaportPrzetwarzaniaWiadomości";


int signingMode(bool addTimeStamp) { return static_cast<int>(MSG_SIGN | (addTimeStamp ? MSG_ADD_TIME_STAMP : 0)); }

// The update triple of a message context from `in` into `out`: the first
// result above 10, else 0.
int runUpdate(SMIMEctx &message, int mode, GenericFile &in, GenericFile &out) {
    if (const int r = message.updateInit(mode, &out); r > WORV_GENERIC_WARNING) return r;
    if (const int r = message.updateStep(&in, &out); r > WORV_GENERIC_WARNING) return r;
    if (const int r = message.updateFinish(&out); r > WORV_GENERIC_WARNING) return r;
    return ORV_OK;
}

// The device session for signing with the context's key, after the checks
// that the key manager is configured and holds the key with its certificate.
int openSigningSession(ORVctx *context, int mode) {
    const KeyManager &keys = context->keyManager;
    if (!keys.configurationPresent()) return EORV_CONF_NOT_PRES;
    if (!hasSigningKey(keys)) return EORV_SKEYS_NOT_PRES;
    return openKeyDeviceSession(context, static_cast<std::uint32_t>(mode), EORV_SGN_PIN_NOT_PRES);
}

// ---- the long and archive forms of a signed message ----

int addFormCms(ORVctx *context, int mode, int kind, GenericFile &in, GenericFile &out, ORVctx *tsCtx) {
    const KeyManager &keys = context->keyManager;
    if (!keys.configurationPresent()) return EORV_CONF_NOT_PRES;
    // Without a timestamp context the archive timestamp request is signed
    // with the context's key.
    const bool signsRequests = mode == static_cast<int>(MSG_ADD_ARCHIVE) && !tsCtx;
    if (signsRequests) {
        if (!(context->keyUsage & kMaySign)) return EORV_KEYS_NOT_PRES;
        if (!hasSigningKey(keys)) return EORV_SKEYS_NOT_PRES;
    }
    SMIMEctx message(false, &context->report);
    message.orvCtx = context;
    message.tsaCtx = tsCtx;
    message.cmsMode = true;
    message.rawCms = kind != SIG_SMIME;
    if (message.rawCms) {
        if (kind != SIG_PKCS7_SIGNED_DATA) return EORV_INV_ORV_MSG;
        if (signsRequests)
            if (const int r = openKeyDeviceSession(context, static_cast<std::uint32_t>(mode), EORV_SGN_PIN_NOT_PRES))
                return r;
    }
    return runUpdate(message, mode, in, out);
}

int addFormPdf(ORVctx *context, int mode, GenericFile &in, GenericFile &out, ORVctx *tsCtx) {
    PdfSigner signer(context);
    if (in.Seek(0) != 0) return EORV_RD_INFILE;
    return mode == static_cast<int>(MSG_ADD_LONG) ? signer.addLongForm(in, out) : signer.addLtvForm(in, out, tsCtx);
}

int addFormFormatted(ORVctx *context, int mode, int kind, GenericFile &in, GenericFile &out, ORVctx *tsCtx) {
    switch (kind) {
    case SIG_SMIME:
    case SIG_PKCS7_ENVELOPED_DATA:
    case SIG_PKCS7_SIGNED_DATA: return addFormCms(context, mode, kind, in, out, tsCtx);
    case SIG_XML: {
        OwnedXmlContext xml;
        if (const int r = createFormsXmlContext(context, xml)) return r;
        OVxmlDoc *doc = nullptr;
        if (const int r = addDocumentCopy(xml.get(), in, nullptr, XDOC_XML, &doc)) return r;
        return extendXmlSignatures(context, xml.get(), mode, tsCtx, doc, out);
    }
    case SIG_PDF: return addFormPdf(context, mode, in, out, tsCtx);
    default: return EORV_NOT_IMPL;
    }
}

int addFormCore(ORVctx *context, int mode, GenericFile *in, GenericFile *out, ORVctx *tsCtx) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!in || !out || !formMode(mode)) return EORV_API_INV_PAR;
    if (in->Seek(0) != 0) return EORV_RD_INFILE;
    if (out->Seek(0) != 0) return EORV_WR_OUTFILE;
    KeyManagerSequenceGuard session(sessionKeyManager(context));
    return withMessageFormat(*in, *out, [&](int kind, GenericFile &input, GenericFile &output) {
        return addFormFormatted(context, mode, kind, input, output, tsCtx);
    });
}

// ---- a further signature on a signed message ----

int addXmlSignature(ORVctx *context, OwnedXmlContext xml, OVxmlDoc *signature, bool addTimeStamp, GenericFile &out) {
    if (const int r = ovXmlAddSignature(context, xml.get(), signature, addTimeStamp ? 1 : 0); r > WORV_GENERIC_WARNING)
        return r;
    return ovXmlWriteDoc(xml.get(), &out);
}

int addSignatureFormatted(ORVctx *context, int kind, bool addTimeStamp, GenericFile &in, GenericFile &out) {
    if (kind == SIG_PKCS7_ENVELOPED_DATA) {
        context->report.entry(ReportEntryTag::error())
            << "Dodawanie podpisu nie jest wspierane dla zaszyfrowanych wiadomości";
        return EORV_INV_ORV_MSG;
    }
    if (kind == SIG_XML) {
        OwnedXmlContext xml;
        if (const int r = createSigningXmlContext(context, xml)) return r;
        OVxmlDoc *signature = nullptr;
        if (const int r = addDocumentCopy(xml.get(), in, nullptr, XDOC_XML, &signature)) return r;
        const int r = addXmlSignature(context, std::move(xml), signature, addTimeStamp, out);
        return r > WORV_GENERIC_WARNING ? r : ORV_OK;
    }
    if (kind != SIG_SMIME && kind != SIG_PKCS7_SIGNED_DATA) {
        context->report.entry(ReportEntryTag::error()) << "Dodawanie podpisu nie jest wspierane dla tego formatu";
        return EORV_INV_ORV_MSG;
    }
    const int mode = signingMode(addTimeStamp);
    SMIMEctx message(false, &context->report);
    message.orvCtx = context;
    message.cmsMode = true;
    message.rawCms = kind == SIG_PKCS7_SIGNED_DATA;
    if (message.rawCms)
        if (const int r = openSigningSession(context, mode)) return r;
    return runUpdate(message, mode, in, out);
}

int addSignatureCore(ORVctx *context, GenericFile *in, GenericFile *out, bool addTimeStamp) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!context->initialised) return EORV_API_NOT_INITED;
    if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    if (!in || !out) return EORV_API_INV_PAR;
    if (in->Seek(0) != 0) return EORV_RD_INFILE;
    if (out->Seek(0) != 0) return EORV_WR_OUTFILE;
    KeyManagerSequenceGuard session(sessionKeyManager(context));
    return withMessageFormat(*in, *out, [&](int kind, GenericFile &input, GenericFile &output) {
        return addSignatureFormatted(context, kind, addTimeStamp, input, output);
    });
}

// ---- a further signature on a detached signature ----

// The context's signature of `data` as a new signer of the CMS signature
// on `signature`.
int addDetachedCms(ORVctx *context, GenericFile &data, GenericFile &signature, GenericFile &out, bool addTimeStamp) {
    OptionOverride wholeContentInfo(context->cfgManager, ORVOPT_CONTENT_INFO_OUTPUT, 1);
    MessageContext handle;
    if (const int r = orvCreateMsgCtx(&handle.message, context); r > WORV_GENERIC_WARNING) return r;
    if (const int r = orvProcessMsgInit(handle.message, signingMode(addTimeStamp)); r > WORV_GENERIC_WARNING) return r;
    ZeroFile discard;
    if (const int r = orvProcessMsgStep(handle.message, &data, &discard); r > WORV_GENERIC_WARNING) return r;
    if (const int r = orvProcessMsgFinish(handle.message, &discard); r > WORV_GENERIC_WARNING) return r;
    const int r = orvAddDetachedMsgSignatureGF(handle.message, &signature, &out);
    return r > WORV_GENERIC_WARNING ? r : ORV_OK;
}

int addDetachedCore(ORVctx *context, GenericFile *data, const char *dataName, GenericFile *signature,
                    GenericFile *out, bool addTimeStamp) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!context->initialised) return EORV_API_NOT_INITED;
    if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    if (!data || !signature || !out) return EORV_API_INV_PAR;
    if (!context->keyManager.configurationPresent()) return EORV_CONF_NOT_PRES;
    if (!hasSigningKey(context->keyManager)) return EORV_SKEYS_NOT_PRES;
    int kind = 0;
    bool base64 = false;
    if (signature->Seek(0) != 0) return EORV_RD_INFILE;
    if (const int detected = detectMessageFormat(*signature, kind, base64)) return detected;
    if (data->Seek(0) != 0 || signature->Seek(0) != 0) return EORV_RD_INFILE;
    if (out->Seek(0) != 0) return EORV_WR_OUTFILE;
    if (kind != SIG_XML) return addDetachedCms(context, *data, *signature, *out, addTimeStamp);
    // The message API reads and writes a Base64 CMS signature as Base64 itself.
    return withBase64(base64, *signature, *out, [&](GenericFile &input, GenericFile &output) {
        OwnedXmlContext xml;
        if (const int r = createSigningXmlContext(context, xml)) return r;
        OVxmlDoc *document = nullptr;
        if (const int r = addDetachedDocuments(xml.get(), *data, dataName, input, &document)) return r;
        const int r = addXmlSignature(context, std::move(xml), document, addTimeStamp, output);
        return r > WORV_GENERIC_WARNING ? r : ORV_OK;
    });
}

// ---- signature timestamps on a detached signature ----

int timeStampDetachedCore(ORVctx *context, ORVctx *tsCtx, GenericFile *in, GenericFile *out) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!context->initialised) return EORV_API_NOT_INITED;
    if (!in || !out) return EORV_API_INV_PAR;
    if (in->Seek(0) != 0) return EORV_RD_INFILE;
    if (out->Seek(0) != 0) return EORV_WR_OUTFILE;
    OptionOverride wholeContentInfo(context->cfgManager, ORVOPT_CONTENT_INFO_OUTPUT, 1);
    int kind = 0;
    bool base64 = false;
    if (const int detected = detectMessageFormat(*in, kind, base64)) return detected;
    if (kind == SIG_XML) {
        const int r = withBase64(base64, *in, *out, [&](GenericFile &input, GenericFile &output) {
            return timeStampXmlSignature(context, tsCtx, input, output);
        });
        return r > WORV_GENERIC_WARNING ? r : ORV_OK;
    }
    // The message API reads and writes a Base64 CMS signature as Base64 itself.
    MessageContext handle;
    if (const int r = orvCreateMsgCtx(&handle.message, context); r > WORV_GENERIC_WARNING) return r;
    const int r = orvTimeStampMsgSignatureGF(handle.message, tsCtx, in, out);
    return r > WORV_GENERIC_WARNING ? r : ORV_OK;
}

// ---- the file operations ----

// Option 23 (the certificate cache) off while `core` runs and on again
// after it when it was on: the core's result, or the failure of reading or
// setting the option.
template <class Core>
int withoutCertificateCache(ORVctx *context, Core &&core) {
    int cache = 0;
    if (const int r = orvGetOptionInt(context, ORVOPT_CRT_CACHE, &cache); r > WORV_GENERIC_WARNING) return r;
    if (cache == 0) return core();
    if (context->cfgManager.setOption(ORVOPT_CRT_CACHE, 0, false) == -2) return EORV_MEM;
    const int result = core();
    if (context->cfgManager.setOption(ORVOPT_CRT_CACHE, cache, false) == -2) return EORV_MEM;
    return result;
}

// `core` with the timestamp context, when given, holding its own report of
// the call: its warnings cleared, its report emptied under its own root
// with its profile; a wrong context gives its check's code.
template <class Core>
int withTimeStampContext(ORVctx *tsCtx, Core &&core) {
    if (!tsCtx) return core();
    if (const int check = orvCheckCtx(tsCtx)) return check;
    tsCtx->resetCallState();
    ReportDocument root(&tsCtx->report, kProtectionRoot);
    writeUsedProfile(tsCtx);
    return core();
}

struct FrameRules {
    const char *root;
    bool usedProfile;
    std::int32_t removal;
    const char *outputMode;
    // A core result from 1 to 10 is returned as it is.
    bool keepLow;
};

constexpr FrameRules kOnSignedMessage{kProtectionRoot, true, SafeFile::kWipe, "wb", true};
constexpr FrameRules kArchiveOnSignedMessage{kProtectionRoot, true, SafeFile::kWipe, "wb+", true};

// The frame of the file operations: the inputs (`second` may be absent),
// the output, the core on their streams (the second input's null when
// absent), storing of the fetched data, the commit.
template <class Core>
int runFileOperation(ORVctx *context, const FrameRules &rules, const char *input, const char *second,
                     bool secondRequired, const char *output, Core &&core) {
    if (const int check = orvCheckCtx(context)) return check;
    if (!input || !output || (secondRequired && !second)) return EORV_API_INV_PAR;
    beginFileOperation(context);
    FileOperation files(context, rules.root, rules.usedProfile);
    if (const int opened = files.open(input, nullptr, SafeFile::kKeep)) return opened;
    File secondFile;
    if (secondRequired)
        if (const int opened = openInputFile(context, secondFile, second)) return opened;
    if (const int opened = files.openOutput(output, rules.removal, rules.outputMode)) return opened;
    const int result = core(files.input(), secondRequired ? &secondFile : nullptr, files.output());
    secondFile.Close();
    if (const int stored = files.finish(result)) return stored;
    if (result > WORV_GENERIC_WARNING) return result;
    return successResult(context, result, rules.keepLow);
}

int addSignedMessageForm(ORVctx *context, int mode, const char *inFile, const char *outFile, ORVctx *tsCtx) {
    const FrameRules &rules =
        mode == static_cast<int>(MSG_ADD_ARCHIVE) ? kArchiveOnSignedMessage : kOnSignedMessage;
    return runFileOperation(context, rules, inFile, nullptr, false, outFile,
                            [&](GenericFile &in, GenericFile *, GenericFile &out) {
                                return withTimeStampContext(tsCtx, [&] {
                                    return withoutCertificateCache(
                                        context, [&] { return addFormCore(context, mode, &in, &out, tsCtx); });
                                });
                            });
}

int addDetachedForm(ORVctx *context, int mode, bool usedProfile, const char *inFile, const char *signatureFile,
                    const char *outFile, ORVctx *tsCtx) {
    const FrameRules rules{kProcessingRoot, usedProfile, SafeFile::kDelete, "wb+", false};
    return runFileOperation(context, rules, inFile, signatureFile, true, outFile,
                            [&](GenericFile &data, GenericFile *signature, GenericFile &out) {
                                return withTimeStampContext(tsCtx, [&] {
                                    return orvAddArchiveFormDetachedSignatureGF(context, mode, &data, signature,
                                                                                &out, tsCtx);
                                });
                            });
}

}  // namespace

int orvAddFormMessageGF(ORVctx *context, int mode, GenericFile *in, GenericFile *out, ORVctx *tsCtx) {
    return orvApiGuard(ORV_CATCH_API, [&] { return addFormCore(context, mode, in, out, tsCtx); });
}

int orvAddMessageSignatureGF(ORVctx *context, GenericFile *in, GenericFile *out, int addTimeStamp) {
    return orvApiGuard(ORV_CATCH_API, [&] { return addSignatureCore(context, in, out, addTimeStamp != 0); });
}

int orvAddDetachedSignatureGF(ORVctx *context, GenericFile *data, GenericFile *signature, GenericFile *out,
                              int addTimeStamp) {
    return orvApiGuard(ORV_CATCH_API,
                       [&] { return addDetachedCore(context, data, nullptr, signature, out, addTimeStamp != 0); });
}

int orvTimeStampDetachedSignatureGF(ORVctx *context, ORVctx *tsCtx, GenericFile *in, GenericFile *out) {
    return orvApiGuard(ORV_CATCH_API, [&] { return timeStampDetachedCore(context, tsCtx, in, out); });
}

int orvAddArchiveFormFileAPI(ORVctx *context, const char *inFile, const char *outFile, ORVctx *tsCtx) {
    return orvApiGuard(0, [&] {
        return addSignedMessageForm(context, static_cast<int>(MSG_ADD_ARCHIVE), inFile, outFile, tsCtx);
    });
}

int orvAddLongFormFileAPI(ORVctx *context, const char *inFile, const char *outFile) {
    return orvApiGuard(0, [&] {
        return addSignedMessageForm(context, static_cast<int>(MSG_ADD_LONG), inFile, outFile, nullptr);
    });
}

int orvAddMessageSignatureFileAPI(ORVctx *context, const char *inFile, const char *outFile, int addTimeStamp) {
    return orvApiGuard(0, [&] {
        return runFileOperation(context, kOnSignedMessage, inFile, nullptr, false, outFile,
                                [&](GenericFile &in, GenericFile *, GenericFile &out) {
                                    return addSignatureCore(context, &in, &out, addTimeStamp != 0);
                                });
    });
}

int orvAddDetachedArchiveFormFileAPI(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                                     const char *outFile, ORVctx *tsCtx) {
    return orvApiGuard(0, [&] {
        return addDetachedForm(context, static_cast<int>(MSG_ADD_ARCHIVE), true, inFile, inDetachedSignatureFile,
                               outFile, tsCtx);
    });
}

int orvAddDetachedLongFormFileAPI(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                                  const char *outFile) {
    return orvApiGuard(0, [&] {
        return addDetachedForm(context, static_cast<int>(MSG_ADD_LONG), false, inFile, inDetachedSignatureFile,
                               outFile, nullptr);
    });
}

int orvAddDetachedSignatureFileAPI(ORVctx *context, const char *inFile, const char *inDetachedSignatureFile,
                                   const char *outFile, int addTimeStamp) {
    return orvApiGuard(0, [&] {
        const FrameRules rules{kProcessingRoot, false, SafeFile::kDelete, "wb+", false};
        return runFileOperation(context, rules, inFile, inDetachedSignatureFile, true, outFile,
                                [&](GenericFile &data, GenericFile *signature, GenericFile &out) {
                                    return addDetachedCore(context, &data, inFile, signature, &out,
                                                           addTimeStamp != 0);
                                });
    });
}

int orvTimeStampDetachedSignatureFileAPI(ORVctx *context, ORVctx *tsCtx, const char *inFile, const char *outFile) {
    return orvApiGuard(0, [&] {
        const FrameRules rules{kProcessingRoot, false, SafeFile::kDelete, "wb+", false};
        return runFileOperation(context, rules, inFile, nullptr, false, outFile,
                                [&](GenericFile &in, GenericFile *, GenericFile &out) {
                                    return withTimeStampContext(
                                        tsCtx, [&] { return timeStampDetachedCore(context, tsCtx, &in, &out); });
                                });
    });
}
