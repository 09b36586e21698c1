#include "src/api/orvunprt.h"

#include <cstring>
#include <optional>
#include <vector>

#include "labasic/lasecure.h"
#include "libutils/src/b64file.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/an_sem.h"
#include "src/core/orvinfo.h"
#include "src/core/reportdocument.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/signerverdict.h"

namespace {

constexpr const char kVididUnit[] = "src/src/orvunprt";
constexpr std::int32_t kCopyChunk = 2048;

// What the records of a result list read: the description and the run
// whose digests covered the content.
struct TextFormRun {
    std::shared_ptr<OrvInfo> info;
    MsgProcessCtx run;
};

// The engine's hash numbers of the digest algorithms; unknown ones are skipped.
std::vector<std::int32_t> digestList(OrvInfo &info) {
    std::vector<std::int32_t> digests;
    for (ListPosition pos = info.digestAlgorithms.GetHeadPosition(); pos;) {
        int digest = 0;
        if (oidToDigestAndLen(info.digestAlgorithms.GetNext(pos)->algorithm, nullptr, &digest, nullptr) &&
            ((digest >= 1 && digest <= 8) || (digest >= 10 && digest <= 13)))
            digests.push_back(digest);
    }
    return digests;
}

// The IV into the run and the session key of the first recipient the key
// manager holds: 0 or an engine code.
int recoverSessionKey(ORVctx *ctx, OrvInfo &info, MsgProcessCtx &run) {
    const AlgorithmIdentifier &algorithm = info.contentEncryption;
    int blockSize = 0;
    if (!bcOidToParameters(algorithm.algorithm, &blockSize, nullptr, nullptr, nullptr, nullptr) || blockSize <= 0 ||
        blockSize > static_cast<int>(sizeof run.iv))
        return EORV_SYMALG;
    ASNoctstr iv;
    if (!algorithm.parametersPresent || iv.readFromAny(info.contentEncryption.parameters) <= 0 ||
        iv.length != blockSize)
        return EORV_INV_ORV_MSG;
    std::memcpy(run.iv, iv.valueData(), static_cast<std::size_t>(blockSize));
    run.bcAlgo = algorithm.algorithm;

    KeyManager &keys = ctx->keyManager;
    KeyTransRecipientInfo *chosen = nullptr;
    for (const bool flag : {false, true}) {
        for (ListPosition pos = info.recipientInfos.GetHeadPosition(); pos && !chosen;) {
            KeyTransRecipientInfo &ktri = info.recipientInfos.GetNext(pos)->ktri;
            if (keys.isDecryptionKeyAvailable(ktri.rid.serialNumber, ktri.rid.issuer, flag)) chosen = &ktri;
        }
        if (chosen) break;
    }
    if (!chosen) return EORV_NOTADDR;

    SesKeyData data;
    data.encryptedKey.assign(chosen->encryptedKey.valueData(),
                             chosen->encryptedKey.valueData() + chosen->encryptedKey.length);
    data.bcAlgo = algorithm.algorithm;
    run.typeOfKey = 0;
    const int decrypted = keys.decryptSesKey(chosen->rid.issuer, chosen->rid.serialNumber, &run, data);
    if (decrypted == EKM_OK) return ORV_OK;
    constexpr int kDecryptResults[] = {EKM_CRYPTO, EKM_BAD_KEY};
    const int mapped = kmEngineResult(decrypted, kDecryptResults);
    VIDID_UNIT_ASSERT_TEXT(mapped != kNoEngineResult, "unexpected result of KeyManager::decryptSesKey");
    return mapped;
}

// The body of `input` through the run into `output`: 0 or an engine code.
int decodeBody(ORVctx *ctx, OrvInfo &info, MsgProcessCtx &run, GenericFile &input, GenericFile &output) {
    KeyManager &keys = ctx->keyManager;
    if (input.Seek(info.headerEnd) != 0) return EORV_RD_INFILE;
    MemFile empty;
    std::optional<Base64File> decoded;
    GenericFile *source = &input;
    if (info.procType == 'S') {
        run.remaining = info.bodyLength;
    } else if (info.bodyLength > 0) {
        source = &decoded.emplace(&input, 64, info.bodyLength);
    } else {
        source = &empty;
    }
    const int stepped = keys.processMsgStep(&run, source, &output);
    if (stepped != EKM_OK) {
        constexpr int kStepResults[] = {EKM_READ, EKM_WRITE};
        const int mapped = kmEngineResult(stepped, kStepResults);
        VIDID_UNIT_ASSERT_TEXT(mapped != kNoEngineResult, "unexpected result of KeyManager::processMsgStep");
        return mapped;
    }
    const int finished = keys.processMsgFinish(&run, &output);
    if (finished == EKM_OK) return ORV_OK;
    constexpr int kFinishResults[] = {EKM_CIPHER, EKM_WRITE};
    const int mapped = kmEngineResult(finished, kFinishResults);
    VIDID_UNIT_ASSERT_TEXT(mapped != kNoEngineResult, "unexpected result of KeyManager::processMsgFinish");
    return mapped;
}

// The decrypted `output` again as a MIC-ONLY message on `rewrap`.
int writeMicOnly(OrvInfo &info, GenericFile &output, GenericFile &rewrap) {
    if (output.Seek(0) != 0) return EORV_RD_INFILE;
    struct ProcTypeRestore {
        OrvInfo &info;
        int saved;
        ~ProcTypeRestore() { info.procType = saved; }
    } restore{info, info.procType};
    info.procType = 'M';
    if (const int r = formatPrivacyEnhancedHeader(info, &rewrap, 0)) return r;
    {
        Base64File encoder(&rewrap, 64);
        std::uint8_t chunk[kCopyChunk];
        for (;;) {
            std::int32_t got = 0;
            if (output.Read(kCopyChunk, chunk, &got) != 0) return EORV_RD_INFILE;
            if (got <= 0) break;
            if (encoder.Write(got, chunk) != 0) return EORV_WR_OUTFILE;
        }
        laSecureZero(chunk, sizeof chunk);
        if (encoder.Flush() != 0) return EORV_WR_OUTFILE;
    }
    return writePrivacyEnhancedEnd(&rewrap);
}

}  // namespace

int unprotectPrivacyEnhancedMessage(GenericFile *output, GenericFile *rewrap, const std::shared_ptr<OrvInfo> &info,
                                    GenericFile *input, ORVctx *ctx, MsgInfo **list) {
    VIDID_UNIT_ASSERT(output && info && input && ctx && list);
    *list = nullptr;
    auto kept = std::make_shared<TextFormRun>();
    kept->info = info;
    MsgProcessCtx &run = kept->run;
    KeyManager &keys = ctx->keyManager;
    const std::vector<std::int32_t> digests = digestList(*info);
    const bool encrypted = info->procType == 'E' || info->procType == 'S';
    if (encrypted) {
        if (const int r = recoverSessionKey(ctx, *info, run)) return r;
        VIDID_UNIT_ASSERT(keys.processMsgInit(&run, MSG_DECRYPT | MSG_VER_SIGN, &digests) == EKM_OK);
    } else {
        VIDID_UNIT_ASSERT(keys.processMsgInit(&run, MSG_VER_SIGN, &digests) == EKM_OK);
    }
    const int decoded = decodeBody(ctx, *info, run, *input, *output);
    // The records need only the digests.
    run.cipher.reset();
    laSecureZero(run.sessionKey, sizeof run.sessionKey);
    if (decoded) return decoded;

    auto result = std::make_unique<MsgInfoPkcs7>();
    result->format = SIG_ORV;
    result->status = SGN_OK;
    result->type = info->procType;
    result->cmsContext = kept;
    int number = 0;
    for (ListPosition pos = info->signerInfos.GetHeadPosition(); pos;) {
        SignerInfo *signer = info->signerInfos.GetNext(pos);
        ReportDocument element(&ctx->report, signerElementPhrase(++number).c_str());
        auto record = std::make_unique<SigInfo>();
        record->properties = std::make_unique<SignaturePropertiesPkcs7>(ctx, &run.digests, info.get(), signer, false);
        try {
            SignatureVerifier verifier(ctx);
            verifyRecord(ctx, verifier, *record);
        } catch (const OrvApiException &e) {
            return e.code;
        }
        appendRecord(*result, std::move(record));
    }
    if (rewrap)
        if (const int r = writeMicOnly(*info, *output, *rewrap)) return r;
    *list = result.release();
    return ORV_OK;
}
