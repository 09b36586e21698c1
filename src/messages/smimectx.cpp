// The message-processing context: construction, the create family that
// streams new content through the stages, and the SignedData helpers the
// stages and the update code share.

#include "src/messages/smimectx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "libasn/asnbool.h"
#include "libasn/asnoids.h"
#include "libutils/src/vidid.h"
#include "libx509/rsapssparams.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/mimecodes.h"
#include "src/messages/smimemessagereader.h"

namespace {
constexpr const char kVididUnit[] = "src/api/smimectx";

// The size of one buffer filled by processStep, counting the inner header and the content
// together.
constexpr int kPassSize = 4096;

// Engine options read here.
constexpr std::int32_t kOptNoInnerHeaderSign = 24;
constexpr std::int32_t kOptContentTypeOid = 36;

// True if at least one of the bits is set, so a mask of two flags asks for either; to require
// both, call it twice.
bool has(int mode, std::uint32_t bits) { return (static_cast<std::uint32_t>(mode) & bits) != 0; }

// A result of the stages up to 10 counts as success.
int folded(int result) { return result <= 10 ? 0 : result; }

// The base64 encoder's result as an engine code.
int encoderResult(int result) {
    // A request for more input is normal between passes; processFinish makes the final call that
    // flushes what the encoder holds back.
    if (result == MIME_OK || result == MIME_MORE_INPUT) return ORV_OK;
    return result == MIME_WRITE_ERROR ? EORV_WR_OUTFILE : EORV_MEM;
}

// The bytes of a memory file appended to `out`: 0 or EORV_MEM.
int appendTo(MemFile &out, MemFile &bytes) {
    // An empty file is a success with nothing written, and its pointer is not asked for.
    const std::int32_t size = bytes.GetSize();
    if (size <= 0) return ORV_OK;
    return out.Write(size, bytes.GetPointer(0)) == 0 ? ORV_OK : EORV_MEM;
}

// The name after the last '/' of a path.
const char *baseName(const char *path) {
    // "a/b/c.txt" gives "c.txt"; a path without a slash is returned whole. The result points into
    // the argument and lives as long as it does.
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Indefinite length for the streamed structures.
void setIndefinite(ASNobject &object) { object.flags |= ASN_FLAG_INDEFINITE; }

}  // namespace

// The random source given to the writer captures this, so the context must stay at its address
// while the writer is in use. The engine context is not set here, and drawRandom asserts that it
// has been set by the time random bytes are drawn.
SMIMEctx::SMIMEctx(bool decryptOnlySwitch, ReportStream *reportStream)
    : decryptOnly(decryptOnlySwitch),
      report(reportStream),
      writer([this](std::uint8_t *buffer, int length) { return drawRandom(buffer, length); }) {
    std::memcpy(tag, kSmimeCtxTag, sizeof tag);
    reader = std::make_unique<SMimeMessageReader>(this, decryptOnly, report);
}

SMIMEctx::~SMIMEctx() {
    // A dead context is no longer taken for a live one.
    std::memset(tag, 0, sizeof tag);
}

// Fills the buffer from the key manager's generator and translates its result into an engine code.
// The writer uses it as its random source.
int SMIMEctx::drawRandom(std::uint8_t *buffer, int length) {
    VIDID_UNIT_ASSERT(orvCtx != nullptr);
    const int drawn = orvCtx->keyManager.rbgFill(buffer, static_cast<std::uint32_t>(length));
    if (drawn == EKM_OK) return ORV_OK;
    // A generator without one; the table has no row for it.
    if (drawn == EKM_NOT_SUPPORTED) return EORV_NOT_IMPL;
    // The failures accepted from the generator. A code outside this list finds no mapping and ends
    // in the failed assertion below.
    constexpr int kRandomResults[] = {EKM_DEVICE, EKM_RBG_NOT_INITED, EKM_MEM};
    const int mapped = kmEngineResult(drawn, kRandomResults);
    if (mapped == kNoEngineResult) vididAssertFailed("known rbgFill result", kVididUnit, __LINE__);
    return mapped;
}

MsgProcessCtx *SMIMEctx::primaryMsgCtx() { return &stage1.msgCtx; }

// Chooses the stage whose message state counts for the current mode, so it must be asked after
// mode has been set. Signing and the two adding modes belong to the first stage.
MsgProcessCtx *SMIMEctx::activeMsgCtx() {
    if (has(mode, MSG_SIGN | MSG_SIGN_SIG_ONLY | MSG_ADD_LONG | MSG_ADD_ARCHIVE)) return &stage1.msgCtx;
    // Raw CMS has a single stage, except when it is both decrypted and verified in CMS mode:
    // verifying alone gives stage 1, verifying with decryption falls through to stage 2.
    if (rawCms && !(has(mode, MSG_VER_SIGN) && has(mode, MSG_DECRYPT) && cmsMode)) return &stage1.msgCtx;
    return &stage2.msgCtx;
}

// Gives the configured hash first and then, for an RSASSA-PSS key with parameters, the hash those
// parameters name. The same hash can occur twice; addDigestAlgorithm drops the repeat when the
// digest set is filled.
std::vector<int> SMIMEctx::signingHashes() {
    VIDID_UNIT_ASSERT(orvCtx != nullptr);
    std::vector<int> hashes{orvCtx->cfgManager.getHashAlgo(false, true, false)};
    const SignedCertificate *certificate = orvCtx->userCertificate.get();
    // The user's certificate takes precedence; the key manager's signing certificate is the
    // fallback, and with neither only the configured hash is returned.
    if (!certificate) certificate = orvCtx->keyManager.sgnCert.get();
    if (certificate) {
        const AlgorithmIdentifier &key = certificate->tbsCertificate.subjectPublicKeyInfo.algorithm;
        if (key.algorithm == oids::id_RSASSA_PSS && key.parametersPresent) {
            RsaPssParams params;
            // Parameters that do not decode, or whose hash has no known identifier (0), add
            // nothing.
            if (params.readFromParameters(key.parameters) == 1 && params.getHashId() != 0)
                hashes.push_back(params.getHashId());
        }
    }
    return hashes;
}

// Sets up the encapsulated content of a new SignedData: whether the content is carried inside, its
// type and the structure version. It reads mode, so processInit assigns that first.
void SMIMEctx::prepareEncapContent(SignedData &signedData) {
    ContentInfo<ASNoctstr> &encap = signedData.encapContentInfo;
    if (cmsMode) {
        if (multipartSigned) {
            // In a multipart message the content travels as its own MIME part, so the structure
            // holds only its type.
            encap.contentPresent = false;
        } else {
            ASNoctstr &eContent = encap.content.inner;
            encap.contentPresent = true;
            // The constructed form of OCTET STRING. BER permits indefinite length only for
            // constructed encodings, so the primitive tag 0x04 would not do here.
            eContent.tag = 0x24;
            setIndefinite(eContent);
            eContent.setStreamDelivery(true, -1);
        }
        setIndefinite(signedData);
        setIndefinite(encap);
        setIndefinite(encap.content);
    }
    const char *contentOid = orvCtx ? orvCtx->cfgManager.getStringOption(kOptContentTypeOid) : nullptr;
    ASNobjectId configured;
    // A time stamp decides the type before the configured option is looked at. Content other than
    // id-data calls for version 3, as CMS prescribes; plain data keeps version 1.
    if (has(mode, MSG_IS_TIME_STAMP)) {
        signedData.version.setUint64(3);
        // An option text that is empty or that does not parse as an identifier is passed over, and
        // id-data is used.
        encap.contentType = oids::id_ct_TSTInfo;
    } else if (contentOid && *contentOid && configured.set(contentOid) > 0) {
        signedData.version.setUint64(3);
        encap.contentType = configured;
    } else {
        signedData.version.setUint64(1);
        encap.contentType = oids::id_data;
    }
}

namespace {

// A digest algorithm with NULL parameters appended to `list` unless one
// with the same identifier is there.
void addDigestOid(ASNsetList<AlgorithmIdentifier> &list, const ASNobjectId &oid) {
    // Compares identifiers only: an entry already there keeps its own parameters.
    for (ListPosition pos = list.GetHeadPosition(); pos;)
        if (list.GetNext(pos)->algorithm == oid) return;
    auto entry = std::make_unique<AlgorithmIdentifier>(TAG_SEQUENCE);
    ASNnull null;
    if (!entry->set(oid, &null)) throw std::bad_alloc();
    if (list.addItem(entry.get()) != 1) throw std::bad_alloc();
    // Until the list has accepted the entry, the unique_ptr owns it and frees it when one of the
    // checks above throws.
    entry.release();
}

}  // namespace

// The hash must be one the digest table knows; an unknown number fails the assertion instead of
// leaving the set incomplete.
void SMIMEctx::addDigestAlgorithm(SignedData &signedData, int hashId) {
    ASNobjectId oid;
    const bool known = digestToOidAndLen(hashId, &oid, nullptr, nullptr);
    VIDID_UNIT_ASSERT(known);
    addDigestOid(signedData.digestAlgorithms, oid);
}

// Starts the creation of a message. The order matters: mode and flags are fixed first, then the
// ASN.1 structures are prepared, then the MIME header is written, and last the stages start and
// write behind that header. processStep and processFinish rely on the state left here.
int SMIMEctx::processInit(int newMode, GenericFile *out) {
    VIDID_UNIT_ASSERT(orvCtx != nullptr);
    // A time stamp request goes out as bare binary, so the MIME and Base64 settings are
    // overridden.
    if (has(newMode, MSG_TIME_STAMP_REQ)) {
        rawCms = true;
        multipartSigned = false;
        base64Output = false;
    } else if (base64Output) {
        // Drops input an earlier message may have left in the encoder, which would otherwise come
        // out at the head of this one.
        base64Encoder.reset();
    }
    mode = newMode;
    // The stages hold their own copy of this flag, so it has to be passed on before they are
    // started.
    stage1.cmsMode = cmsMode;
    stage2.cmsMode = cmsMode;
    const bool signing = has(mode, MSG_SIGN);
    const bool encrypting = has(mode, MSG_ENCRYPT);

    if (cmsMode || contentInfoOutput) {
        if (signing) {
            signedMsg.contentType = oids::id_signedData;
            signedMsg.contentPresent = true;
            setIndefinite(signedMsg);
            setIndefinite(signedMsg.content);
            signedMsgReady = true;
        }
        if (encrypting) {
            envelopedMsg.contentType = oids::id_envelopedData;
            envelopedMsg.contentPresent = true;
            setIndefinite(envelopedMsg);
            setIndefinite(envelopedMsg.content);
            envelopedMsgReady = true;
        }
    }

    // Determined once, so that the digest set in the structure and the hashes given to the
    // multipart header writer come from the same list.
    const std::vector<int> micalg = signingHashes();
    if (signing) {
        prepareEncapContent(signedMsg.content.inner);
        // Streamed output writes the set before the signer is made: the hash
        // an RSASSA-PSS certificate binds must be in it already.
        for (int hash : micalg) addDigestAlgorithm(signedMsg.content.inner, hash);
    }
    if (encrypting && cmsMode) {
        EnvelopedData &enveloped = envelopedMsg.content.inner;
        EncryptedContentInfo &info = enveloped.encryptedContentInfo;
        info.encryptedContentPresent = true;
        // The content is tagged [0] in constructed form, which indefinite length requires.
        info.encryptedContent.tag = 0xA0;
        setIndefinite(info.encryptedContent);
        info.encryptedContent.setStreamDelivery(true, -1);
        setIndefinite(enveloped);
        setIndefinite(info);
    }

    // Outside CMS mode only the first stage runs, with no target structure, and no MIME header is
    // written here.
    if (!cmsMode) {
        // The key manager's pass of a verification or archive form digests
        // exactly the content the second list would get.
        const int device = orvCtx->cfgManager.getDevType();
        // These are equality tests, not bit tests: a mode with a further flag set does not
        // qualify, and pushContent then feeds the second digest list itself.
        stage1.msgCtx.digests2AsDigests = (mode == static_cast<int>(MSG_VER_SIGN) ||
                                           mode == static_cast<int>(MSG_ADD_ARCHIVE)) &&
                                          device >= KDEV_KEY_FILE && device <= KDEV_JPELT && device != 3;
        return folded(stage1.initCreate(this, mode, nullptr, nullptr));
    }

    if (!rawCms) {
        int written = 0;
        // When signing and encrypting are combined, the outermost header describes the envelope;
        // the signed message's header is written further down, into the part that gets encrypted.
        if (encrypting)
            written = writer.writeEnvelopedHeader(out, base64Output);
        else if (multipartSigned)
            written = writer.writeMultipartSignedHeader(out, micalg);
        else
            written = writer.writeSignedHeader(out, base64Output);
        if (written) return written;
    }

    // The signed message is nested in the envelope: its MIME header and opening bytes are
    // collected in memory, the encrypting stage is started, and they become the first plaintext it
    // receives.
    if (signing && encrypting) {
        MemFile inner;
        if (!rawCms) {
            const int written = multipartSigned ? writer.writeMultipartSignedHeader(&inner, micalg)
                                                : writer.writeSignedHeader(&inner, base64Output);
            if (written) return written;
        }
        int r = folded(stage1.initCreate(this, MSG_SIGN, &signedMsg, &inner));
        if (r) return r;
        r = folded(stage2.initCreate(this, MSG_ENCRYPT, &envelopedMsg, out));
        if (r) return r;
        if (inner.GetSize() > 0) {
            // The writes above left the position at the end; without the rewind the encrypting
            // stage would read nothing.
            inner.Seek(0);
            r = folded(stage2.stepCreate(&inner, out));
        }
        return r;
    }
    // A single stage does the work here, whichever of the two operations it is.
    ASNobject *content = signing ? static_cast<ASNobject *>(&signedMsg) : static_cast<ASNobject *>(&envelopedMsg);
    return folded(stage1.initCreate(this, mode, content, out));
}

// True if the inner header is already out or is not wanted at all; either way processStep adds
// none.
bool SMIMEctx::innerHeaderSkipped() { return writer.innerHeaderWritten || innerHeaderSuppressed(); }

// The header is left out for raw CMS, for an inner pass, and where the matching option says so:
// one applies to encryption without signing, the other to any signing mode.
bool SMIMEctx::innerHeaderSuppressed() {
    if (rawCms || orvCtx->innerPass) return true;
    ConfigurationManager &cfg = orvCtx->cfgManager;
    if (has(mode, MSG_ENCRYPT) && !has(mode, MSG_SIGN) && cfg.getIntOption(ORVOPT_ENCRYPT_SIGNED_SMIME)) return true;
    return has(mode, MSG_SIGN) && cfg.getIntOption(kOptNoInnerHeaderSign);
}

namespace {

// `count` bytes or fewer from `in` into `buffer`: 0, or the engine code of
// the read failure.
int readInput(GenericFile *in, std::int32_t count, std::uint8_t *buffer, std::int32_t &got) {
    got = 0;
    if (count <= 0) return ORV_OK;
    // A short read is a success with a smaller count; zero octets is how processStep recognises
    // the end. The two negative results are a lack of memory and a failed read.
    const std::int16_t r = in->Read(count, buffer, &got);
    if (r == -2) return EORV_MEM;
    if (r == -1) return EORV_RD_INFILE;
    VIDID_UNIT_ASSERT(r == 0 && got >= 0 && got <= count);
    return ORV_OK;
}

}  // namespace

bool SMIMEctx::contentPassesThrough() {
    // Each condition rules out something processStep or pushContent would do to the octets: add a
    // header, encode, keep a copy, or feed the second digest list. Only if none applies may the
    // stage read the input directly.
    return !cmsMode && innerHeaderSkipped() && !(base64Output && innerMimeHeader && !innerHeaderSuppressed()) &&
           !has(mode, MSG_ENCAPS) && (!has(mode, MSG_VER_SIGN | MSG_ADD_ARCHIVE) || stage1.msgCtx.digests2AsDigests);
}

// Reads the input to its end in passes of at most kPassSize octets and pushes each through the
// stages. The first pass may begin with the inner MIME header, which is processed together with
// the content and so is signed or encrypted with it.
int SMIMEctx::processStep(GenericFile *in, GenericFile *out) {
    VIDID_UNIT_ASSERT(orvCtx != nullptr && in != nullptr);
    // The key manager's pass reads such content itself, in blocks of its own.
    if (contentPassesThrough()) return folded(stage1.stepCreate(in, out));
    std::vector<std::uint8_t> buffer(kPassSize);
    // The content is Base64-encoded only behind the inner header that says so.
    const bool encodeContent = base64Output && innerMimeHeader && !innerHeaderSuppressed();
    for (;;) {
        int header = 0;
        if (!innerHeaderSkipped()) {
            // Goes in as the room in the buffer and is used afterwards as the length of the
            // header, behind which the content is placed.
            header = kPassSize;
            int written = 0;
            if (innerMimeHeader) {
                const char *name = orvCtx->currentFileName ? baseName(orvCtx->currentFileName) : messageName;
                written = writer.writeFileContentHeader(buffer.data(), header, base64Output, name);
            } else {
                written = writer.writeTextContentHeader(buffer.data(), header);
            }
            if (written) return written;
        }
        std::int32_t got = 0;
        int filled = header;
        if (encodeContent) {
            // Half of the free room leaves space for Base64 growth and line breaks: without a
            // header 2048 octets are read, which make about 2732 characters, well below 4096.
            std::vector<std::uint8_t> plain(static_cast<std::size_t>((kPassSize - header) / 2));
            if (const int r = readInput(in, static_cast<std::int32_t>(plain.size()), plain.data(), got)) return r;
            MemFile source(plain.data(), got, false);
            MemFile encoded;
            if (const int r = encoderResult(base64Encoder.encode(&source, false, &encoded))) return r;
            const int rd = header + encoded.GetSize();
            // The encoded text is copied into the fixed buffer next, so it must fit behind the
            // header.
            VIDID_UNIT_ASSERT(rd <= 4096);
            if (encoded.GetSize() > 0) std::memcpy(buffer.data() + header, encoded.GetPointer(0), encoded.GetSize());
            filled = rd;
        } else {
            if (const int r = readInput(in, kPassSize - header, buffer.data() + header, got)) return r;
            filled = header + got;
        }
        // The input has ended once a pass reads nothing.
        if (filled > 0) {
            if (const int r = pushContent(buffer.data(), filled, out)) return r;
        }
        // A pass that wrote a header does not end the loop. With empty input the first pass pushes
        // the header alone, and the second reads nothing and returns.
        if (got == 0 && header == 0) return ORV_OK;
    }
}

// Sends one block through the stage or stages for the current mode. It is used for content and
// also for the encoder's tail in processFinish, so both are digested and encrypted alike.
int SMIMEctx::pushContent(const std::uint8_t *data, int length, GenericFile *out) {
    MemFile source(const_cast<std::uint8_t *>(data), length, false);
    const bool signing = has(mode, MSG_SIGN);
    const bool encrypting = has(mode, MSG_ENCRYPT);
    if (cmsMode) {
        if (!(signing && encrypting)) return folded(stage1.stepCreate(&source, out));
        MemFile signedPart;
        if (const int r = folded(stage1.stepCreate(&source, &signedPart))) return r;
        // The encrypting stage reads from the current position, which the signing stage left
        // behind its output.
        signedPart.Seek(0);
        return folded(stage2.stepCreate(&signedPart, out));
    }

    // The ciphertext is needed twice, in contentCopy and in the caller's output, so it is caught
    // in memory instead of going straight out.
    const bool keepCipher = has(mode, MSG_ENCAPS) && encrypting;
    MemFile cipherText;
    if (const int r = folded(stage1.stepCreate(&source, keepCipher ? &cipherText : out))) return r;
    // Skipped when the first digest list serves as the second, because the content has then been
    // digested already.
    if (has(mode, MSG_VER_SIGN | MSG_ADD_ARCHIVE) && length > 0 && !stage1.msgCtx.digests2AsDigests)
        stage1.msgCtx.digests2.update(data, static_cast<unsigned int>(length));
    if (has(mode, MSG_ENCAPS)) {
        // The signed content is gathered here so that processFinish can place it in the
        // SignedData.
        if (signing && length > 0 && contentCopy.Write(length, data) != 0) return EORV_MEM;
        if (encrypting) {
            if (const int r = appendTo(contentCopy, cipherText)) return r;
            // The ciphertext also goes on to the caller's output.
            if (out && cipherText.GetSize() > 0 && out->Write(cipherText.GetSize(), cipherText.GetPointer(0)) != 0)
                return EORV_WR_OUTFILE;
        }
    }
    return ORV_OK;
}

// Completes the message begun by processInit: flushes the encoder, closes the stages and, for
// multipart output, adds the signature part's header and the closing delimiter around the
// signature.
int SMIMEctx::processFinish(GenericFile *out) {
    VIDID_UNIT_ASSERT(orvCtx != nullptr);
    const bool signing = has(mode, MSG_SIGN);
    const bool encrypting = has(mode, MSG_ENCRYPT);
    // The same condition under which processStep encodes. Base64 works in groups of three octets,
    // so one or two may still be held back, and they must pass the stages before these are closed,
    // or the signature would not cover them.
    if (base64Output && innerMimeHeader && !innerHeaderSuppressed()) {
        MemFile none;
        MemFile tail;
        if (const int r = encoderResult(base64Encoder.encode(&none, true, &tail))) return r;
        const int rd = tail.GetSize();
        VIDID_UNIT_ASSERT(rd <= 4096);
        if (rd > 0) {
            if (const int r = pushContent(tail.GetPointer(0), rd, out)) return r;
        }
    }

    if (!cmsMode) {
        const bool keepCipher = has(mode, MSG_ENCAPS) && encrypting;
        MemFile last;
        // The final call can still yield ciphertext, which takes the same double path as in
        // pushContent.
        if (const int r = folded(stage1.finishCreate(keepCipher ? &last : out))) return r;
        if (has(mode, MSG_ENCAPS)) {
            if (encrypting) {
                if (out && last.GetSize() > 0 && out->Write(last.GetSize(), last.GetPointer(0)) != 0)
                    return EORV_WR_OUTFILE;
                if (const int r = appendTo(contentCopy, last)) return r;
            }
            if (signing) {
                ContentInfo<ASNoctstr> &encap = signedMsg.content.inner.encapContentInfo;
                const std::int32_t size = contentCopy.GetSize();
                // Empty content is stored as a value of length zero with a null pointer, and is
                // still marked as present.
                if (!encap.content.inner.setValue(size > 0 ? contentCopy.GetPointer(0) : nullptr, size))
                    return EORV_MEM;
                encap.contentPresent = true;
            }
        }
        return ORV_OK;
    }

    // Raw output has no MIME parts, so the signature needs neither a part header nor a delimiter.
    const bool signaturePart = multipartSigned && !rawCms;
    if (signing && encrypting) {
        MemFile signedPart;
        if (signaturePart) {
            if (const int r = writer.writeSignaturePartHeader(&signedPart, base64Output)) return r;
        }
        // The signature is completed in memory between its part header and the closing delimiter,
        // since all three are plaintext for the envelope. Only after they have gone through the
        // second stage may that stage be finished.
        if (const int r = folded(stage1.finishCreate(&signedPart))) return r;
        if (signaturePart) {
            if (const int r = writer.writeCloseDelimiter(&signedPart)) return r;
        }
        signedPart.Seek(0);
        if (const int r = folded(stage2.stepCreate(&signedPart, out))) return r;
        if (const int r = folded(stage2.finishCreate(out))) return r;
    } else {
        if (signing && signaturePart) {
            if (const int r = writer.writeSignaturePartHeader(out, base64Output)) return r;
        }
        if (const int r = folded(stage1.finishCreate(out))) return r;
        if (signing && signaturePart) {
            if (const int r = writer.writeCloseDelimiter(out)) return r;
        }
    }
    // The Tirva device gives the IV and the encrypted keys only now.
    if (encrypting && orvCtx->cfgManager.getDevType() == KDEV_TIRVA) return finishDevicePlaceholders(out);
    return ORV_OK;
}

// Brings into the target what must be known before its header is written; copySignedData supplies
// the remaining fields later.
void SMIMEctx::mergeSignedDataHeader(SignedData &target, SignedData &source) {
    target.version.copyFrom(source.version);
    // The header is written before the finish copies the rest: the existing
    // signers' content type must be the one written.
    target.encapContentInfo.contentType = source.encapContentInfo.contentType;
    // Adds the missing identifiers only: a target with SHA-256 and a source with SHA-1 and SHA-256
    // end as SHA-256, SHA-1. Entries added this way get NULL parameters, whatever the source had.
    for (ListPosition pos = source.digestAlgorithms.GetHeadPosition(); pos;)
        addDigestOid(target.digestAlgorithms, source.digestAlgorithms.GetNext(pos)->algorithm);
}

// Copies the content, certificates, revocation lists and signers. Version and digest algorithms
// are left alone, as mergeSignedDataHeader deals with those.
void SMIMEctx::copySignedData(SignedData &target, SignedData &source) {
    ContentInfo<ASNoctstr> &to = target.encapContentInfo;
    ContentInfo<ASNoctstr> &from = source.encapContentInfo;
    to.contentType = from.contentType;
    to.contentPresent = from.contentPresent;
    // Content that streamed through to the new message is not held by the source.
    if (from.contentPresent && !from.content.inner.streamDelivery()) to.content.inner.copyFrom(from.content.inner);
    target.certificates.copyFrom(source.certificates);
    // The presence flag goes with its list, so that an absent field stays absent and differs from
    // an empty one.
    target.certificatesPresent = source.certificatesPresent;
    target.crls.copyFrom(source.crls);
    target.crlsPresent = source.crlsPresent;
    target.signerInfos.copyFrom(source.signerInfos);
}

namespace {

// How far into a stored message the encapsulated content is looked for.
constexpr std::int32_t kLocateWindow = 65536;

// The DER body of id-data.
constexpr std::uint8_t kIdDataBody[9] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};

// One BER length at `pos` of `bytes`: its octet count (0 when it does not
// fit or is malformed); `length` -1 for the indefinite form.
int readLengthAt(const std::vector<std::uint8_t> &bytes, std::size_t pos, std::int64_t &length) {
    // Octets 05 give length 5 and return 1; 82 01 00 give 256 and return 3; 80 gives -1 and
    // returns 1.
    if (pos >= bytes.size()) return 0;
    const std::uint8_t first = bytes[pos];
    if (first < 0x80) {
        length = first;
        return 1;
    }
    if (first == 0x80) {
        length = -1;
        return 1;
    }
    const int count = first & 0x7F;
    // At most four length octets are taken, so the value fits the 64-bit result and cannot be
    // confused with -1. The second test keeps the reads inside the buffer.
    if (count > 4 || pos + 1 + static_cast<std::size_t>(count) > bytes.size()) return 0;
    std::int64_t value = 0;
    for (int i = 1; i <= count; ++i) value = (value << 8) | bytes[pos + static_cast<std::size_t>(i)];
    length = value;
    return 1 + count;
}

}  // namespace

// Finds where id-data content lies in a stored message, without decoding the whole of it. Offsets
// count from the start of the file. eocCount grows by 2 for each indefinite-length level around
// the content, the size of that level's end-of-contents marker, so 6 at most. On false the output
// arguments may be partly changed and mean nothing.
bool SMIMEctx::locateEncapsulatedContent(GenericFile &file, std::int64_t &seqStart, int &eocCount,
                                         std::int64_t &contentStart, std::int64_t &contentLength) {
    const std::int32_t origin = file.Tell();
    if (origin < 0 || file.Seek(0) != 0) return false;
    std::vector<std::uint8_t> bytes(kLocateWindow);
    std::int32_t got = 0;
    const std::int16_t read = file.Read(kLocateWindow, bytes.data(), &got);
    // Puts the file back where the caller had it before the read result is judged, so a failed
    // read restores the position too.
    file.Seek(origin);
    if (read != 0 || got <= 0) return false;
    bytes.resize(static_cast<std::size_t>(std::min(got, kLocateWindow)));

    // The eContentType: tag 06, length 9, the id-data body.
    std::size_t oid = 0;
    for (;; ++oid) {
        // Ends the search when a full identifier no longer fits, which also keeps the comparison
        // inside the buffer.
        if (oid + sizeof kIdDataBody > bytes.size()) return false;
        if (bytes[oid] == kIdDataBody[0] && std::memcmp(&bytes[oid], kIdDataBody, sizeof kIdDataBody) == 0 &&
            oid >= 2 && bytes[oid - 2] == 0x06 && bytes[oid - 1] == 9)
            break;
    }
    const std::size_t typeStart = oid - 2;

    // The EncapsulatedContentInfo SEQUENCE whose header ends at the type.
    eocCount = 0;
    bool sequenceFound = false;
    // Walks back from the type to a 0x30 whose length octets fill exactly the gap. For 30 80 06 09
    // the distance is 2 and the length takes 1 octet, so it matches; a stray 0x30 whose length
    // ends elsewhere is passed over.
    for (std::size_t back = 1; back <= 8 && back <= typeStart; ++back) {
        const std::size_t pos = typeStart - back;
        std::int64_t length = 0;
        if (bytes[pos] != 0x30 || readLengthAt(bytes, pos + 1, length) != static_cast<int>(back - 1)) continue;
        if (length == -1) eocCount += 2;
        seqStart = static_cast<std::int64_t>(pos);
        sequenceFound = true;
        break;
    }
    if (!sequenceFound) return false;

    // [0] EXPLICIT after the type.
    std::size_t pos = oid + sizeof kIdDataBody;
    // No [0] after the type means that the message carries no content, so there is nothing to
    // locate.
    if (pos >= bytes.size() || bytes[pos] != 0xA0) return false;
    std::int64_t wrapperLength = 0;
    int octets = readLengthAt(bytes, pos + 1, wrapperLength);
    if (!octets) return false;
    pos += 1 + static_cast<std::size_t>(octets);
    if (pos >= bytes.size()) return false;

    std::int64_t length = 0;
    if (wrapperLength != -1) {
        // Inside a definite-length wrapper only a primitive OCTET STRING of definite length is
        // accepted. For A0 05 04 03 the content starts two octets after the 04 tag's position and
        // is 3 long.
        if (bytes[pos] != 0x04) return false;
        octets = readLengthAt(bytes, pos + 1, length);
        if (!octets || length == -1) return false;
        contentStart = static_cast<std::int64_t>(pos + 1 + static_cast<std::size_t>(octets));
        contentLength = length;
        return true;
    }
    eocCount += 2;
    // Looks at the tag number alone, so both 0x04 and 0x24 come through; the branches below tell
    // them apart.
    if ((bytes[pos] & 0x1F) != 0x04) return false;
    if (bytes[pos] == 0x24) {
        octets = readLengthAt(bytes, pos + 1, length);
        // A constructed string must be of indefinite length here, which takes a single length
        // octet; that is why the step to its first segment is 2.
        if (octets != 1 || length != -1) return false;
        eocCount += 2;
        pos += 2;
        // Two octets are needed from here on, to tell an end-of-contents marker from a first
        // segment.
        if (pos + 1 >= bytes.size()) return false;
        // Constructed and empty: the content ends where it starts.
        if (bytes[pos] == 0x00 && bytes[pos + 1] == 0x00) {
            contentStart = static_cast<std::int64_t>(pos);
            contentLength = 0;
            return true;
        }
        if (bytes[pos] != 0x04) return false;
    } else if (bytes[pos] != 0x04) {
        return false;
    }
    octets = readLengthAt(bytes, pos + 1, length);
    if (!octets || length == -1) return false;
    // For a constructed string this is the start of its first primitive segment, and the length is
    // that segment's. Only the headers have to lie within the window; the content may run past it.
    contentStart = static_cast<std::int64_t>(pos + 1 + static_cast<std::size_t>(octets));
    contentLength = length;
    return true;
}
