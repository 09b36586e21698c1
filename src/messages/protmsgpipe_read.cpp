// The processing stage, read family: an encoded CMS message fed in chunks
// to its reader, whose content octets are decrypted or digested on their
// way to the output. Whatever follows the end of the structure is ignored.

#include "libasn/asnbase.h"
#include "libcms/encntinf.h"
#include "libcms/envdata.h"
#include "libcms/sgndata.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/messages/protmsgpipe.h"
#include "src/messages/protmsgpipe_support.h"
#include "src/messages/smimectx.h"

using namespace protmsgpipe;

namespace {

// The digests of a verifying run: those the SignedData names and SHA-1,
// or the default list when it names none the engine knows.
std::vector<std::int32_t> verificationDigests(SignedData *signedData) {
    std::vector<std::int32_t> list;
    if (signedData && appendDigestHashes(*signedData, list)) {
        list.push_back(1);
        return list;
    }
    return defaultVerificationDigests();
}

}  // namespace

int ProtMsgPipe::initRead(SMIMEctx *stageOwner, int processMode, ASNobject *reader) {
    owner = stageOwner;
    mode = processMode;
    content = reader;
    if (!cmsMode) assertionFailed("false", __LINE__);
    // The encapsulated content passes through to the step's buffer.
    if (SignedData *signedData = signedDataOf(content))
        signedData->encapContentInfo.content.inner.setStreamDelivery(true, -1);
    return 0;
}

int ProtMsgPipe::stepRead(GenericFile *in, GenericFile *out, bool last) {
    if (ended) return 0;
    if (!cmsMode || !content || !in) assertionFailed("false", __LINE__);
    MemFile buffer;
    const int r = content->streamRead(*in, 0, &buffer);
    if (r > 0)
        ended = true;
    else if (r == EASN_MEM)
        return EORV_MEM;
    else if (r != EASN_INCOMPLETE || last)
        return EORV_INV_ORV_MSG;
    if (buffer.GetSize() == 0) return 0;
    KeyManager &keys = keyManagerOf(*owner);
    if (mode & MSG_DECRYPT) {
        if (!decryptReady) {
            decryptReady = true;
            EncryptedContentInfo *encrypted = encryptedContentOf(content);
            const int found = owner->decryptSessionKey(
                encrypted ? *encrypted : owner->envelopedMsg.content.inner.encryptedContentInfo);
            if (found > 10) return found;
            const int started = keyManagerResult(
                keys.processMsgInit(&msgCtx, static_cast<std::uint32_t>(mode), nullptr), __LINE__);
            if (started != 0) return started;
        }
    } else if (!digestsReady) {
        const int started = startVerification();
        if (started != 0) return started;
    }
    buffer.Seek(0);
    return keyManagerResult(keys.processMsgStep(&msgCtx, &buffer, out), __LINE__);
}

int ProtMsgPipe::finishRead(GenericFile *out) {
    if (mode & MSG_DECRYPT) {
        if (!decryptReady) return EORV_INV_ORV_MSG;
    } else if (!digestsReady) {
        // Empty or absent content: its digests are those of no octets.
        const int started = startVerification();
        if (started != 0) return started;
    }
    return keyManagerResult(keyManagerOf(*owner).processMsgFinish(&msgCtx, out), __LINE__);
}

int ProtMsgPipe::startVerification() {
    std::vector<std::int32_t> digests =
        (mode & MSG_VER_SIGN) ? verificationDigests(signedDataOf(content)) : defaultVerificationDigests();
    const int r = keyManagerResult(
        keyManagerOf(*owner).processMsgInit(&msgCtx, static_cast<std::uint32_t>(mode), &digests), __LINE__);
    if (r == 0) digestsReady = true;
    return r;
}
