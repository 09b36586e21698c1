/*
 * Reads a signature that may be wrapped or bare, binary or Base64, and writes it back in the same
 * shape. read tries readPass on the raw stream and then through a Base64 decoder, and each pass
 * tries both structures. The flags bare_ and base64_ remember what succeeded and steer write.
 * After release the object holds no structure until the next read, so write and signedData must
 * not be called in between.
 */
#include "src/messages/existingsignature.h"

#include "libasn/asnoids.h"
#include "libutils/src/b64file.h"
#include "src/base/orvresultcodes.h"

namespace {

constexpr std::int32_t kBase64LineLength = 64;

// The result of a decoding attempt that is not positive.
int failedDecoding(int read) { return read == EASN_MEM ? EORV_MEM : EORV_INV_ORV_MSG; }

}  // namespace

ExistingSignature::ExistingSignature() : message_(std::make_unique<ContentInfo<SignedData>>()) {}

int ExistingSignature::readPass(GenericFile &in) {
    // A fresh structure keeps remains of a failed pass out of this one.
    message_ = std::make_unique<ContentInfo<SignedData>>();
    bare_ = false;
    const int read = message_->read(in);
    if (read > 0) {
        if (message_->contentType != oids::id_signedData || !message_->contentPresent) return EORV_INV_ORV_MSG;
        return ORV_OK;
    }
    // Only 0 leads on to the bare form; a negative result is an error and ends the pass.
    if (read != 0) return failedDecoding(read);
    // Not a ContentInfo: the same octets as a bare SignedData.
    message_ = std::make_unique<ContentInfo<SignedData>>();
    if (in.Seek(0) != 0) return EORV_INV_ORV_MSG;
    const int bare = message_->content.inner.read(in);
    if (bare <= 0) return failedDecoding(bare);
    // The wrapper is filled in so that both forms look alike to callers.
    message_->contentType = oids::id_signedData;
    message_->contentPresent = true;
    bare_ = true;
    return ORV_OK;
}

int ExistingSignature::read(GenericFile &stream) {
    base64_ = false;
    if (stream.Seek(0) != 0) return EORV_INV_ORV_MSG;
    int result = readPass(stream);
    stream.Seek(0);
    // Only a format refusal is worth a Base64 attempt; success and lack of memory return at once.
    if (result != EORV_INV_ORV_MSG) return result;
    {
        Base64File text(&stream, kBase64LineLength);
        result = readPass(text);
    }
    stream.Seek(0);
    base64_ = result == ORV_OK;
    return result;
}

int ExistingSignature::write(GenericFile &out) {
    if (out.Seek(0) != 0) return EORV_WR_OUTFILE;
    ASNobject &written = bare_ ? static_cast<ASNobject &>(message_->content.inner) : *message_;
    if (!base64_) return written.write(out) > 0 ? ORV_OK : EORV_WR_OUTFILE;
    Base64File text(&out, kBase64LineLength);
    if (written.write(text) <= 0) return EORV_WR_OUTFILE;
    // An error on text still held back shows up only here.
    return text.Flush() == 0 ? ORV_OK : EORV_WR_OUTFILE;
}
