// Countersigning the signatures of a signed file, and verifying a
// countersignature.

#include <cstring>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/api/messageformat.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportdocument.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/fileoperation.h"
#include "src/engine/keymanager.h"
#include "src/engine/net_threads.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/keysession.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/smimectx.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/xmlcalls.h"

namespace {

// The countersigning core of a file call: countersigns `target` (every
// signer when null) of the message on `input` into `output`, with signature
// timestamps on the new countersignatures when `timestamp`.
using CounterSignCore = int (*)(ORVctx *context, SigInfo *target, bool timestamp, GenericFile &input,
                                GenericFile &output);

// The message context aimed at `target` (every signer when null): 0, or
// EORV_INV_WRK_MODE for a target that is no CMS signature.
int aimAt(SMIMEctx &message, SigInfo *target) {
    message.countersignTarget = 0;
    if (!target) return ORV_OK;
    auto *properties = dynamic_cast<SignaturePropertiesPkcs7 *>(target->properties.get());
    if (!properties || !properties->signerInfo) return EORV_INV_WRK_MODE;
    std::vector<std::uint8_t> digest;
    properties->signerInfo->digest(1, digest);
    if (digest.size() != sizeof message.targetDigest) return EORV_INV_WRK_MODE;
    std::memcpy(message.targetDigest, digest.data(), sizeof message.targetDigest);
    message.targetParentValue = properties->parentSignatureValue;
    message.countersignTarget = properties->nestingLevel;
    return ORV_OK;
}

// The checks of a countersigning core before the format is known.
int mayCountersign(ORVctx *context) {
    if (!context->authenticated) return EORV_API_NOT_INITED;
    if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    return ORV_OK;
}

// The checks of a CMS format (SIG_SMIME, SIG_PKCS7_ENVELOPED_DATA or
// SIG_PKCS7_SIGNED_DATA) and the device session for signing.
int prepareCms(ORVctx *context, int format) {
    if (format == SIG_PKCS7_ENVELOPED_DATA) return EORV_FILE_NOT_SGN_FOR_COUNTERSGN;
    if (format == SIG_PKCS7_SIGNED_DATA) {
        const KeyManager &keys = context->keyManager;
        if (!keys.configurationPresent()) return EORV_CONF_NOT_PRES;
        if (!hasSigningKey(keys)) return EORV_SKEYS_NOT_PRES;
    }
    return openKeyDeviceSession(context, MSG_SIGN, EORV_SGN_PIN_NOT_PRES);
}

// A countersignature on the XML signature `target` in the document of its
// verification list, the document then written to `output`.
int counterSignXmlTarget(ORVctx *context, SigInfo *target, bool timestamp, GenericFile &output) {
    if (!target) return EORV_API_INV_PAR;
    auto *list = dynamic_cast<MsgInfoXml *>(target->message);
    auto *xml = list ? static_cast<OVxmlCtx *>(list->xmlContext.get()) : nullptr;
    if (!xml) return EORV_INV_WRK_MODE;
    const std::int32_t commitment = context->cfgManager.getIntOption(ORVOPT_COMMITMENT_TYPE_INDICATION);
    if (commitment != 0)
        if (const int r = ovXmlSetOption(xml, kXmlOptionCommitmentType, &commitment, sizeof commitment);
            r > WORV_GENERIC_WARNING)
            return r;
    if (const int r = ovXmlAddCounterSig(context, xml, target, timestamp ? 1 : 0); r > WORV_GENERIC_WARNING)
        return r;
    return ovXmlWriteDoc(xml, &output);
}

std::uint32_t counterSignMode(bool timestamp) { return MSG_COUNTER_SIGN | (timestamp ? MSG_ADD_TIME_STAMP : 0); }

// The update sequence through a message context: the content stays in the file.
int counterSignStreamed(ORVctx *context, SigInfo *target, bool timestamp, int format, GenericFile &input,
                        GenericFile &output) {
    switch (format) {
    case SIG_SMIME:
    case SIG_PKCS7_ENVELOPED_DATA:
    case SIG_PKCS7_SIGNED_DATA: {
        if (const int r = prepareCms(context, format)) return r;
        SMIMEctx message(false, &context->report);
        message.orvCtx = context;
        message.cmsMode = true;
        message.rawCms = format == SIG_PKCS7_SIGNED_DATA;
        if (const int r = aimAt(message, target)) return r;
        const int mode = static_cast<int>(counterSignMode(timestamp));
        if (const int r = message.updateInit(mode, &output); r > WORV_GENERIC_WARNING) return r;
        if (const int r = message.updateStep(&input, &output); r > WORV_GENERIC_WARNING) return r;
        if (const int r = message.updateFinish(&output); r > WORV_GENERIC_WARNING) return r;
        return ORV_OK;
    }
    case SIG_XML: return counterSignXmlTarget(context, target, timestamp, output);
    default: return EORV_NOT_IMPL_FORMAT;
    }
}

// The signed data read whole from `input`, as a ContentInfo or bare:
// countersigned in memory and written back in DER.
int counterSignInMemory(ORVctx *context, SigInfo *target, bool timestamp, GenericFile &input, GenericFile &output) {
    MemFile whole;
    std::int32_t copied = 0;
    if (input.CopyTo(whole, -1, &copied) != 0) return EORV_RD_INFILE;
    ContentInfo<SignedData> contentInfo;
    SignedData bare;
    SignedData *signedData = &contentInfo.content.inner;
    ASNobject *read = &contentInfo;
    whole.Seek(0);
    int r = contentInfo.read(whole);
    if (r == 0) {
        whole.Seek(0);
        read = &bare;
        signedData = &bare;
        r = bare.read(whole);
    }
    if (r == EASN_MEM) return EORV_MEM;
    if (r <= 0) return EORV_INV_ORV_MSG;
    if (read == &contentInfo && (contentInfo.contentType != oids::id_signedData || !contentInfo.contentPresent))
        return EORV_INV_ORV_MSG;

    SMIMEctx message(false, &context->report);
    message.orvCtx = context;
    message.cmsMode = true;
    message.rawCms = true;
    message.mode = static_cast<int>(counterSignMode(timestamp));
    if (const int aimed = aimAt(message, target)) return aimed;
    if (const int signedAll = message.addCountersignature(signedData); signedAll > WORV_GENERIC_WARNING)
        return signedAll;
    if (output.Seek(0) != 0) return EORV_WR_OUTFILE;
    if (read->write(output) <= 0) return EORV_WR_OUTFILE;
    return ORV_OK;
}

int counterSignDetached(ORVctx *context, SigInfo *target, bool timestamp, int format, GenericFile &input,
                        GenericFile &output) {
    int r = ORV_OK;
    switch (format) {
    case SIG_SMIME:
    case SIG_PKCS7_ENVELOPED_DATA:
    case SIG_PKCS7_SIGNED_DATA: {
        if (const int prepared = prepareCms(context, format)) return prepared;
        const std::int32_t at = input.Tell();
        r = counterSignInMemory(context, target, timestamp, input, output);
        if (r > WORV_GENERIC_WARNING) return r;
        input.Seek(at);
        break;
    }
    case SIG_XML:
        r = counterSignXmlTarget(context, target, timestamp, output);
        if (r > WORV_GENERIC_WARNING) return r;
        break;
    default: return EORV_NOT_IMPL;
    }
    const int stored = context->storeFetchedCertsAndCrls();
    return stored > WORV_GENERIC_WARNING ? stored : ORV_OK;
}

// The frame both cores share: the checks, the format probe, Base64 input
// read and written as Base64 with lines of 64 characters, the device
// session released on every way out.
template <int (*Formatted)(ORVctx *, SigInfo *, bool, int, GenericFile &, GenericFile &)>
int counterSignMessage(ORVctx *context, SigInfo *target, bool timestamp, GenericFile &input, GenericFile &output) {
    if (const int r = mayCountersign(context)) return r;
    KeyManagerSequenceGuard session(sessionKeyManager(context));
    if (input.Seek(0) != 0) return EORV_RD_INFILE;
    if (output.Seek(0) != 0) return EORV_WR_OUTFILE;
    return withMessageFormat(input, output, [&](int format, GenericFile &in, GenericFile &out) {
        return Formatted(context, target, timestamp, format, in, out);
    });
}

// The countersignatures of `signature` depth first, each written to nowhere.
int counterSignCounterSignatures(ORVctx *context, CounterSignCore core, bool timestamp, SigInfo *signature,
                                 GenericFile &input) {
    int count = 0;
    if (const int r = orvGetCounterSignatureCount(signature, &count)) return r;
    for (int i = 0; i < count; ++i) {
        SigInfo *counterSignature = nullptr;
        if (const int r = orvGetCounterSignature(signature, i, &counterSignature)) return r;
        ZeroFile discard;
        if (const int r = core(context, counterSignature, timestamp, input, discard); r > WORV_GENERIC_WARNING)
            return r;
        if (const int r = counterSignCounterSignatures(context, core, timestamp, counterSignature, input);
            r > WORV_GENERIC_WARNING)
            return r;
    }
    return ORV_OK;
}

// Every signature of an XML message, its countersignatures first; the
// document of the message collects them, so only the last signature's
// document goes to the output.
int counterSignXml(ORVctx *context, CounterSignCore core, bool timestamp, MsgInfo *msgInfo, GenericFile &input,
                   GenericFile &output) {
    int count = 0;
    if (const int r = orvGetMessageSignatureCount(msgInfo, &count)) return r;
    // Nothing to countersign would leave an empty output reported as done.
    if (count == 0) return EORV_FILE_NOT_SGN_FOR_COUNTERSGN;
    for (int i = 0; i < count; ++i) {
        SigInfo *signature = nullptr;
        if (const int r = orvGetMessageSignature(msgInfo, i, &signature)) return r;
        if (const int r = counterSignCounterSignatures(context, core, timestamp, signature, input)) return r;
        ZeroFile discard;
        GenericFile &target = i + 1 == count ? output : discard;
        if (const int r = core(context, signature, timestamp, input, target); r > WORV_GENERIC_WARNING) return r;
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

int counterSignFile(ORVctx *context, CounterSignCore core, MsgInfo *msgInfo, const char *input, const char *output,
                    int option) {
    if (!context || !msgInfo || !input || !output) return EORV_API_INV_PAR;
    if (const int check = orvCheckCtx(context)) return check;
    importDownloadedCache(context->dbManager);
    context->resetCallState();
    FileOperation files(context, "RaportPrzetwarzaniaWiadomości");
    if (const int opened = files.open(input, output, SafeFile::kDelete)) return opened;
    PinsKeptForCall pins(context->keyManager);
    const bool timestamp = option != 0;
    const int result = msgInfo->format == SIG_XML
                           ? counterSignXml(context, core, timestamp, msgInfo, files.input(), files.output())
                           : core(context, nullptr, timestamp, files.input(), files.output());
    if (result <= WORV_GENERIC_WARNING && !files.commit()) return EORV_WR_OUTFILE;
    return result;
}

}  // namespace

// `option` non-zero: the new countersignatures get signature timestamps.
int orvCounterSignAllSignaturesFileAPI(ORVctx *context, MsgInfo *msgInfo, const char *input, const char *output,
                                       int option) {
    return orvApiGuard(0, [&] {
        return counterSignFile(context, counterSignMessage<counterSignStreamed>, msgInfo, input, output, option);
    });
}

int orvCounterSignAllDetachedSignaturesFileAPI(ORVctx *context, MsgInfo *msgInfo, const char *input,
                                               const char *output, int option) {
    return orvApiGuard(0, [&] {
        return counterSignFile(context, counterSignMessage<counterSignDetached>, msgInfo, input, output, option);
    });
}

int orvVerifyCounterSignatureAPI(ORVctx *context, SigInfo *sigInfo) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!context || !sigInfo) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(context)) return check;
        importDownloadedCache(context->dbManager);
        context->resetCallState();
        ReportDocument root(&context->report, "RaportOdbezpieczaniaWiadomości");
        writeUsedProfile(context);
        try {
            SignatureVerifier verifier(context);
            verifier.verifySignatureETSI(sigInfo, sigInfo->properties.get(), nullptr, context->verifyTime.get());
        } catch (const OrvApiException &e) {
            return static_cast<int>(e.code);
        }
        return ORV_OK;
    });
}
