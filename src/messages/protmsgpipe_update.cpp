// The processing stage, update family: an existing SignedData read in
// chunks and written anew, its content digested when a signature or a form
// is added, the new signer, form, countersignature or timestamps added at
// the finish.

#include "libasn/asnbase.h"
#include "libcms/sgndata.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/messages/protmsgpipe.h"
#include "src/messages/protmsgpipe_support.h"
#include "src/messages/smimectx.h"

using namespace protmsgpipe;

namespace {

constexpr std::uint32_t kFormModes = MSG_ADD_LONG | MSG_ADD_ARCHIVE;
constexpr std::uint32_t kDigestingModes = MSG_SIGN | kFormModes;

}  // namespace

int ProtMsgPipe::initUpdate(SMIMEctx *stageOwner, int processMode, ASNobject *existingReader,
                            ASNobject *newWriter) {
    owner = stageOwner;
    mode = processMode;
    content = existingReader;
    writer = newWriter;
    msgCtx.processMode = static_cast<std::uint32_t>(mode);
    if (SignedData *existing = signedDataOf(content))
        existing->encapContentInfo.content.inner.setStreamDelivery(true, -1);
    KeyManager &keys = keyManagerOf(*owner);
    if (owner->mode & MSG_SIGN) {
        // The new signature's hash, as a created message's.
        std::vector<std::int32_t> digests = {owner->signingHashes().back()};
        return keyManagerInitResult(keys.processMsgInit(&msgCtx, static_cast<std::uint32_t>(mode), &digests),
                                    __LINE__);
    }
    if (mode & kFormModes) {
        // The digests the context holds; the step adds those the message names.
        std::vector<std::int32_t> digests = msgCtx.digests.algorithms();
        if (digests.empty()) return 0;
        return keyManagerInitResult(keys.processMsgInit(&msgCtx, static_cast<std::uint32_t>(mode), &digests),
                                    __LINE__);
    }
    return 0;
}

int ProtMsgPipe::stepUpdate(GenericFile *in, GenericFile *out, bool restart) {
    if (restart) updatePrepared = false;
    if (!content || !writer || !in || !out) assertionFailed("0", __LINE__);
    // Whatever follows the existing structure is no part of it.
    if (ended) return 0;
    MemFile buffer;
    const int r = content->streamRead(*in, 0, &buffer);
    if (r > 0)
        ended = true;
    else if (r == EASN_FILE || r == EASN_MEM)
        return EORV_MEM;
    else if (r != EASN_INCOMPLETE)
        return EORV_INV_ORV_MSG;
    // Nothing is written before content arrives: the new structure's header
    // needs the existing one's version and digest algorithms, which precede it.
    if (buffer.GetSize() == 0) return 0;
    prepareUpdate();
    if ((mode & kFormModes) && !digestsReady) {
        const int started = startFormDigests();
        if (started != 0) return started;
    }
    if (mode & kDigestingModes) {
        buffer.Seek(0);
        const int passed = keyManagerResult(
            keyManagerOf(*owner).processMsgStep(&msgCtx, &buffer, owner->multipartSigned ? out : nullptr),
            __LINE__);
        if (passed != 0) return passed;
    }
    buffer.Seek(0);
    return writePiece(*writer, buffer, false, owner->base64Output ? &base64 : nullptr, *out, __LINE__);
}

int ProtMsgPipe::finishUpdate(GenericFile *out) {
    if (!content || !writer || !out) assertionFailed("0", __LINE__);
    SignedData *target = signedDataOf(writer);
    SignedData *existing = signedDataOf(content);
    if (!target || !existing) assertionFailed("0", __LINE__);
    // A truncated existing message would be copied incomplete.
    if (!ended) return EORV_INV_ORV_MSG;
    // A message without content octets: header and digests as a step would set them.
    prepareUpdate();
    if ((mode & kFormModes) && !digestsReady) {
        const int started = startFormDigests();
        if (started != 0) return started;
    }
    owner->copySignedData(*target, *existing);
    if (mode & kDigestingModes) {
        const int r = keyManagerResult(keyManagerOf(*owner).processMsgFinish(&msgCtx, nullptr), __LINE__);
        if (r != 0) return r;
    }
    int r = 0;
    if (mode & MSG_SIGN)
        r = owner->addSignerInfo(*target);
    else if (mode & kFormModes)
        r = owner->addForms(mode);
    else if (mode & MSG_COUNTER_SIGN)
        r = owner->addCountersignature(target);
    else if (mode & MSG_ADD_TIME_STAMP)
        r = owner->addTimestampsToAll(*target);
    if (r > 10) return r;
    MemFile empty;
    return writePiece(*writer, empty, true, owner->base64Output ? &base64 : nullptr, *out, __LINE__);
}

void ProtMsgPipe::prepareUpdate() {
    if (updatePrepared) return;
    SignedData *target = signedDataOf(writer);
    SignedData *existing = signedDataOf(content);
    if (!target || !existing) assertionFailed("0", __LINE__);
    owner->mergeSignedDataHeader(*target, *existing);
    updatePrepared = true;
}

int ProtMsgPipe::startFormDigests() {
    std::vector<std::int32_t> digests = {owner->orvCtx->cfgManager.getHashAlgo(false, true, false)};
    SignedData *existing = signedDataOf(content);
    if (existing) appendDigestHashes(*existing, digests);
    if (digests.empty()) digests = defaultVerificationDigests();
    const int r = keyManagerOf(*owner).processMsgInit(&msgCtx, static_cast<std::uint32_t>(mode), &digests);
    if (r == 0) {
        digestsReady = true;
        return 0;
    }
    if (r == EKM_BAD_STATE || r == EKM_BAD_KEY || r == EKM_DEVICE) return keyManagerResult(r, __LINE__);
    assertionFailed("0", __LINE__);
}
