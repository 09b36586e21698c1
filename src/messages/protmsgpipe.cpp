// The processing stage, create family: the content streamed through the
// key manager's pass and, in CMS mode, into the CMS structure being
// written (directly or through the base64 stage).

#include "src/messages/protmsgpipe.h"

#include "libcms/sgndata.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/messages/protmsgpipe_support.h"
#include "src/messages/smimectx.h"

using namespace protmsgpipe;

int ProtMsgPipe::initCreate(SMIMEctx *stageOwner, int processMode, ASNobject *cms, GenericFile *out) {
    owner = stageOwner;
    content = cms;
    mode = processMode;
    startPos = out ? out->Tell() : 0;
    std::vector<std::int32_t> digests;
    // A signature's hash: the profile's, or the one the certificate's
    // RSASSA-PSS parameters name.
    if (cmsMode || (mode & (MSG_SIGN | MSG_SIGN_SIG_ONLY | MSG_SIGN_RAW)))
        digests.push_back(owner->signingHashes().back());
    else if (mode & (MSG_VER_SIGN | MSG_VER_SIG_ONLY | MSG_ADD_LONG | MSG_ADD_ARCHIVE))
        digests = msgCtx.digests.algorithms();
    if (mode & MSG_NO_PROCESS_INIT) return 0;
    return keyManagerInitResult(keyManagerOf(*owner).processMsgInit(&msgCtx, static_cast<std::uint32_t>(mode),
                                                                    digests.empty() ? nullptr : &digests),
                                __LINE__);
}

int ProtMsgPipe::stepCreate(GenericFile *in, GenericFile *out) {
    KeyManager &keys = keyManagerOf(*owner);
    if (!cmsMode) return keyManagerResult(keys.processMsgStep(&msgCtx, in, out), __LINE__);
    if (!in || !out || !content) assertionFailed("0", __LINE__);
    const bool encrypting = (mode & MSG_ENCRYPT) != 0;
    const std::int32_t inputStart = in->Tell();
    MemFile cipher;
    GenericFile *passOut = encrypting ? &cipher : (owner->multipartSigned ? out : nullptr);
    int r = keyManagerResult(keys.processMsgStep(&msgCtx, in, passOut), __LINE__);
    if (r != 0) return r;
    // Clear-signed S/MIME carries the content beside the signature, not in it.
    if (owner->multipartSigned && (mode & MSG_SIGN) && !owner->rawCms) return 0;
    // A SignedData without encapsulated content takes no piece (it would
    // write its trailer before the signer info).
    if (!encrypting) {
        const SignedData *signedData = signedDataOf(content);
        if (signedData && !signedData->encapContentInfo.contentPresent) return 0;
    }
    GenericFile &source = encrypting ? static_cast<GenericFile &>(cipher) : *in;
    const std::int32_t start = encrypting ? 0 : inputStart;
    source.Seek(start);
    if (source.GetSize() == start) return 0;
    return writePiece(*content, source, false, owner->base64Output ? &base64 : nullptr, *out, __LINE__);
}

int ProtMsgPipe::finishCreate(GenericFile *out) {
    KeyManager &keys = keyManagerOf(*owner);
    if (!cmsMode) {
        int r = keyManagerResult(keys.processMsgFinish(&msgCtx, out), __LINE__);
        if (r != 0) return r;
        if (mode & MSG_SIGN) {
            SignedData *signedData = signedDataOf(content);
            r = owner->addSignerInfo(signedData ? *signedData : owner->signedMsg.content.inner);
            if (r > 10) return r;
        }
        if (mode & MSG_SIGN_SIG_ONLY) {
            r = owner->createBareSignature(owner->orvCtx->cfgManager.getHashAlgo(false, true, false));
            if (r > 10) return r;
        }
    } else {
        if (!out || !content) assertionFailed("0", __LINE__);
        const bool encrypting = (mode & MSG_ENCRYPT) != 0;
        MemFile tail;
        int r = keyManagerResult(keys.processMsgFinish(&msgCtx, encrypting ? &tail : nullptr), __LINE__);
        if (r != 0) return r;
        if (!encrypting) {
            SignedData *signedData = signedDataOf(content);
            if (!signedData) assertionFailed("0", __LINE__);
            r = owner->addSignerInfo(*signedData);
            if (r > 10) return r;
        }
        // The last piece (the cipher's tail, or nothing) lets the structure
        // write its trailer: signer infos, end-of-contents octets.
        tail.Seek(0);
        r = writePiece(*content, tail, true, owner->base64Output ? &base64 : nullptr, *out, __LINE__);
        if (r != 0) return r;
    }
    endPos = out ? out->Tell() : 0;
    return 0;
}
