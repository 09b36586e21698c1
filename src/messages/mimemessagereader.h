#pragma once

// A MIME message read in chunks: the outer header block, then a single-part
// body, a multipart/signed body or another multipart body. Boundaries are
// found even when chunks split them; transfer encodings are removed and
// every piece goes to the virtual operations of a subclass. The signed
// content of a multipart/signed is digested on a stage's message state;
// other multipart bodies pass to the output unchanged.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/messages/mimecodec.h"
#include "src/messages/mimeheader.h"

class SMIMEctx;
struct MsgProcessCtx;

class MimeMessageReader {
public:
    explicit MimeMessageReader(SMIMEctx *ctx);
    virtual ~MimeMessageReader();
    MimeMessageReader(const MimeMessageReader &) = delete;
    MimeMessageReader &operator=(const MimeMessageReader &) = delete;

    // The subclass's part; engine result codes (above 10 an error).
    virtual int onHeader(MIMEHeader &header) = 0;
    virtual int onMultipartSigned() = 0;
    virtual int onBodyStart() = 0;
    virtual int onBodyData(GenericFile &data) = 0;
    virtual int onBodyEnd(GenericFile &data) = 0;
    virtual int onAttachmentStart(MIMEHeader &header) = 0;
    virtual int onAttachmentData(GenericFile &data) = 0;
    virtual int onAttachmentEnd(GenericFile &data) = 0;
    virtual int onSignatureHeader(MIMEHeader &header) = 0;
    virtual int onSignatureData(GenericFile &data, bool final, bool &done) = 0;
    // Back to the state before a message: flags, states and counters 0,
    // headers cleared, header copies emptied, decoders deleted.
    virtual void reset();

    // Before a message.
    void start();
    // One chunk of the message, a stream positioned at 0: 0 or an engine code.
    int process(GenericFile *in);
    // After the last chunk: the framing must be complete; flushes the last part.
    int finish();

    // Rewinds `source` and copies it to `out`: 0, EORV_WR_OUTFILE when a
    // write fails, EORV_MEM for another failure, EORV_API_INV_PAR without `out`.
    static int copyToOutput(GenericFile *out, GenericFile &source);

protected:
    // The multipart/signed scanner's states.
    enum {
        SIGNED_PREAMBLE = 0,
        SIGNED_AFTER_FIRST = 2,
        SIGNED_CONTENT = 3,
        SIGNED_AFTER_CONTENT = 4,
        SIGNED_SIGNATURE = 5,
        SIGNED_CLOSE = 6,
        SIGNED_EPILOGUE = 7
    };
    static constexpr int kMultipartPiece = 6143;
    static constexpr int kSinglePartPiece = 6144;

    // The context's output stream for what the reader passes on.
    GenericFile *output() const;
    // The message state that digests the signed content of a multipart/signed:
    // the primary stage's while adding (its update run signs), else the
    // second stage's, which verifies (the primary one may be decrypting).
    MsgProcessCtx &digestState() const;

    SMIMEctx *ctx;
    MemFile headerCopy;
    MIMEHeader header;
    MemFile partHeaderCopy;
    bool rawPassThrough = false;
    bool headerDone = false;
    bool closed = false;
    std::unique_ptr<DecodeBase> decoder;
    int mixedState = 0;
    int signedState = 0;
    char delimiter[MIMEHeader::kMaxBoundary + 2] = {};
    int delimiterLength = 0;
    int matched = 0;
    bool crlfHeld = false;
    MIMEHeader signatureHeader;
    bool signatureHeaderDone = false;
    bool signatureDone = false;
    MIMEHeader innerHeader;
    bool innerHeaderDone = false;
    std::unique_ptr<DecodeBase> innerDecoder;
    int heldLineEnd = 0;

private:
    bool attachmentDisposition(const MIMEHeader &h) const;
    int deliverData(GenericFile &data);
    int deliverPieces(GenericFile &in);
    int singlePartStart();
    int singlePartBody(GenericFile &in);
    int singlePartEnd();
    int multipartBody(GenericFile &in);
    int multipartPiece(const std::uint8_t *data, int length);
    int scanSigned(const std::uint8_t *data, int length);
    int flushContent(bool final);
    int signedContent(MemFile &bytes, bool final);
    int signedContentBody(MemFile &rest, bool final);
    int signaturePart(MemFile &bytes, bool final);
    bool advance(std::uint8_t c, bool emit);
    void prepareMatcher();

    // Longest proper border of each delimiter prefix (incremental match).
    std::array<int, MIMEHeader::kMaxBoundary + 2> border{};
    // Content bytes of the current piece not yet handed on.
    std::vector<std::uint8_t> pending;
    // A CR seen after a delimiter or in the epilogue, its LF awaited.
    bool lineCr = false;
    // The raw header of the signed content while it is read.
    MemFile innerHeaderCopy;
};
