// Message passes and signatures on the Tirva device: its sequences, the
// processing thread of encryption and decryption, message and data
// signatures.

#include <cstring>

#include "libutils/src/vidid.h"
#include "src/core/reportentrytag.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/trvstepclbck.h"
#include "src/keydevices/trvlib.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_msgtirva.cpp";
}  // namespace

namespace {

constexpr std::uint32_t kModeMd5Only = 0x0800;
constexpr std::int32_t kDigestSha1 = 1;
constexpr std::int32_t kDigestMd5 = 8;

bool ciphers(std::uint32_t mode) { return (mode & (MSG_ENCRYPT | MSG_DECRYPT)) != 0; }

void assertTirva(std::int32_t type) {
    VIDID_UNIT_ASSERT_TEXT(type == KDEV_TIRVA, "orvCtx->cfgManager.getDevType() == KDEV_TIRVA");
}

}  // namespace

const std::uint8_t *KeyManager::tirvaCardId() const { return qvxInfo + TV_CARD_ID_OFFSET; }

const std::uint8_t *KeyManager::tirvaDeviceId() const { return tirvaInfo + TV_DEVICE_ID_OFFSET; }

// Besides reporting the text, this stores the library's last error in the context, and
// tirvaMsgSignature reads it from there after a failed call. The result is EKM_DEVICE for each
// failure, so the stored code is what tells them apart.
int KeyManager::tirvaFailure(const char *text) {
    reportError(text);
    if (context_) context_->trvErrorCode = tirvaFunctions().TvGetLastError();
    return EKM_DEVICE;
}

// A sequence id of 0 means that none is open. An id already in the context is kept and reused, and
// a mode that neither encrypts nor decrypts opens none, so repeated calls do no harm.
int KeyManager::beginTrvSequenceIfNeededForMsgProcess(MsgProcessCtx *mctx, std::uint32_t processMode) {
    assertTirva(deviceType());
    if (!mctx) return EKM_BAD_PARAM;
    if (mctx->tirvaSeqId != 0 || !ciphers(processMode)) return EKM_OK;
    mctx->tirvaSeqId = tirvaFunctions().TvBeginSeq(0, tirvaCardId());
    if (mctx->tirvaSeqId == 0)
        return tirvaFailure("KeyManager::beginTrvSequenceIfNeededForMsgProcess: TvBeginSeq nie powiodlo sie");
    return EKM_OK;
}

// The id is cleared only after the device has ended the sequence. When TvEndSeq fails it keeps its
// value and the call can be repeated; an id that is already 0 counts as success.
int KeyManager::endTrvSequence(std::uint32_t *sequence) {
    assertTirva(deviceType());
    if (!sequence) return EKM_BAD_PARAM;
    if (*sequence == 0) return EKM_OK;
    if (tirvaFunctions().TvEndSeq(0, *sequence) == 0)
        return tirvaFailure("KeyManager::endTrvSequence: TvEndSeq nie powiodlo sie");
    *sequence = 0;
    return EKM_OK;
}

// The device pass picks its digest from the mode alone: with bit 0x0800 set it is 8 (MD5),
// otherwise 1 (SHA-1). The algorithm list given to processMsgInit does not reach this method.
int KeyManager::tirvaMsgInit(MsgProcessCtx &mctx, std::uint32_t processMode) {
    const std::int32_t digest = (processMode & kModeMd5Only) ? kDigestMd5 : kDigestSha1;
    if (processMode & (MSG_SIGN | MSG_VER_SIGN | MSG_SIGN_SIG_ONLY | MSG_VER_SIG_ONLY)) {
        mctx.digests.add(digest);
        mctx.digests2.add(digest);
    }
    if (!ciphers(processMode)) return EKM_OK;
    if (const int begun = beginTrvSequenceIfNeededForMsgProcess(&mctx, processMode); begun != EKM_OK) return begun;
    mctx.tirvaBuffer = std::make_unique<TirvaSynchronizedBuffer>(context_, processMode);
    // The sequence, content algorithm, digest and IV are filled in before start(), which sets off
    // the processing with these values.
    TirvaPassState &pass = mctx.tirvaBuffer->pass();
    pass.sequence = mctx.tirvaSeqId;
    pass.contentAlgorithm = mctx.bcAlgo;
    pass.digest = digest;
    std::memcpy(pass.iv, mctx.iv, sizeof pass.iv);
    return mctx.tirvaBuffer->start();
}

// The order matters: the final block is pushed through the buffer while the sequence is still
// open, and only then is the sequence ended. An error from that block returns early and leaves
// tirvaSeqId set.
int KeyManager::tirvaMsgFinish(MsgProcessCtx &mctx, GenericFile *out) {
    const std::uint32_t mode = mctx.processMode;
    if (ciphers(mode)) {
        if (!mctx.tirvaBuffer) return EKM_BAD_STATE;
        // An empty block with the last flag set closes the stream. `out` is dereferenced here,
        // which holds because processMsgFinish refuses a null `out` for a ciphering mode.
        if (const int last = mctx.tirvaBuffer->processByTirva(nullptr, 0, *out, true, context_->report);
            last != EKM_OK)
            return last;
    }
    // An encryption's sequence stays open for the session key.
    if (mctx.tirvaSeqId != 0 && !(mode & MSG_ENCRYPT)) {
        if (tirvaFunctions().TvEndSeq(0, mctx.tirvaSeqId) == 0)
            return tirvaFailure("KeyManager::processMsgFinish: TvEndSeq nie powiodlo sie");
        mctx.tirvaSeqId = 0;
    }
    return EKM_OK;
}

int KeyManager::tirvaMsgSignature(MsgProcessCtx &mctx, std::uint8_t *out, std::int32_t *outLen,
                                  std::int32_t hashAlgo) {
    VIDID_UNIT_ASSERT_TEXT(mctx.isAttributesToSign, "mctx->isAttributesToSign");
    // The callback streams the attributes from the current position, so the file is rewound first;
    // otherwise the signature would cover only what follows that position.
    mctx.signedAttributes.Seek(0);
    MemFile produced;
    TirvaMsgSignatureContext input(&mctx.signedAttributes, &produced);
    input.progress = mctx.progress;
    input.progressData = mctx.progressData;
    // Zeroed before the call so that, after an aborted call, a positive length shows that the
    // device did deliver a signature.
    mctx.signatureLength = 0;
    if (tirvaFunctions().TvSignMsg(0, tirvaCardId(), tirvaDigestCode(hashAlgo), 1, mctx.signature,
                                   static_cast<std::int32_t>(sizeof mctx.signature), &mctx.signatureLength,
                                   tirvaMsgSignatureCallback, &input) == 0) {
        const int failed = tirvaFailure("KeyManager::createMsgSignature: TvSignMsg nie powiodlo sie");
        if ((context_ ? context_->trvErrorCode & 0xFFFF : 0) != TV_ERR_CALLBACK_ABORT) return failed;
        // The callback ended the call: its read or write error, when it had
        // one, means the device signed incomplete input.
        if (input.error != 0) return input.error;
        if (mctx.signatureLength <= 0) return failed;
    }
    // `*outLen` holds the room in `out` on entry and the signature's length on return. The
    // reported length is checked against both buffers before the copy: with room for 128 bytes, a
    // signature of 256 gives EKM_BAD_PARAM and `out` stays untouched.
    if (mctx.signatureLength < 0 || mctx.signatureLength > static_cast<std::int32_t>(sizeof mctx.signature) ||
        mctx.signatureLength > *outLen)
        return EKM_BAD_PARAM;
    std::memcpy(out, mctx.signature, static_cast<std::size_t>(mctx.signatureLength));
    *outLen = mctx.signatureLength;
    return EKM_OK;
}

int KeyManager::tirvaRawSignature(const std::uint8_t *data, std::int32_t dataLen, std::uint8_t *out,
                                  std::int32_t *outLen, std::int32_t keyLength) {
    // The device writes up to the key length.
    if (*outLen < keyLength) return EKM_BAD_PARAM;
    std::int32_t length = 0;
    if (tirvaFunctions().TvSignData(0, tirvaDeviceId(), data, dataLen, out, keyLength, &length) == 0)
        return tirvaFailure("KeyManager::createRawSignature: TvSignData nie powiodlo sie");
    // `*outLen` changes only once the reported length lies within 0 to keyLength.
    if (length < 0 || length > keyLength) return EKM_CRYPTO;
    *outLen = length;
    return EKM_OK;
}
