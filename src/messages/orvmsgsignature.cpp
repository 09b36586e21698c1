// The message API on existing CMS signatures: verification against a
// message context's digests, adding a signer, signature timestamps and the
// long and archive forms.

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/optionoverride.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/existingsignature.h"
#include "src/messages/formacceptance.h"
#include "src/messages/keysession.h"
#include "src/messages/msgctxhandle.h"
#include "src/messages/orvapi_messages.h"
#include "src/messages/orvmsgsignature.h"
#include "src/messages/setplacement.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/signerverdict.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamptokenlist.h"
#include "src/misc/messagedigests.h"

namespace {
constexpr const char kVididUnit[] = "src/api/smimectx";

constexpr std::uint32_t kMaySign = 2;
// The key of a bare signature check (MsgProcessCtx::typeOfKey).
constexpr std::uint8_t kRsaKey = 0;
constexpr std::uint8_t kEcKey = 1;
// A bare signature value longer than this is no signature.
constexpr std::int32_t kBareSignatureLimit = 65536;

constexpr char kVerificationError[] = "Błąd podczas weryfikacji podpisu: ";
constexpr char kNoDigest[] = "Brak obliczonego skrótu z wiadomości";
constexpr char kDetachedWithData[] = "Podpis odłączony zawiera dane";
constexpr char kNoSignatures[] = "Wskazany dokument nie zawiera podpisów.";

bool has(int mode, std::uint32_t bits) { return (static_cast<std::uint32_t>(mode) & bits) != 0; }

// The message context, then its engine context: 0 or the code of the check.
int checkContexts(const SMIMEctx *msgCtx) {
    if (checkMsgCtx(msgCtx)) return EORV_API_INV_PAR;
    return orvCheckCtx(msgCtx->orvCtx);
}

// The "E" entry holding the "E" entry of a verification error.
void reportVerificationError(ORVctx *ctx, const char *text) {
    ctx->report.openElement(ReportEntryTag::error()).entry(ReportEntryTag::error())
        << std::string(kVerificationError) + text;
}

int verificationError(ORVctx *ctx, const char *text, int code) {
    reportVerificationError(ctx, text);
    return code;
}

// The certificates and revocation data the call fetched, stored: 0 or the failure.
int storeFetched(ORVctx *ctx) {
    const int stored = ctx->storeFetchedCertsAndCrls();
    return stored > WORV_GENERIC_WARNING ? stored : ORV_OK;
}

// The digest the message context computed for `hash`, finished on a copy
// of the running one: false when it did not compute it.
bool computedDigest(SMIMEctx &msgCtx, int hash, LaWipedBytes &out) {
    MsgProcessCtx *state = msgCtx.primaryMsgCtx();
    MessageDigestCtx *running = state ? state->digests.find(hash) : nullptr;
    if (!running) return false;
    std::unique_ptr<MessageDigestCtx> copy;
    if (!running->finished()) {
        copy = running->clone();
        copy->finish();
    }
    std::string value;
    VIDID_UNIT_ASSERT((copy ? *copy : *running).result(value));
    out.assign(value.begin(), value.end());
    laSecureZero(value.data(), value.size());
    return true;
}

int hashInForce(ORVctx *ctx) { return ctx->cfgManager.getHashAlgo(false, true, false); }

// The whole `stream` from its start: false when it cannot be read or is too
// long for a signature value.
bool readWhole(GenericFile &stream, LaWipedBytes &out) {
    if (stream.Seek(0) != 0) return false;
    std::uint8_t block[4096];
    // One buffer for all: no copy is left behind unwiped.
    out.reserve(static_cast<std::size_t>(kBareSignatureLimit) + sizeof block);
    for (;;) {
        std::int32_t got = 0;
        if (stream.Read(static_cast<std::int32_t>(sizeof block), block, &got) != 0 || got < 0) return false;
        if (got == 0) break;
        out.insert(out.end(), block, block + got);
        if (out.size() > static_cast<std::size_t>(kBareSignatureLimit)) break;
    }
    laSecureZero(block, sizeof block);
    return !out.empty() && out.size() <= static_cast<std::size_t>(kBareSignatureLimit);
}

// The bare signature `value` of `digest` (of `hash`) checked with the key of
// the message context's state into a new record: 0, or EORV_INV_WRK_MODE
// for a key of another kind. `ecAllowed` admits EC keys besides RSA.
int verifyBareSignature(SMIMEctx &msgCtx, const LaWipedBytes &value, const LaWipedBytes &digest, int hash, bool ecAllowed,
                        std::unique_ptr<SigInfo> &record) {
    ORVctx *ctx = msgCtx.orvCtx;
    MsgProcessCtx &state = *msgCtx.primaryMsgCtx();
    const auto valueLength = static_cast<int>(value.size());
    const auto digestLength = static_cast<int>(digest.size());
    int reason = 0;
    bool correct = false;
    if (state.typeOfKey == kRsaKey) {
        correct =
            SignatureVerifier::verifyRsaSignatureValue(ctx, state.rsaRecipientKey, value.data(), valueLength,
                                                       digest.data(), digestLength, hash, reason);
    } else if (ecAllowed && state.typeOfKey == kEcKey) {
        if (!state.ecRecipientKey.setDomain(state.ecRecipientParameters)) return EORV_INV_WRK_MODE;
        correct = SignatureVerifier::verifyEcSignatureValue(ctx, state.ecRecipientKey, value.data(), valueLength,
                                                            digest.data(), digestLength, hash, reason);
    } else {
        return EORV_INV_WRK_MODE;
    }
    record = std::make_unique<SigInfo>();
    record->status = correct ? SGN_OK : SGN_INV;
    record->reason = correct ? 0 : reason;
    return ORV_OK;
}

// A record that keeps the signed data its properties point into.
class SigInfoWithMessage : public SigInfo {
public:
    ~SigInfoWithMessage() override { properties.reset(); }

    std::unique_ptr<ContentInfo<SignedData>> message;
};

// The existing signature of a call that needs it detached: 0, the reading
// failure, or EORV_INV_WRK_MODE with its entry when it carries the data.
int readDetached(ORVctx *ctx, GenericFile &stream, ExistingSignature &existing) {
    if (const int read = existing.read(stream)) return read;
    if (existing.encapsulatesContent()) return verificationError(ctx, kDetachedWithData, EORV_INV_WRK_MODE);
    return ORV_OK;
}

// The PDF signer's validation data of the document handed to the
// properties of a signature whose long form is made: as signature and as
// archive timestamps.
void handDocumentValidationData(ORVctx *ctx, SignatureProperties &properties) {
    if (!ctx->docValidationData) return;
    for (const std::shared_ptr<TimeStampToken> &token : *ctx->docValidationData) {
        properties.addSignatureTimeStamp(token);
        properties.addArchiveTimeStamp(token);
    }
}

// ---- adding a signer ----

// A copy of `certificate` placed in `set` (what was received keeps its
// order) unless the set holds it.
void mergeCertificate(ASNsetList<SignedCertificate> &set, SignedCertificate &certificate) {
    for (ListPosition pos = set.GetHeadPosition(); pos;)
        if (*set.GetNext(pos) == certificate) return;
    placeInSet(set, std::make_unique<SignedCertificate>(certificate));
}

// A copy of `algorithm` placed in `set` unless the set names its digest
// (with or without parameters).
void mergeDigestAlgorithm(ASNsetList<AlgorithmIdentifier> &set, AlgorithmIdentifier &algorithm) {
    for (ListPosition pos = set.GetHeadPosition(); pos;)
        if (set.GetNext(pos)->algorithm == algorithm.algorithm) return;
    auto copy = std::make_unique<AlgorithmIdentifier>(TAG_SEQUENCE);
    if (copy->ASNobject::assign(algorithm, 0) != 1) throw std::bad_alloc();
    placeInSet(set, std::move(copy));
}

// The message context's new signer with its digest algorithms (and its
// certificates when it includes them) joined to `target`: 0, or
// EORV_INV_WRK_MODE when the context signed nothing.
int addNewSigner(SignedData &target, SignedData &made) {
    if (made.signerInfos.IsEmpty()) return EORV_INV_WRK_MODE;
    SignerInfo *signer = made.signerInfos.GetHead();
    for (ListPosition pos = made.digestAlgorithms.GetHeadPosition(); pos;)
        mergeDigestAlgorithm(target.digestAlgorithms, *made.digestAlgorithms.GetNext(pos));
    if (made.certificatesPresent) {
        if (target.certificatesPresent && target.setMemberAsReceived(false)) target.certificates.asRead = true;
        for (ListPosition pos = made.certificates.GetHeadPosition(); pos;)
            mergeCertificate(target.certificates, *made.certificates.GetNext(pos));
        target.certificatesPresent = true;
    }
    // A signer of a later version raises the SignedData's (RFC 5652 5.1).
    if (target.version.equalsUint64(1) && !made.version.equalsUint64(1)) target.version.copyFrom(made.version);
    auto copy = std::make_unique<SignerInfo>();
    if (copy->ASNobject::assign(*signer, 0) != 1) throw std::bad_alloc();
    placeInSet(target.signerInfos, std::move(copy));
    return ORV_OK;
}

// ---- the long and archive forms ----

// Every signer of `signedData` verified for the form of `mode` and
// completed: 0, or EORV_ADD_ARCHIVE_ERROR at the first signer refused, or
// the failure of a completion. `detached`: the rules of a detached signature.
int completeSigners(SMIMEctx &msgCtx, int mode, SignedData &signedData, ORVctx *tsCtx, bool detached) {
    ORVctx *ctx = msgCtx.orvCtx;
    int number = 0;
    for (ListPosition pos = signedData.signerInfos.GetHeadPosition(); pos;) {
        SignerInfo *signer = signedData.signerInfos.GetNext(pos);
        ReportDocument element(&ctx->report, signerElementPhrase(++number).c_str());
        std::unique_ptr<SigInfo> record = signerRecord(ctx, &msgCtx, signedData, *signer, false);
        handDocumentValidationData(ctx, *record->properties);
        SignatureVerifier verifier(ctx);
        verifier.collectValidationData = true;
        verifyRecord(ctx, verifier, *record);
        if (!verdictAllowsForms(ctx, *record))
            return reportFormRefusal(ctx, *record, detached ? ReportEntryTag::error() : ReportEntryTag::info());
        int completed = ORV_OK;
        if (mode == static_cast<int>(MSG_ADD_ARCHIVE))
            completed = verifier.completeArchiveForm(record->properties.get(), tsCtx);
        else if (!detached || record->form < SIGF_X_LONG)
            completed = verifier.completeLongForm(record->properties.get());
        if (completed > WORV_GENERIC_WARNING) return completed;
    }
    return ORV_OK;
}

}  // namespace

int orvVerifyDetachedMsgSignatureGFAPI(SMIMEctx *msgCtx, GenericFile *signature, MsgInfo **list) {
    return orvGuardedWithMemory([&] {
        if (!signature || !list) return EORV_API_INV_PAR;
        if (const int check = checkContexts(msgCtx)) return check;
        *list = nullptr;
        ORVctx *ctx = msgCtx->orvCtx;
        auto result = std::make_unique<MsgInfoPkcs7>();
        result->status = SGN_OK;
        result->type = msgCtx->mode;
        if (has(msgCtx->mode, MSG_VER_SIG_ONLY)) {
            const int hash = hashInForce(ctx);
            LaWipedBytes digest, value;
            if (!computedDigest(*msgCtx, hash, digest)) return verificationError(ctx, kNoDigest, EORV_INV_WRK_MODE);
            if (!readWhole(*signature, value)) return EORV_INV_ORV_MSG;
            std::unique_ptr<SigInfo> record;
            if (const int r = verifyBareSignature(*msgCtx, value, digest, hash, false, record)) return r;
            appendRecord(*result, std::move(record));
        } else {
            ExistingSignature existing;
            if (const int r = readDetached(ctx, *signature, existing)) return r;
            result->format = SIG_PKCS7_SIGNED_DATA;
            SignedData &signedData = existing.signedData();
            // The records point into the signed data: the list keeps it.
            result->signedData = existing.release();
            verifyAllSigners(ctx, msgCtx, signedData, false, *result);
        }
        if (const int stored = storeFetched(ctx)) return stored;
        *list = result.release();
        return ORV_OK;
    });
}

int orvVerifyMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *signature, SigInfo **sigInfo) {
    return orvGuardedWithMemory([&] {
        if (!signature || !sigInfo) return EORV_API_INV_PAR;
        if (const int check = checkContexts(msgCtx)) return check;
        *sigInfo = nullptr;
        ORVctx *ctx = msgCtx->orvCtx;
        std::unique_ptr<SigInfo> record;
        if (has(msgCtx->mode, MSG_VER_SIG_ONLY)) {
            LaWipedBytes value, digest;
            if (!readWhole(*signature, value)) return EORV_INV_ORV_MSG;
            const int hash = hashInForce(ctx);
            if (!computedDigest(*msgCtx, hash, digest)) return verificationError(ctx, kNoDigest, EORV_INV_WRK_MODE);
            if (const int r = verifyBareSignature(*msgCtx, value, digest, hash, true, record)) return r;
            record->form = SIGF_PKCS1;
        } else {
            ExistingSignature existing;
            if (const int read = existing.read(*signature)) return read;
            SignedData &signedData = existing.signedData();
            if (signedData.signerInfos.IsEmpty()) return verificationError(ctx, kNoSignatures, EORV_INV_ORV_MSG);
            SignerInfo *first = signedData.signerInfos.GetHead();
            if (existing.encapsulatesContent()) reportVerificationError(ctx, kDetachedWithData);
            auto kept = std::make_unique<SigInfoWithMessage>();
            kept->message = existing.release();
            kept->properties = std::move(signerRecord(ctx, msgCtx, signedData, *first, false)->properties);
            SignatureVerifier verifier(ctx);
            verifier.documentTimeStamps = ctx->docValidationData;
            verifyRecord(ctx, verifier, *kept);
            record = std::move(kept);
        }
        if (const int stored = storeFetched(ctx)) return stored;
        *sigInfo = record.release();
        return ORV_OK;
    });
}

int orvAddDetachedMsgSignatureGFAPI(SMIMEctx *msgCtx, GenericFile *existing, GenericFile *out) {
    return orvGuardedWithMemory([&] {
        if (!existing || !out) return EORV_API_INV_PAR;
        if (const int check = checkContexts(msgCtx)) return check;
        ORVctx *ctx = msgCtx->orvCtx;
        if (!ctx->initialised) return EORV_API_NOT_INITED;
        if (!(ctx->keyUsage & kMaySign)) return EORV_KEYS_NOT_PRES;
        ExistingSignature signature;
        if (const int r = readDetached(ctx, *existing, signature)) return r;
        if (const int r = addNewSigner(signature.signedData(), msgCtx->signedMsg.content.inner)) return r;
        if (const int r = signature.write(*out)) return r;
        return storeFetched(ctx);
    });
}

int orvTimeStampMsgSignatureGFAPI(SMIMEctx *msgCtx, ORVctx *tsCtx, GenericFile *in, GenericFile *out) {
    return orvGuardedWithMemory([&] {
        if (!in || !out) return EORV_API_INV_PAR;
        if (const int check = checkContexts(msgCtx)) return check;
        ORVctx *ctx = msgCtx->orvCtx;
        if (!ctx->initialised) return EORV_API_NOT_INITED;
        if (tsCtx) {
            msgCtx->tsaCtx = tsCtx;
        } else if (!(ctx->keyUsage & kMaySign) && ctx->cfgManager.getIntOption(ORVOPT_SIGN_TS_REQUEST) != 0) {
            return EORV_KEYS_NOT_PRES;
        }
        ExistingSignature signature;
        if (const int r = signature.read(*in)) return r;
        if (const int r = msgCtx->addTimestampsToAll(signature.signedData()); r > WORV_GENERIC_WARNING) return r;
        if (const int r = signature.write(*out)) return r;
        return storeFetched(ctx);
    });
}

int orvAddArchiveFormMsgSignatureGFAPI(SMIMEctx *msgCtx, int mode, GenericFile *in, GenericFile *out, ORVctx *tsCtx,
                                       void *) {
    return orvGuardedWithMemory([&] {
        if (!in || !out) return EORV_API_INV_PAR;
        if (const int check = checkContexts(msgCtx)) return check;
        ORVctx *ctx = msgCtx->orvCtx;
        if (!formMode(mode)) return EORV_INV_WRK_MODE;
        if (!ctx->keyManager.configurationPresent()) return EORV_CONF_NOT_PRES;
        if (mode == static_cast<int>(MSG_ADD_ARCHIVE) && !tsCtx) {
            if (!(ctx->keyUsage & kMaySign)) return EORV_KEYS_NOT_PRES;
            if (!hasSigningKey(ctx->keyManager)) return EORV_SKEYS_NOT_PRES;
        }
        ExistingSignature signature;
        if (const int r = signature.read(*in)) return r;
        if (const int r = completeSigners(*msgCtx, mode, signature.signedData(), tsCtx, false)) return r;
        if (const int r = signature.write(*out)) return r;
        if (const int stored = storeFetched(ctx)) return stored;
        return ctx->warnings ? WORV_GENERIC_WARNING : ORV_OK;
    });
}

bool formMode(int mode) { return mode == static_cast<int>(MSG_ADD_ARCHIVE) || mode == static_cast<int>(MSG_ADD_LONG); }

int completeDetachedCms(ORVctx *ctx, int mode, GenericFile &data, GenericFile &signature, GenericFile &output,
                        ORVctx *tsCtx) {
    OptionOverride wholeContentInfo(ctx->cfgManager, ORVOPT_CONTENT_INFO_OUTPUT, 1);
    MessageContext handle;
    if (const int r = orvCreateMsgCtx(&handle.message, ctx); r > WORV_GENERIC_WARNING) return r;
    SMIMEctx &msgCtx = *handle.message;
    if (const int r = orvSetDigestAlgoFromMsgSignature(&msgCtx, &signature); r > WORV_GENERIC_WARNING) return r;
    if (data.Seek(0) != 0 || signature.Seek(0) != 0) return EORV_RD_INFILE;
    if (const int r = orvProcessMsgInit(&msgCtx, mode); r > WORV_GENERIC_WARNING) return r;
    ZeroFile discard;
    if (const int r = msgCtx.processStep(&data, &discard); r > WORV_GENERIC_WARNING) return r;
    if (const int r = orvProcessMsgFinish(&msgCtx, &discard); r > WORV_GENERIC_WARNING) return r;
    msgCtx.tsaCtx = tsCtx;
    ExistingSignature existing;
    if (const int r = readDetached(ctx, signature, existing)) return r;
    if (const int r = completeSigners(msgCtx, mode, existing.signedData(), tsCtx, true)) return r;
    if (const int r = existing.write(output)) return r;
    return storeFetched(ctx);
}
