// Countersigning the signatures of a signed file, and verifying a
// countersignature.

#include "libutils/src/memfile.h"
#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/api/fileoperation.h"
#include "src/api/orvapi.h"
#include "src/api/orvctx.h"
#include "src/api/siginfo.h"
#include "src/src/net_threads.h"
#include "src/src/reportdocument.h"

namespace {

// Countersigns `target` (every signer when null) of the message on `input`
// into `output`. The message-type probe and the CMS and XML engines that
// countersign are not part of this build: a context that may sign gets
// EORV_NOT_IMPL.
int counterSignCore(ORVctx *context, SigInfo * /*target*/, GenericFile & /*input*/, GenericFile & /*output*/) {
    if (!context->authenticated) return EORV_API_NOT_INITED;
    if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    return EORV_NOT_IMPL;
}

// The countersignatures of `signature` depth first, each written to nowhere.
int counterSignCounterSignatures(ORVctx *context, SigInfo *signature, GenericFile &input) {
    int count = 0;
    if (const int r = orvGetCounterSignatureCount(signature, &count)) return r;
    for (int i = 0; i < count; ++i) {
        SigInfo *counterSignature = nullptr;
        if (const int r = orvGetCounterSignature(signature, i, &counterSignature)) return r;
        ZeroFile discard;
        if (const int r = counterSignCore(context, counterSignature, input, discard); r > WORV_GENERIC_WARNING)
            return r;
        if (const int r = counterSignCounterSignatures(context, counterSignature, input); r > WORV_GENERIC_WARNING)
            return r;
    }
    return ORV_OK;
}

// Every signature of an XML message, its countersignatures first; the
// document of the message collects them, so only the last signature's
// document goes to the output.
int counterSignXml(ORVctx *context, MsgInfo *msgInfo, GenericFile &input, GenericFile &output) {
    int count = 0;
    if (const int r = orvGetMessageSignatureCount(msgInfo, &count)) return r;
    // Nothing to countersign would leave an empty output reported as done.
    if (count == 0) return EORV_FILE_NOT_SGN_FOR_COUNTERSGN;
    for (int i = 0; i < count; ++i) {
        SigInfo *signature = nullptr;
        if (const int r = orvGetMessageSignature(msgInfo, i, &signature)) return r;
        if (const int r = counterSignCounterSignatures(context, signature, input)) return r;
        ZeroFile discard;
        GenericFile &target = i + 1 == count ? output : discard;
        if (const int r = counterSignCore(context, signature, input, target); r > WORV_GENERIC_WARNING) return r;
    }
    return ORV_OK;
}

// Keeps the PINs of the device for the length of one countersigning call,
// then lets the key manager forget them and close its session.
class PinsKeptForCall {
public:
    explicit PinsKeptForCall(KeyManager &keys) : keys_(keys) { keys_.wipePinsOnForget = 0; }
    ~PinsKeptForCall() {
        keys_.wipePinsOnForget = 1;
        keys_.forgetPinsAndCloseSession();
    }
    PinsKeptForCall(const PinsKeptForCall &) = delete;
    PinsKeptForCall &operator=(const PinsKeptForCall &) = delete;

private:
    KeyManager &keys_;
};

int counterSignFile(ORVctx *context, MsgInfo *msgInfo, const char *input, const char *output) {
    if (!context || !msgInfo || !input || !output) return EORV_API_INV_PAR;
    if (const int check = orvCheckCtx(context)) return check;
    importDownloadedCache(context->dbManager);
    context->resetCallState();
    FileOperation files(context, "RaportPrzetwarzaniaWiadomości");
    if (const int opened = files.open(input, output, SafeFile::kDelete)) return opened;
    PinsKeptForCall pins(context->keyManager);
    const int result = msgInfo->format == SIG_XML ? counterSignXml(context, msgInfo, files.input(), files.output())
                                                  : counterSignCore(context, nullptr, files.input(), files.output());
    if (result <= WORV_GENERIC_WARNING) files.commit();
    return result;
}

}  // namespace

// Both forms share the checks; the streamed and the in-memory cores differ
// only once the message's format is known.
int orvCounterSignAllSignaturesFileAPI(ORVctx *context, MsgInfo *msgInfo, const char *input, const char *output,
                                       int /*option*/) {
    return orvApiGuard(0, [&] { return counterSignFile(context, msgInfo, input, output); });
}

int orvCounterSignAllDetachedSignaturesFileAPI(ORVctx *context, MsgInfo *msgInfo, const char *input,
                                               const char *output, int /*option*/) {
    return orvApiGuard(0, [&] { return counterSignFile(context, msgInfo, input, output); });
}

// The signature verifier, whose OrvApiException codes are the results, is
// not part of this build.
int orvVerifyCounterSignatureAPI(ORVctx *context, SigInfo *sigInfo) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!context || !sigInfo) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(context)) return check;
        importDownloadedCache(context->dbManager);
        context->resetCallState();
        ReportDocument root(&context->report, "RaportOdbezpieczaniaWiadomości");
        writeUsedProfile(context);
        return EORV_NOT_IMPL;
    });
}
