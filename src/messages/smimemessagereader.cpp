/*
 * Reads an S/MIME message through hooks that follow its parts, and either adds to its signature or
 * decrypts and verifies it. onHeader comes first: it derives the flags that the later hooks branch
 * on. When adding, the existing structure streams through stage1 straight to the output, between
 * copies of the original headers. When reading, stage1 decrypts or stage2 verifies, and the
 * recovered content goes to a nested reader that shares the same context, layer by layer.
 * probeSmime stands apart and only classifies a stream by its header.
 */
#include "src/messages/smimemessagereader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/messages/keysession.h"
#include "src/messages/micalg.h"
#include "src/messages/smimectx.h"
#include "src/stores/crtstore.h"

namespace {
constexpr const char kVididUnit[] = "src/mime/smimemessagereader";

// The key manager holds the decryption key and its certificate.
constexpr std::uint32_t kDecryptionKeys = KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;

// A range test: it relies on the order of the encoding constants, and an absent encoding header
// counts as plain.
bool plainEncoding(int encoding) { return encoding >= MIMEHeader::TE_ABSENT && encoding <= MIMEHeader::TE_BINARY; }

SignedData &newSignedData(SMIMEctx &ctx) { return ctx.signedMsg.content.inner; }

}  // namespace

SMimeMessageReader::SMimeMessageReader(SMIMEctx *context, bool decryptOnlyOption, ReportStream *reportStream)
    : MimeMessageReader(context), decryptOnly(decryptOnlyOption), report(reportStream) {}

SMimeMessageReader::~SMimeMessageReader() = default;

// SMIMEctx::updateInit sets the flag before it starts the reader and updateFinish clears it, so
// the answer holds for the whole update.
bool SMimeMessageReader::adding() const { return ctx->addingFlag; }

int SMimeMessageReader::openSession(std::uint32_t mode) {
    return openKeyDeviceSession(ctx->orvCtx, mode, EORV_DEC_PIN_NOT_PRES);
}

// Returns the error code even without a report, so callers can log and fail in one statement.
int SMimeMessageReader::errorEntry(const char *text) {
    if (report) report->entry(ReportEntryTag("E")) << text;
    return EORV_INV_ORV_MSG;
}

int SMimeMessageReader::writeText(const char *text) {
    GenericFile *out = output();
    if (!out) return EORV_API_INV_PAR;
    const std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
    return out->Write(length, text) == 0 ? ORV_OK : EORV_WR_OUTFILE;
}

int SMimeMessageReader::writeBoundaryLine(bool close) {
    // The leading line break belongs to the delimiter, not to the part before it. With boundary
    // "abc" this gives CRLF, "--abc", CRLF, and when closing CRLF, "--abc--", CRLF.
    const std::string line = "\r\n--" + std::string(header.boundary, header.boundaryLength) + (close ? "--\r\n" : "\r\n");
    return writeText(line.c_str());
}

int SMimeMessageReader::onHeader(MIMEHeader &h) {
    // A pkcs7-mime body is the message's CMS structure whatever its disposition.
    cmsBody = h.contentType == MIMEHeader::TYPE_APPLICATION && h.contentSubtype == MIMEHeader::SUBTYPE_PKCS7_MIME &&
              h.disposition != MIMEHeader::DISP_ATTACHMENT && h.disposition != MIMEHeader::DISP_INLINE;
    if (adding()) {
        // The updated structure is written in the encoding the message already uses, because its
        // header is copied out. Quoted-printable is refused here.
        if (plainEncoding(h.transferEncoding))
            ctx->base64Output = false;
        else if (h.transferEncoding == MIMEHeader::TE_BASE64)
            ctx->base64Output = true;
        else
            return EORV_INV_ORV_MSG;
        if ((ctx->orvCtx->keyManager.flags & KeyManager::FLAG_CONFIGURATION) == 0) return EORV_CONF_NOT_PRES;
        flags = ctx->mode;
        const int opened = openSession(static_cast<std::uint32_t>(flags));
        // Throughout this reader, results up to 10 let processing go on and only greater ones stop
        // it.
        if (opened > 10) return opened;
        // Only a message that is already signed can be added to, either as one CMS body or as
        // multipart/signed.
        if (h.contentType == MIMEHeader::TYPE_APPLICATION && h.contentSubtype == MIMEHeader::SUBTYPE_PKCS7_MIME &&
            h.smimeType == MIMEHeader::SMIME_SIGNED) {
            ctx->multipartSigned = false;
        } else if (h.contentType == MIMEHeader::TYPE_MULTIPART && h.contentSubtype == MIMEHeader::SUBTYPE_SIGNED) {
            ctx->multipartSigned = true;
        } else {
            return EORV_INV_ORV_MSG;
        }
        return ORV_OK;
    }

    // When reading, the header alone decides the work. Flags left at 0 mean the content is passed
    // through unchanged.
    flags = 0;
    switch (h.contentType) {
    case MIMEHeader::TYPE_TEXT:
    case MIMEHeader::TYPE_MESSAGE: break;
    case MIMEHeader::TYPE_APPLICATION:
        if (h.contentSubtype == MIMEHeader::SUBTYPE_PKCS7_MIME)
            flags = h.smimeType == MIMEHeader::SMIME_SIGNED ? MSG_VER_SIGN : MSG_DECRYPT;
        break;
    case MIMEHeader::TYPE_MULTIPART:
        if (h.contentSubtype == MIMEHeader::SUBTYPE_SIGNED) flags = MSG_VER_SIGN;
        break;
    default: return EORV_INV_ORV_MSG;
    }
    // Accumulates over the nested readers: an encrypted message with a signed one inside ends with
    // both MSG_DECRYPT and MSG_VER_SIGN in the context's mode.
    ctx->mode |= flags;
    // Verification needs no private key, so only decryption checks for the keys and opens a
    // session.
    if ((flags & MSG_DECRYPT) == 0) return ORV_OK;
    if ((ctx->orvCtx->keyManager.flags & kDecryptionKeys) != kDecryptionKeys) return EORV_EKEYS_NOT_PRES;
    return openSession(static_cast<std::uint32_t>(flags));
}

void SMimeMessageReader::prepareNewSignedData() {
    ctx->prepareEncapContent(newSignedData(*ctx));
    // In a SignedData the digest algorithms precede the content, so the new one has to be listed
    // before streaming starts.
    ctx->addDigestAlgorithm(newSignedData(*ctx), ctx->orvCtx->cfgManager.getHashAlgo(false, true, false));
}

int SMimeMessageReader::onMultipartSigned() {
    // The signature part is the detached SignedData: no content streams through it.
    if (!adding()) return ORV_OK;
    ctx->prepareEncapContent(newSignedData(*ctx));
    const int hash = ctx->orvCtx->cfgManager.getHashAlgo(false, true, false);
    // Edits headerCopy, so it has to come before the copy is written out below.
    int rc = AddMicalgToHeaderBuf(hash);
    if (rc > 10) return rc;
    ctx->addDigestAlgorithm(newSignedData(*ctx), hash);
    rc = copyToOutput(output(), headerCopy);
    if (rc > 10) return rc;
    rc = writeBoundaryLine(false);
    if (rc > 10) return rc;
    restartUpdate = true;
    return ctx->stage1.initUpdate(ctx, flags, &ctx->existingMsg, &ctx->signedMsg);
}

int SMimeMessageReader::onAttachmentStart(MIMEHeader &) {
    if (!adding() && flags == 0) {
        if (!output()) return EORV_API_INV_PAR;
        // With readerSwitch set, the header goes out ahead of the content; otherwise only the
        // content is written.
        if (!ctx->readerSwitch) return ORV_OK;
        rawPassThrough = true;
        return copyToOutput(output(), headerCopy);
    }
    if (adding()) {
        prepareNewSignedData();
        restartUpdate = true;
        const int rc = copyToOutput(output(), headerCopy);
        if (rc > 10) return rc;
        return ctx->stage1.initUpdate(ctx, flags, &ctx->existingMsg, &ctx->signedMsg);
    }

    int rc;
    // The two kinds use different stages, so a nested reader can verify in stage2 while this one
    // is still decrypting in stage1.
    if (flags & MSG_DECRYPT) {
        rc = ctx->stage1.initRead(ctx, MSG_DECRYPT, &ctx->envelopedMsg);
    } else {
        rc = ctx->stage2.initRead(ctx, MSG_VER_SIGN, &ctx->existingMsg);
    }
    if (rc > 10) return rc;
    nested.reset();
    if (decryptOnly) {
        if (flags & MSG_DECRYPT) {
            // No nested reader is created on this path, so passOn writes the decrypted bytes out
            // as they are, even if they are a signed message.
            flags &= ~MSG_VER_SIGN;
            return ORV_OK;
        }
        if (report)
            report->entry(ReportEntryTag("E"))
                << "Aktywna jest opcja 'TYLKO DESZYFRUJ' podczas gdy wiadomość nie jest zaszyfrowana";
        return EORV_INV_WRK_MODE;
    }
    // The counter lives in the shared context, so it bounds the depth of the whole chain of nested
    // readers, not of this one alone.
    if (ctx->readerCounter >= kMaxReaderCounter) return EORV_INV_ORV_MSG;
    ++ctx->readerCounter;
    nested.reset(new (std::nothrow) SMimeMessageReader(ctx, false, report));
    if (!nested) return EORV_MEM;
    nested->start();
    return ORV_OK;
}

int SMimeMessageReader::readStep(GenericFile &data, GenericFile &out) {
    // The last block is never announced here; onAttachmentEnd closes the stage with finishRead.
    return (flags & MSG_DECRYPT) ? ctx->stage1.stepRead(&data, &out, false) : ctx->stage2.stepRead(&data, &out, false);
}

int SMimeMessageReader::passOn(GenericFile &data) {
    if (nested && data.GetSize() > 0) {
        // The stage has just written this data, so it is rewound for the nested reader to see it
        // from its first byte.
        if (data.Seek(0) != 0) return EORV_MEM;
        return nested->process(&data);
    }
    return copyToOutput(output(), data);
}

int SMimeMessageReader::onAttachmentData(GenericFile &data) {
    // Returning before the update step keeps restartUpdate set until a block with bytes arrives.
    if (data.GetSize() == 0) return ORV_OK;
    if (!adding() && flags == 0) return copyToOutput(output(), data);
    if (adding()) {
        const int rc = ctx->stage1.stepUpdate(&data, output(), restartUpdate);
        restartUpdate = false;
        return rc;
    }
    MemFile step;
    const int rc = readStep(data, step);
    if (rc > 10) return rc;
    return passOn(step);
}

// The end can bring a last piece of data, which takes the normal path before the stage is
// finished.
int SMimeMessageReader::onAttachmentEnd(GenericFile &data) {
    int rc = onAttachmentData(data);
    if (rc > 10) return rc;
    if (!adding() && flags == 0) return ORV_OK;
    if (adding()) return ctx->stage1.finishUpdate(output());
    MemFile last;
    rc = (flags & MSG_DECRYPT) ? ctx->stage1.finishRead(&last) : ctx->stage2.finishRead(&last);
    if (rc > 10) return rc;
    if (!nested) return copyToOutput(output(), last);
    if (last.GetSize() > 0) {
        last.Seek(0);
        rc = nested->process(&last);
        if (rc > 10) return rc;
    }
    // Comes after the outer stage has finished, as finishRead may still release bytes that belong
    // to the nested message.
    return nested->finish();
}

int SMimeMessageReader::onBodyStart() {
    if (cmsBody) return onAttachmentStart(header);
    // Reached with flags set when, for example, a pkcs7-mime part is marked as an attachment;
    // nothing is written at this point.
    if (flags != 0) return ORV_OK;
    if (!output()) return EORV_API_INV_PAR;
    if (!ctx->readerSwitch) return ORV_OK;
    rawPassThrough = true;
    return copyToOutput(output(), headerCopy);
}

int SMimeMessageReader::onBodyData(GenericFile &data) {
    if (cmsBody) return onAttachmentData(data);
    return copyToOutput(output(), data);
}

int SMimeMessageReader::onBodyEnd(GenericFile &data) {
    if (cmsBody) return onAttachmentEnd(data);
    return copyToOutput(output(), data);
}

int SMimeMessageReader::onSignatureHeader(MIMEHeader &h) {
    // In multipart/signed the CMS structure is in this part, so its encoding replaces the one
    // taken from the message header.
    if (plainEncoding(h.transferEncoding))
        ctx->base64Output = false;
    else if (h.transferEncoding == MIMEHeader::TE_BASE64)
        ctx->base64Output = true;
    else if (h.transferEncoding == MIMEHeader::TE_QUOTED_PRINTABLE)
        return EORV_INV_ORV_MSG;
    if (!adding()) return ORV_OK;
    int rc = writeBoundaryLine(false);
    if (rc > 10) return rc;
    rc = copyToOutput(output(), partHeaderCopy);
    if (rc > 10) return rc;
    // The signature part is where the existing SignedData begins, so its first block has to
    // restart the update.
    restartUpdate = true;
    return ORV_OK;
}

// Takes the detached signature block by block. The caller owns `done` and has to keep it between
// calls, as it marks the structure as complete.
int SMimeMessageReader::onSignatureData(GenericFile &data, bool final, bool &done) {
    if (adding()) {
        if (data.GetSize() > 0) {
            const int rc = ctx->stage1.stepUpdate(&data, output(), restartUpdate);
            restartUpdate = false;
            if (rc > 10) return rc;
        }
        if (!final) return ORV_OK;
        done = true;
        // Runs on the final call even if that brings no data; the closing boundary can only follow
        // the finished structure.
        const int rc = ctx->stage1.finishUpdate(output());
        if (rc > 10) return rc;
        return writeBoundaryLine(true);
    }
    // Nothing follows the signature structure but line ends of the part.
    if (done) return ORV_OK;
    const bool empty = data.GetSize() == 0;
    const int r = ctx->existingMsg.streamRead(data, 0, nullptr);
    if (r > 0) {
        done = true;
        return ORV_OK;
    }
    switch (r) {
    // Incomplete is normal after a block with bytes, since the next one may continue the
    // structure. After an empty block it means the signature is cut short.
    case EASN_INCOMPLETE: return empty ? EORV_INV_ORV_MSG : ORV_OK;
    case EASN_MEM: return EORV_MEM;
    case EASN_FILE: return EORV_WR_OUTFILE;
    default: return EORV_INV_ORV_MSG;
    }
}

int SMimeMessageReader::AddMicalgToHeaderBuf(int hash) {
    // A repeated call for the same hash changes nothing, so the parameter gets no duplicate names.
    if (std::find(micalgAdded.begin(), micalgAdded.end(), hash) != micalgAdded.end()) return ORV_OK;
    // The edit is made on a copy, so a header that cannot be parsed or changed leaves headerCopy
    // as it was.
    MemFile scratch;
    if (!copyStream(&scratch, &headerCopy))
        return errorEntry("SMimeMessageReader::AddMicalgToHeaderBuf(): błąd parsowania nagłówka");
    std::string current;
    if (!getHeaderParameter(&scratch, "micalg", current))
        return errorEntry("SMimeMessageReader::AddMicalgToHeaderBuf(): brak parametru micalg");
    const char *name = micalgName(hash);
    VIDID_UNIT_ASSERT(name != nullptr);
    // The header names the hash already.
    if (std::find(header.micalg.begin(), header.micalg.end(), hash) != header.micalg.end()) {
        micalgAdded.push_back(hash);
        return ORV_OK;
    }
    // The new name goes in front: "sha-1" in the header and "sha-256" for the new hash give
    // "sha-256,sha-1".
    if (!setHeaderParameter(&scratch, "micalg", std::string(name) + "," + current))
        return errorEntry("SMimeMessageReader::AddMicalgToHeaderBuf(): brak możliwości modyfikacji parametru micalg");
    headerCopy.Clear();
    if (!copyStream(&headerCopy, &scratch))
        return errorEntry(
            "SMimeMessageReader::AddMicalgToHeaderBuf(): brak (2) możliwości modyfikacji parametru micalg");
    micalgAdded.push_back(hash);
    return ORV_OK;
}

// Sets `kind` only when it returns true: 0 for text, 1 for a pkcs7-mime body not marked as signed,
// 2 for either signed form. The stream has to be at its start.
bool probeSmime(GenericFile *in, int &kind) {
    if (!in || in->Tell() != 0) return false;
    MIMEHeader h;
    const int read = h.read(in);
    // Rewound before the header is judged, so the caller can read from the start even when the
    // probe says no.
    if (in->Seek(0) != 0) return false;
    int status = 0;
    if (mimeStatusToResult(status, read) != ORV_OK) return false;
    switch (h.contentType) {
    case MIMEHeader::TYPE_APPLICATION:
        if (h.contentSubtype != MIMEHeader::SUBTYPE_PKCS7_MIME) return false;
        kind = h.smimeType == MIMEHeader::SMIME_SIGNED ? 2 : 1;
        return true;
    case MIMEHeader::TYPE_MULTIPART:
        if (h.contentSubtype != MIMEHeader::SUBTYPE_SIGNED) return false;
        kind = 2;
        return true;
    case MIMEHeader::TYPE_TEXT: kind = 0; return true;
    default: return false;
    }
}
