// Updating and decoding an existing message: the update triple adds a
// signer, signature timestamps, the long or archive form or a
// countersignature to a signed message; the decode triple decrypts and/or
// verifies one. Plain CMS streams through the stages in blocks, S/MIME
// through the reader.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libasn/asnoids.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/messages/cmsprobe.h"
#include "src/messages/smimectx.h"
#include "src/messages/smimemessagereader.h"

namespace {
constexpr const char kVididUnit[] = "src/api/smimectx";

// The adding modes: a signer, a signature timestamp, the long and archive
// forms, a countersignature.
constexpr int kUpdateMask = MSG_SIGN | MSG_ADD_TIME_STAMP | MSG_ADD_LONG | MSG_ADD_ARCHIVE | MSG_COUNTER_SIGN;
constexpr int kVerifyAndDecrypt = MSG_VER_SIGN | MSG_DECRYPT;
constexpr std::int32_t kUpdateBlock = 4096;
constexpr std::int32_t kDecodeBlock = 65536;
// Written bytes held back while the encapsulated content info is searched;
// it starts within the first elements of a SignedData.
constexpr std::int32_t kLocateLimit = 65536;

// One block of `input` into `block`: 0 (an empty block at the end), or the
// code of a read failure.
int readBlock(GenericFile &input, std::vector<std::uint8_t> &block, std::int32_t size) {
    block.resize(static_cast<std::size_t>(size));
    std::int32_t got = 0;
    const std::int16_t read = input.Read(size, block.data(), &got);
    if (read == -2) return EORV_MEM;
    if (read == -1) return EORV_RD_INFILE;
    VIDID_UNIT_ASSERT(read == 0 && got >= 0 && got <= size);
    block.resize(static_cast<std::size_t>(got));
    return ORV_OK;
}

int writeAll(GenericFile &output, const std::uint8_t *data, std::int32_t length) {
    if (length <= 0) return ORV_OK;
    return output.Write(length, data) == 0 ? ORV_OK : EORV_WR_OUTFILE;
}

int writeAll(GenericFile &output, MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? writeAll(output, file.GetPointer(0), size) : ORV_OK;
}

int readerStart(SMIMEctx &ctx) {
    VIDID_UNIT_ASSERT(ctx.reader);
    ctx.reader->start();
    return ORV_OK;
}

// The reader takes each block as a stream of its own, positioned at 0.
int feedReader(SMIMEctx &ctx, GenericFile &input, std::int32_t blockSize) {
    VIDID_UNIT_ASSERT(ctx.reader);
    std::vector<std::uint8_t> block;
    for (;;) {
        if (const int read = readBlock(input, block, blockSize)) return read;
        if (block.empty()) return ORV_OK;
        MemFile chunk(block.data(), static_cast<std::int32_t>(block.size()), false);
        if (const int r = ctx.reader->process(&chunk); r > WORV_GENERIC_WARNING) return r;
    }
}

int readerFinish(SMIMEctx &ctx) {
    VIDID_UNIT_ASSERT(ctx.reader);
    return ctx.reader->finish();
}

// The "eContentInfo" digests of a stage: the second digest list of its
// message state, which the streaming does not feed.
EContentTrace::Sink eContentInfoSink(MsgProcessCtx &state) {
    return [&state](const std::uint8_t *data, int length) {
        if (length > 0 && !state.digests2.empty()) state.digests2.update(data, static_cast<unsigned int>(length));
    };
}

// A verification reads those digests only for an archive timestamp: content
// infos up to this size are hashed when the list is first read (if ever).
constexpr std::size_t kHeldContentInfo = 256 * 1024;

// eContentInfoSink of a verification.
EContentTrace::Sink heldContentInfoSink(MsgProcessCtx &state) {
    return [&state](const std::uint8_t *data, int length) {
        if (length > 0 && !state.digests2.empty())
            state.digests2.updateDeferred(data, static_cast<unsigned int>(length), kHeldContentInfo);
    };
}

// The steps wrote nothing (the existing content is empty): the content info
// the finish writes, the existing content type in the new header, traced.
void traceUnwrittenContentInfo(SMIMEctx &ctx) {
    ContentInfo<ASNoctstr> &existing = ctx.existingMsg.content.inner.encapContentInfo;
    ContentInfo<ASNoctstr> &written = ctx.signedMsg.content.inner.encapContentInfo;
    EContentTrace &trace = ctx.eContentTrace;
    MemFile encoded;
    if (existing.contentPresent) {
        written.contentType = existing.contentType;
        if (written.write(encoded) > 0) {
            const EContentTrace::Sink sink = eContentInfoSink(ctx.stage1.msgCtx);
            if (trace.begin(encoded.GetPointer(0), encoded.GetSize(), sink)) trace.endOfInput(sink);
        }
    }
    if (!trace.ended()) trace.fail();
}

// Decrypted bytes that tell signed data from other content: a SEQUENCE
// header (at most 6 octets) and the 11 octets of id-signedData.
constexpr std::int32_t kSignedDataHead = 17;

// `head` (`size` bytes) begins a ContentInfo of signed data.
bool beginsSignedData(const std::uint8_t *head, std::int32_t size) {
    if (size < 2 || head[0] != 0x30) return false;
    const std::int32_t lengthOctets = (head[1] & 0x80) ? head[1] & 0x7F : 0;
    if (lengthOctets > 4 || 2 + lengthOctets >= size) return false;
    return decodeContentType(head + 2 + lengthOctets, static_cast<std::size_t>(size - 2 - lengthOctets)) ==
           CmsContentType::signedData;
}

// Decrypted bytes of a verify-and-decrypt decode: verified by the second
// stage when the content is signed data, else written out as the content
// (the mode then loses MSG_VER_SIGN). The first bytes are held until they
// decide, or until `last`.
int passDecrypted(SMIMEctx &ctx, MemFile &decrypted, GenericFile &output, bool last) {
    MemFile *data = &decrypted;
    if (!ctx.decryptedRouted) {
        MemFile &head = ctx.decryptedHead;
        if (writeAll(head, decrypted) != ORV_OK) return EORV_MEM;
        if (head.GetSize() < kSignedDataHead && !last) return ORV_OK;
        ctx.decryptedRouted = true;
        const std::int32_t size = head.GetSize();
        if (size <= 0 || !beginsSignedData(head.GetPointer(0), size)) ctx.mode &= ~MSG_VER_SIGN;
        data = &head;
    }
    int r = ORV_OK;
    if (ctx.mode & MSG_VER_SIGN) {
        if (data->GetSize() > 0) {
            data->Seek(0);
            r = ctx.stage2.stepRead(data, &output, last);
        }
    } else {
        r = writeAll(output, *data);
    }
    if (data == &ctx.decryptedHead) ctx.decryptedHead.Clear();
    return r;
}

}  // namespace

int SMIMEctx::updateInit(int updateMode, GenericFile *output) {
    if (!cmsMode || (updateMode & kUpdateMask) == 0) return EORV_API_INV_PAR;
    mode = updateMode;
    stage1.cmsMode = true;
    stage2.cmsMode = true;
    signedMsg.contentType = oids::id_signedData;
    signedMsg.contentPresent = true;
    signedMsg.flags |= ASN_FLAG_INDEFINITE;
    signedMsg.content.flags |= ASN_FLAG_INDEFINITE;
    SignedData &signedData = signedMsg.content.inner;
    signedData.flags |= ASN_FLAG_INDEFINITE;
    signedData.encapContentInfo.flags |= ASN_FLAG_INDEFINITE;
    signedMsgReady = true;
    eContentTrace.reset();
    updateRestart = true;
    if (rawCms) {
        signedData.version.setUint64(1);
        prepareEncapContent(signedData);
        for (int hash : signingHashes()) addDigestAlgorithm(signedData, hash);
        const int r = stage1.initUpdate(this, mode, &existingMsg, &signedMsg);
        return r > WORV_GENERIC_WARNING ? r : ORV_OK;
    }
    addingFlag = true;
    attachmentOut = output;
    return readerStart(*this);
}

int SMIMEctx::updateStep(GenericFile *input, GenericFile *output) {
    if (!cmsMode || (mode & kUpdateMask) == 0 || !input) return EORV_API_INV_PAR;
    if (!rawCms) {
        if (!attachmentOut) return EORV_API_INV_PAR;
        return feedReader(*this, *input, kUpdateBlock);
    }
    if (!output) return EORV_API_INV_PAR;
    const bool tracing = (mode & (MSG_ADD_LONG | MSG_ADD_ARCHIVE)) != 0;
    // The archive timestamp covers the encapsulated content info: without
    // all of it nothing may be written.
    const bool strict = (mode & MSG_ADD_ARCHIVE) != 0;
    const EContentTrace::Sink sink = eContentInfoSink(stage1.msgCtx);
    std::vector<std::uint8_t> block;
    for (;;) {
        if (const int read = readBlock(*input, block, kUpdateBlock)) return read;
        if (block.empty()) break;
        MemFile in(block.data(), static_cast<std::int32_t>(block.size()), false);
        MemFile written;
        const int r = stage1.stepUpdate(&in, &written, updateRestart);
        updateRestart = false;
        if (r > WORV_GENERIC_WARNING) return r;
        const std::int32_t size = written.GetSize();
        if (!tracing || size <= 0 || eContentTrace.ended() || eContentTrace.failed()) {
            if (const int w = writeAll(*output, written)) return w;
            continue;
        }
        if (!eContentTrace.located()) {
            MemFile &held = eContentTrace.held;
            if (held.Write(size, written.GetPointer(0)) != 0) return EORV_MEM;
            if (!eContentTrace.begin(held.GetPointer(0), held.GetSize(), sink)) {
                if (held.GetSize() <= kLocateLimit) continue;
                eContentTrace.fail();
            }
            if (strict && eContentTrace.failed()) return EORV_INV_ORV_MSG;
            const int w = writeAll(*output, held);
            held.Clear();
            if (w) return w;
            continue;
        }
        eContentTrace.feed(written.GetPointer(0), size, sink);
        if (strict && eContentTrace.failed()) return EORV_INV_ORV_MSG;
        if (const int w = writeAll(*output, written)) return w;
    }
    if (!tracing) return ORV_OK;
    // Nothing written yet (an empty content): the finish writes the content info.
    if (!eContentTrace.located() && !eContentTrace.failed() && eContentTrace.held.GetSize() <= 0) return ORV_OK;
    if (!eContentTrace.located()) {
        eContentTrace.fail();
        if (strict) return EORV_INV_ORV_MSG;
        const int w = writeAll(*output, eContentTrace.held);
        eContentTrace.held.Clear();
        return w;
    }
    eContentTrace.endOfInput(sink);
    return strict && !eContentTrace.ended() ? EORV_INV_ORV_MSG : ORV_OK;
}

int SMIMEctx::updateFinish(GenericFile *output) {
    if (!cmsMode || (mode & kUpdateMask) == 0) return EORV_API_INV_PAR;
    int r = ORV_OK;
    if (rawCms) {
        if ((mode & (MSG_ADD_LONG | MSG_ADD_ARCHIVE)) && !eContentTrace.located() && !eContentTrace.failed())
            traceUnwrittenContentInfo(*this);
        // Never an archive timestamp over content that was not digested whole.
        if ((mode & MSG_ADD_ARCHIVE) && !eContentTrace.ended()) return EORV_INV_ORV_MSG;
        if (!output) return EORV_API_INV_PAR;
        r = stage1.finishUpdate(output);
    } else {
        r = readerFinish(*this);
    }
    addingFlag = false;
    return r > WORV_GENERIC_WARNING ? r : ORV_OK;
}

int SMIMEctx::decodeInit(int decodeMode) {
    mode = decodeMode;
    decryptedHead.Clear();
    decryptedRouted = false;
    stage1.cmsMode = cmsMode;
    stage2.cmsMode = cmsMode;
    eContentTrace.reset();
    int r = ORV_OK;
    if (cmsMode) {
        signedMsg.content.inner.version.setUint64(1);
        existingMsg.content.inner.version.setUint64(1);
        if (rawCms) {
            if ((mode & kVerifyAndDecrypt) == kVerifyAndDecrypt) {
                r = stage1.initRead(this, MSG_DECRYPT, &envelopedMsg);
                if (r <= WORV_GENERIC_WARNING) r = stage2.initRead(this, MSG_VER_SIGN, &existingMsg);
            } else {
                r = stage1.initRead(this, mode, (mode & MSG_VER_SIGN) ? static_cast<ASNobject *>(&existingMsg)
                                                                      : static_cast<ASNobject *>(&envelopedMsg));
            }
        }
    } else if (rawCms) {
        r = stage1.initRead(this, mode, nullptr);
    }
    if (r > WORV_GENERIC_WARNING) return r;
    if (!rawCms) return readerStart(*this);
    return ORV_OK;
}

int SMIMEctx::decodeStep(GenericFile *input, GenericFile *output) {
    if (!input || !output) return EORV_API_INV_PAR;
    if (!rawCms) {
        attachmentOut = output;
        return feedReader(*this, *input, kDecodeBlock);
    }
    const bool chained = cmsMode && (mode & kVerifyAndDecrypt) == kVerifyAndDecrypt;
    // The signed data itself is the input only when nothing is decrypted.
    const bool tracing = (mode & MSG_VER_SIGN) && !(mode & MSG_DECRYPT);
    const EContentTrace::Sink sink = heldContentInfoSink(stage1.msgCtx);
    // One block read ahead tells the stage which block is the last.
    std::vector<std::uint8_t> block, next;
    if (const int read = readBlock(*input, block, kDecodeBlock)) return read;
    while (!block.empty()) {
        if (const int read = readBlock(*input, next, kDecodeBlock)) return read;
        const bool last = next.empty();
        MemFile in(block.data(), static_cast<std::int32_t>(block.size()), false);
        int r = ORV_OK;
        if (chained && (mode & MSG_VER_SIGN)) {
            MemFile decrypted;
            r = stage1.stepRead(&in, &decrypted, last);
            if (r <= WORV_GENERIC_WARNING && decrypted.GetSize() > 0) r = passDecrypted(*this, decrypted, *output, false);
        } else {
            r = stage1.stepRead(&in, output, last);
        }
        if (r > WORV_GENERIC_WARNING) return r;
        if (tracing && !eContentTrace.ended() && !eContentTrace.failed()) {
            const auto *data = block.data();
            const int length = static_cast<int>(block.size());
            if (eContentTrace.located()) {
                eContentTrace.feed(data, length, sink);
            } else if (!eContentTrace.begin(data, length, sink)) {
                eContentTrace.fail();
            }
        }
        block.swap(next);
    }
    return ORV_OK;
}

int SMIMEctx::decodeFinish(GenericFile *output) {
    if (!output) return EORV_API_INV_PAR;
    int r = ORV_OK;
    if (!rawCms) {
        attachmentOut = output;
        r = readerFinish(*this);
    } else if (cmsMode && (mode & kVerifyAndDecrypt) == kVerifyAndDecrypt) {
        MemFile decrypted;
        r = stage1.finishRead(&decrypted);
        if (r <= WORV_GENERIC_WARNING) r = passDecrypted(*this, decrypted, *output, true);
        if (r <= WORV_GENERIC_WARNING && (mode & MSG_VER_SIGN)) r = stage2.finishRead(output);
    } else {
        r = stage1.finishRead(output);
    }
    if (r > WORV_GENERIC_WARNING) return r;
    if ((mode & MSG_VER_SIGN) && !(mode & MSG_DECRYPT)) eContentTrace.endOfInput(heldContentInfoSink(stage1.msgCtx));
    return ORV_OK;
}
