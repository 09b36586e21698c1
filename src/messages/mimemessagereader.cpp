/*
 * Takes a MIME message in pieces of any size and passes its header, body, attachment and signature
 * data to handlers. Every piece enters through process, which collects the header block first and
 * then picks a path by content type: straight delivery, a transfer decoder, a plain copy to the
 * output, or the boundary scan for signed messages. The scan gathers octets in pending, and
 * flushContent sends them on to the digest and body or to the signature part. Members hold
 * whatever a piece leaves unfinished, so start comes before the first piece and finish after the
 * last.
 */
#include "src/messages/mimemessagereader.h"

#include <cstring>
#include <new>

#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/messages/base64codec.h"
#include "src/messages/mimecodes.h"
#include "src/messages/protmsgpipe_support.h"
#include "src/messages/quotedprintable.h"
#include "src/messages/smimectx.h"
#include "src/stores/crtstore.h"

namespace {
constexpr const char kVididUnit[] = "src/mime/mimemessagereader";

// Results above 10 count as failures throughout this code, and anything up to 10 lets processing
// go on. The status starts at zero for each conversion and is dropped afterwards.
int mimeResult(int code) {
    int status = 0;
    return mimeStatusToResult(status, code);
}

// The range test relies on the enum order, with absent, 7bit, 8bit and binary as 0 to 3. The two
// token encodings (5 and 6) are neither plain nor decoded, so the body paths turn them away.
bool plainEncoding(int encoding) { return encoding >= MIMEHeader::TE_ABSENT && encoding <= MIMEHeader::TE_BINARY; }

bool decodedEncoding(int encoding) {
    return encoding == MIMEHeader::TE_QUOTED_PRINTABLE || encoding == MIMEHeader::TE_BASE64;
}

// Sets `decoder` for the transfer encoding, null for one that needs none:
// ORV_OK, or EORV_MEM.
int makeDecoder(int encoding, std::unique_ptr<DecodeBase> &decoder) {
    // Running out of memory becomes a result code here, so callers need only test the return
    // value.
    try {
        if (encoding == MIMEHeader::TE_QUOTED_PRINTABLE)
            decoder = std::make_unique<DecodeQuotedPrintable>();
        else if (encoding == MIMEHeader::TE_BASE64)
            decoder = std::make_unique<DecodeBase64>();
        else
            decoder.reset();
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
    return ORV_OK;
}

// Hands `in` to `take` in pieces of at most `pieceSize` octets, each as a
// memory stream of its own, until the end of `in` or a failure of `take`.
template <class Take>
int forEachPiece(GenericFile &in, std::int32_t pieceSize, Take take) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(pieceSize));
    for (;;) {
        std::int32_t got = 0;
        if (in.Read(pieceSize, buffer.data(), &got) != 0 || got < 0 || got > pieceSize) return EORV_RD_INFILE;
        // Only a read of zero octets ends the loop; a piece shorter than asked for is handed on
        // like any other.
        if (got == 0) return ORV_OK;
        MemFile piece(buffer.data(), got, false);
        const int rc = take(piece);
        if (rc > 10) return rc;
    }
}

// Keeps the `consumed` header octets of `bytes` in `copy`; once `read` tells
// that header `h` is complete, sets `done` and makes `decoder` for its
// transfer encoding. ORV_OK with `done` unset: the header goes on in the next
// piece (at the final piece the message is cut inside it).
int takePartHeader(int read, MemFile &bytes, std::int32_t consumed, MemFile &copy, const MIMEHeader &h, bool final,
                   bool &done, std::unique_ptr<DecodeBase> &decoder) {
    // The consumed octets are copied from offset 0, so the header reader must have started at the
    // beginning of bytes. Callers turn other read failures away first, because anything but
    // MIME_MORE_INPUT counts as a complete header here.
    if (consumed > 0 && copy.Write(consumed, bytes.GetPointer(0)) != 0) return EORV_MEM;
    if (read == MIME_MORE_INPUT) return final ? EORV_INV_ORV_MSG : ORV_OK;
    done = true;
    return makeDecoder(h.transferEncoding, decoder);
}

// The octets of `file` from `from` on, as a stream of their own at 0.
void tail(MemFile &file, std::int32_t from, MemFile &out) {
    // When the header used up the whole piece, from equals the size and out stays empty. The
    // closing rewind is needed because writing leaves the position at the end.
    const std::int32_t size = file.GetSize();
    if (from < size) out.Write(size - from, file.GetPointer(from));
    out.Seek(0);
}

bool endsWithCrLf(const std::vector<std::uint8_t> &bytes) {
    const std::size_t n = bytes.size();
    return n >= 2 && bytes[n - 2] == '\r' && bytes[n - 1] == '\n';
}

}  // namespace

MimeMessageReader::MimeMessageReader(SMIMEctx *context) : ctx(context) {}

MimeMessageReader::~MimeMessageReader() = default;

// Null without a context; copyToOutput answers a null output with EORV_API_INV_PAR.
GenericFile *MimeMessageReader::output() const { return ctx ? ctx->attachmentOut : nullptr; }

// The digest's start, steps and finish must all reach the same state, so addingFlag has to keep
// its value for the whole message. With the flag set, scanSigned only feeds steps into the stage1
// state and neither starts nor finishes it.
MsgProcessCtx &MimeMessageReader::digestState() const {
    VIDID_UNIT_ASSERT(ctx != nullptr && ctx->orvCtx != nullptr);
    return ctx->addingFlag ? ctx->stage1.msgCtx : ctx->stage2.msgCtx;
}

// Copies source from its beginning whatever its position, so callers need not rewind. A result of
// -2 is reported as a failed write, any other nonzero one as EORV_MEM.
int MimeMessageReader::copyToOutput(GenericFile *out, GenericFile &source) {
    if (!out) return EORV_API_INV_PAR;
    if (source.Seek(0) != 0) return EORV_MEM;
    std::int32_t copied = 0;
    const std::int16_t result = source.CopyTo(*out, -1, &copied);
    if (result == 0) return ORV_OK;
    return result == -2 ? EORV_WR_OUTFILE : EORV_MEM;
}

// A message that broke off can leave a half-matched delimiter, held line ends, partial header
// copies and decoders behind. All of these must go, or they would leak into the next message.
void MimeMessageReader::reset() {
    rawPassThrough = headerDone = closed = false;
    decoder.reset();
    mixedState = signedState = 0;
    std::memset(delimiter, 0, sizeof delimiter);
    delimiterLength = matched = 0;
    crlfHeld = false;
    header.clear();
    signatureHeader.clear();
    innerHeader.clear();
    signatureHeaderDone = signatureDone = innerHeaderDone = false;
    innerDecoder.reset();
    heldLineEnd = 0;
    headerCopy.Clear();
    partHeaderCopy.Clear();
    innerHeaderCopy.Clear();
    border.fill(0);
    pending.clear();
    lineCr = false;
}

void MimeMessageReader::start() { reset(); }

// Inline parts are treated like attachments. DISP_OTHER is also the initial value, so a part
// without a disposition field goes to the body handlers.
bool MimeMessageReader::attachmentDisposition(const MIMEHeader &h) const {
    return h.disposition == MIMEHeader::DISP_ATTACHMENT || h.disposition == MIMEHeader::DISP_INLINE;
}

int MimeMessageReader::process(GenericFile *in) {
    if (!in) return EORV_FILE;
    if (!headerDone) {
        // Until the header is complete each piece must stand at 0, because the position after the
        // read is taken as the number of header octets. Later pieces are read from wherever they
        // stand.
        if (in->Tell() != 0) return EORV_FILE;
        const int read = header.read(in);
        if (read != MIME_MORE_INPUT) {
            const int mapped = mimeResult(read);
            if (mapped > 10) return mapped;
        }
        const std::int32_t consumed = in->Tell();
        if (consumed > 0) {
            // Goes back to copy the header octets, then returns to where the header reader
            // stopped. With a piece of 300 octets whose header ends at 120, headerCopy gains 120
            // and the remaining 180 go to the body path below in this same call.
            if (in->Seek(0) != 0) return EORV_FILE;
            std::int32_t copied = 0;
            const std::int16_t copy = in->CopyTo(headerCopy, consumed, &copied);
            if (copy == -1) return EORV_RD_INFILE;
            if (copy != 0) return EORV_MEM;
            if (copied != consumed || in->Seek(consumed) != 0) return EORV_FILE;
        }
        // The header goes on in the next piece; both header and headerCopy keep what they have so
        // far.
        if (read == MIME_MORE_INPUT) return ORV_OK;
        headerDone = true;
        int rc = onHeader(header);
        if (rc > 10) return rc;

        // Without a Content-Type the header octets count as data, so they are delivered ahead of
        // the rest of the piece.
        if (header.contentType == MIMEHeader::TYPE_NONE) {
            rc = attachmentDisposition(header) ? onAttachmentStart(header) : onBodyStart();
            if (rc <= 10) {
                headerCopy.Seek(0);
                rc = deliverData(headerCopy);
            }
        } else if (header.contentType == MIMEHeader::TYPE_MULTIPART) {
            // Without a boundary no delimiter can be found.
            if (header.boundaryLength == 0) return EORV_INV_ORV_MSG;
            // The delimiter is two dashes and the boundary, so boundary "abc" gives "--abc" with
            // length 5. The line end before it is not part of the pattern; scanSigned removes it
            // separately.
            delimiter[0] = delimiter[1] = '-';
            std::memcpy(delimiter + 2, header.boundary, header.boundaryLength);
            delimiterLength = header.boundaryLength + 2;
            prepareMatcher();
            rc = header.contentSubtype == MIMEHeader::SUBTYPE_SIGNED ? onMultipartSigned()
                                                                      : copyToOutput(output(), headerCopy);
        } else {
            rc = singlePartStart();
        }
        headerCopy.Clear();
        if (rc > 10) return rc;
    }
    if (header.contentType == MIMEHeader::TYPE_NONE) return deliverPieces(*in);
    if (header.contentType == MIMEHeader::TYPE_MULTIPART) return multipartBody(*in);
    return singlePartBody(*in);
}

// Call once after the last piece. A message whose header never ended, or that has no Content-Type,
// gives EORV_INV_ORV_MSG.
int MimeMessageReader::finish() {
    if (!headerDone || header.contentType == MIMEHeader::TYPE_NONE) return EORV_INV_ORV_MSG;
    if (header.contentType == MIMEHeader::TYPE_MULTIPART) {
        // The line end held back from the last piece ends the body.
        const std::uint8_t crlf[2] = {'\r', '\n'};
        // A held length of 1 is a lone CR and 2 is CR LF, so the first held octets of crlf restore
        // either case.
        const int held = heldLineEnd;
        heldLineEnd = 0;
        if (header.contentSubtype == MIMEHeader::SUBTYPE_SIGNED) {
            const int rc = held ? scanSigned(crlf, held) : ORV_OK;
            if (rc > 10) return rc;
            // The closing delimiter must have been seen, and no CR may still wait for its LF.
            // "--abc--" with or without a CR LF after it passes; with a lone CR it does not.
            return signedState == SIGNED_EPILOGUE && !lineCr ? ORV_OK : EORV_INV_ORV_MSG;
        }
        if (held) {
            const int rc = multipartPiece(crlf, held);
            if (rc > 10) return rc;
        }
        // State 3 means that some body octets were copied out, so a header with no body at all is
        // refused.
        return mixedState == 3 ? ORV_OK : EORV_INV_ORV_MSG;
    }
    return singlePartEnd();
}

int MimeMessageReader::deliverData(GenericFile &data) {
    return attachmentDisposition(header) ? onAttachmentData(data) : onBodyData(data);
}

int MimeMessageReader::deliverPieces(GenericFile &in) {
    return forEachPiece(in, kSinglePartPiece, [this](MemFile &piece) { return deliverData(piece); });
}

int MimeMessageReader::singlePartStart() {
    decoder.reset();
    const int encoding = header.transferEncoding;
    // Checked before any start handler runs, so no body or attachment is opened for an encoding
    // that cannot be delivered.
    if (!plainEncoding(encoding) && !decodedEncoding(encoding)) return EORV_INV_ORV_MSG;
    if (makeDecoder(encoding, decoder) != ORV_OK) return EORV_MEM;
    return attachmentDisposition(header) ? onAttachmentStart(header) : onBodyStart();
}

int MimeMessageReader::singlePartBody(GenericFile &in) {
    const int encoding = header.transferEncoding;
    return forEachPiece(in, kSinglePartPiece, [&](MemFile &piece) -> int {
        if (rawPassThrough || plainEncoding(encoding)) return deliverData(piece);
        if (!decoder) return EORV_INV_ORV_MSG;
        MemFile decoded;
        // One decoder serves all pieces, with the final flag unset, because a Base64 group of four
        // characters may be split between two pieces.
        const int rc = mimeResult(decoder->decode(&piece, false, &decoded));
        if (rc > 10) return rc;
        decoded.Seek(0);
        return deliverData(decoded);
    });
}

// Decoding an empty stream with the final flag set brings out what the decoder still holds. That
// remainder goes to the end handler, not the data handler; for plain encodings it is empty.
int MimeMessageReader::singlePartEnd() {
    const int encoding = header.transferEncoding;
    MemFile last;
    if (!rawPassThrough && decodedEncoding(encoding)) {
        if (!decoder) return EORV_MEM;
        MemFile empty;
        const int rc = mimeResult(decoder->decode(&empty, true, &last));
        decoder.reset();
        if (rc > 10) return rc;
        last.Seek(0);
    } else if (!rawPassThrough && !plainEncoding(encoding)) {
        return EORV_INV_ORV_MSG;
    }
    return attachmentDisposition(header) ? onAttachmentEnd(last) : onBodyEnd(last);
}

int MimeMessageReader::multipartBody(GenericFile &in) {
    // Room for the held line end in front of a piece.
    std::vector<std::uint8_t> buffer(kMultipartPiece + 2);
    for (;;) {
        // A line end at the end of one read is put back in front of the next. If a read gives "ab"
        // and CR, "ab" is passed on and CR held; a next read of LF and "cd" is then handled as CR
        // LF "cd".
        const int prefix = heldLineEnd;
        if (prefix >= 1) buffer[0] = '\r';
        if (prefix == 2) buffer[1] = '\n';
        std::int32_t got = 0;
        if (in.Read(kMultipartPiece, buffer.data() + prefix, &got) != 0 || got < 0 || got > kMultipartPiece)
            return EORV_RD_INFILE;
        // Returns before heldLineEnd is cleared, so the held octets wait for the next call or for
        // finish.
        if (got == 0) return ORV_OK;
        int n = prefix + got;
        heldLineEnd = 0;
        if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n')
            heldLineEnd = 2;
        else if (buffer[n - 1] == '\r')
            heldLineEnd = 1;
        n -= heldLineEnd;
        const int rc = multipartPiece(buffer.data(), n);
        if (rc > 10) return rc;
    }
}

int MimeMessageReader::multipartPiece(const std::uint8_t *data, int length) {
    // A read that brought nothing but a line end leaves length 0 once that line end is held back.
    if (length <= 0) return ORV_OK;
    if (header.contentSubtype == MIMEHeader::SUBTYPE_SIGNED) return scanSigned(data, length);
    MemFile piece(const_cast<std::uint8_t *>(data), length, false);
    const int rc = copyToOutput(output(), piece);
    if (rc > 10) return rc;
    mixedState = 3;
    return ORV_OK;
}

// Builds the Knuth-Morris-Pratt table: border[i] is the length of the longest proper prefix of the
// delimiter that also ends at position i. For "--a--b" it is 0 1 0 1 2 0. With it a failed match
// falls back without rereading input, which may have been in an earlier piece.
void MimeMessageReader::prepareMatcher() {
    border.fill(0);
    for (int i = 1; i < delimiterLength; ++i) {
        int k = border[i - 1];
        while (k > 0 && delimiter[i] != delimiter[k]) k = border[k - 1];
        if (delimiter[i] == delimiter[k]) ++k;
        border[i] = k;
    }
    matched = 0;
}

// Feeds one octet to the matcher and returns true when the delimiter is complete; the caller must
// then set matched to 0 before the next call. With emit set, octets that drop out of a partial
// match go to pending. For "--abc" and input "---abc", the third dash releases one dash and keeps
// two matched.
bool MimeMessageReader::advance(std::uint8_t c, bool emit) {
    while (matched > 0 && static_cast<std::uint8_t>(delimiter[matched]) != c) {
        const int k = border[matched - 1];
        // Matched octets equal the delimiter's own, so they are restored from there and no copy of
        // the input is kept.
        if (emit) pending.insert(pending.end(), delimiter, delimiter + (matched - k));
        matched = k;
    }
    if (static_cast<std::uint8_t>(delimiter[matched]) == c) return ++matched == delimiterLength;
    if (emit) pending.push_back(c);
    return false;
}

int MimeMessageReader::scanSigned(const std::uint8_t *data, int length) {
    const auto contentState = [this] { return signedState == SIGNED_CONTENT || signedState == SIGNED_SIGNATURE; };
    // The line end held by the last call goes back in front, ahead of any partly matched delimiter
    // octets that advance may still release.
    if (contentState() && crlfHeld) {
        pending.assign({'\r', '\n'});
        crlfHeld = false;
    }
    VIDID_UNIT_ASSERT(ctx != nullptr && ctx->orvCtx != nullptr);
    KeyManager &keyManager = ctx->orvCtx->keyManager;
    for (int i = 0; i < length; ++i) {
        const std::uint8_t c = data[i];
        switch (signedState) {
        case SIGNED_PREAMBLE:
            if (!advance(c, false)) break;
            matched = 0;
            // When verifying, the digest has to be running before the first content octet, and
            // micalg names its hashes; without one there is nothing to compute.
            if (!ctx->addingFlag) {
                if (header.micalg.empty()) return EORV_INV_ORV_MSG;
                const int rc = protmsgpipe::keyManagerResult(
                    keyManager.processMsgInit(&digestState(), MSG_VER_SIGN, &header.micalg), __LINE__);
                if (rc > 10) return rc;
            }
            signedState = SIGNED_AFTER_FIRST;
            break;
        case SIGNED_AFTER_FIRST:
        case SIGNED_AFTER_CONTENT:
            // After a delimiter only spaces and tabs may stand before CR LF. Since lineCr is a
            // member, CR and LF may arrive in different pieces.
            if (lineCr) {
                if (c != '\n') return EORV_INV_ORV_MSG;
                lineCr = false;
                signedState = signedState == SIGNED_AFTER_FIRST ? SIGNED_CONTENT : SIGNED_SIGNATURE;
                pending.clear();
            } else if (c == '\r') {
                lineCr = true;
            } else if (c != ' ' && c != '\t') {
                return EORV_INV_ORV_MSG;
            }
            break;
        case SIGNED_CONTENT:
        case SIGNED_SIGNATURE: {
            // With no partial match open, everything up to the next dash can be taken in one go.
            // The index is set to end - 1 because the loop adds one.
            if (matched == 0 && c != static_cast<std::uint8_t>(delimiter[0])) {
                // Up to the next possible delimiter start the bytes are content.
                const void *next = std::memchr(data + i, delimiter[0], static_cast<std::size_t>(length - i));
                const int end = next ? static_cast<int>(static_cast<const std::uint8_t *>(next) - data) : length;
                pending.insert(pending.end(), data + i, data + end);
                i = end - 1;
                break;
            }
            if (!advance(c, true)) break;
            matched = 0;
            // The line end before a delimiter belongs to it.
            if (endsWithCrLf(pending)) pending.erase(pending.end() - 2, pending.end());
            // Runs even when pending is empty, because the final flag is what ends the decoders
            // and the part.
            const int rc = flushContent(true);
            if (rc > 10) return rc;
            if (signedState == SIGNED_CONTENT) {
                // The digest is finished only after the flush above has fed it the last content
                // octets.
                if (!ctx->addingFlag) {
                    const int finished = protmsgpipe::keyManagerResult(
                        keyManager.processMsgFinish(&digestState(), nullptr), __LINE__);
                    if (finished > 10) return finished;
                }
                signedState = SIGNED_AFTER_CONTENT;
            } else {
                // A signature part that its handler has not marked as done by the final flush is
                // refused. The delimiter after it must be the closing one, so a third part is not
                // accepted.
                if (!signatureDone) return EORV_INV_ORV_MSG;
                signedState = SIGNED_CLOSE;
            }
            break;
        }
        case SIGNED_CLOSE:
            if (c != '-') return EORV_INV_ORV_MSG;
            // Here matched counts the two closing dashes and is zeroed again afterwards.
            if (++matched == 2) {
                matched = 0;
                closed = true;
                signedState = SIGNED_EPILOGUE;
            }
            break;
        default:
            if (lineCr) {
                if (c != '\n') return EORV_INV_ORV_MSG;
                lineCr = false;
            } else if (c == '\r') {
                lineCr = true;
            } else if (c != ' ' && c != '\t') {
                return EORV_INV_ORV_MSG;
            }
            break;
        }
    }
    if (!contentState()) return ORV_OK;
    // A line end that may precede a delimiter waits for the next piece.
    if (endsWithCrLf(pending)) {
        // This arises when a piece is cut inside a possible delimiter. After "Hi", CR LF and
        // "--a", "Hi" is flushed and CR LF held. If "bc" follows for "--abc", the line end is
        // dropped; if "x" follows, CR LF, "--a" and "x" are all content.
        pending.erase(pending.end() - 2, pending.end());
        crlfHeld = true;
    }
    return pending.empty() ? ORV_OK : flushContent(false);
}

// The part is chosen by signedState, so scanSigned may change the state only after the flush. A
// set final flag means the delimiter was reached.
int MimeMessageReader::flushContent(bool final) {
    MemFile bytes;
    if (!pending.empty() && bytes.Write(static_cast<std::int32_t>(pending.size()), pending.data()) != 0)
        return EORV_MEM;
    pending.clear();
    bytes.Seek(0);
    return signedState == SIGNED_CONTENT ? signedContent(bytes, final) : signaturePart(bytes, final);
}

int MimeMessageReader::signedContent(MemFile &bytes, bool final) {
    MsgProcessCtx &state = digestState();
    // The digest takes the octets as they stand in the message, part header included and before
    // any transfer decoding.
    const int digested = protmsgpipe::keyManagerResult(
        ctx->orvCtx->keyManager.processMsgStep(&state, &bytes, nullptr), __LINE__);
    if (digested > 10) return digested;
    if (ctx->addingFlag) return copyToOutput(output(), bytes);
    bytes.Seek(0);
    if (!innerHeaderDone) {
        const int read = innerHeader.read(&bytes);
        const std::int32_t consumed = bytes.Tell();
        if (read == MIME_READ_ERROR) return EORV_MEM;
        if (read != MIME_OK && read != MIME_MORE_INPUT) return EORV_INV_ORV_MSG;
        const int taken = takePartHeader(read, bytes, consumed, innerHeaderCopy, innerHeader, final, innerHeaderDone,
                                         innerDecoder);
        // Also returns while the part header is incomplete; its octets are digested already and
        // wait in innerHeaderCopy.
        if (taken != ORV_OK || !innerHeaderDone) return taken;
        const bool raw = innerHeader.contentType == MIMEHeader::TYPE_MULTIPART || ctx->readerSwitch;
        if (raw) {
            // Passed on as it stands: the header with its boundary goes too.
            const int rc = copyToOutput(output(), innerHeaderCopy);
            if (rc > 10) return rc;
        }
        innerHeaderCopy.Clear();
        MemFile rest;
        tail(bytes, consumed, rest);
        return signedContentBody(rest, final);
    }
    return signedContentBody(bytes, final);
}

int MimeMessageReader::signedContentBody(MemFile &rest, bool final) {
    if (innerHeader.contentType == MIMEHeader::TYPE_MULTIPART || ctx->readerSwitch) {
        return rest.GetSize() > 0 ? copyToOutput(output(), rest) : ORV_OK;
    }
    const int encoding = innerHeader.transferEncoding;
    // The final call reaches the body handler even with no octets left, so it is also called at
    // the end of the content.
    if (plainEncoding(encoding)) return rest.GetSize() > 0 || final ? onBodyData(rest) : ORV_OK;
    if (!decodedEncoding(encoding) || !innerDecoder) return EORV_INV_ORV_MSG;
    MemFile decoded;
    const int result = innerDecoder->decode(&rest, final, &decoded);
    // Wanting more input is normal between pieces, but at the final one it means the encoded data
    // was cut short.
    if (result != MIME_OK && !(result == MIME_MORE_INPUT && !final)) return EORV_INV_ORV_MSG;
    if (final) innerDecoder.reset();
    decoded.Seek(0);
    return decoded.GetSize() > 0 || final ? onBodyData(decoded) : ORV_OK;
}

int MimeMessageReader::signaturePart(MemFile &bytes, bool final) {
    // Stays 0 once the header is done, so tail then takes the whole piece as signature data.
    std::int32_t consumed = 0;
    if (!signatureHeaderDone) {
        const int read = signatureHeader.read(&bytes);
        consumed = bytes.Tell();
        if (read != MIME_MORE_INPUT) {
            const int mapped = mimeResult(read);
            if (mapped > 10) return mapped;
        }
        // The decoder member used for the signed content is replaced here by the one for the
        // signature part, or cleared for a plain encoding.
        const int taken = takePartHeader(read, bytes, consumed, partHeaderCopy, signatureHeader, final,
                                         signatureHeaderDone, innerDecoder);
        if (taken != ORV_OK || !signatureHeaderDone) return taken;
        const int rc = onSignatureHeader(signatureHeader);
        if (rc > 10) return rc;
    }
    MemFile rest;
    tail(bytes, consumed, rest);
    MemFile decoded;
    const int encoding = signatureHeader.transferEncoding;
    if (plainEncoding(encoding)) {
        tail(rest, 0, decoded);
    } else {
        if (!innerDecoder) return EORV_FILE;
        const int result = innerDecoder->decode(&rest, final, &decoded);
        if (result != MIME_OK && !(result == MIME_MORE_INPUT && !final)) return EORV_INV_ORV_MSG;
        decoded.Seek(0);
    }
    // Empty pieces are skipped except at the end, where the handler must run so that signatureDone
    // can be settled before scanSigned tests it.
    if (decoded.GetSize() == 0 && !final) return ORV_OK;
    return onSignatureData(decoded, final, signatureDone);
}
