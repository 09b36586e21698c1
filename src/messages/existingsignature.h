#pragma once

// A CMS signature that already exists in a stream: a ContentInfo with
// signed data or a bare SignedData, DER or its Base64 text, read whole and
// written back in the form and the encoding it was read in.

#include <memory>

#include "libcms/continfo.h"
#include "libcms/sgndata.h"

class GenericFile;

class ExistingSignature {
public:
    ExistingSignature();

    // Reads `stream` from its start, as it is and then through Base64
    // decoding (lines of 64), putting the stream back to its start after
    // each pass: 0, or EORV_INV_ORV_MSG (also for a ContentInfo of another
    // content type or without content), EORV_MEM.
    int read(GenericFile &stream);
    // Writes the structure to `out` from its start, as a ContentInfo or a
    // bare SignedData as it was read, in Base64 when it was read so: 0 or
    // EORV_WR_OUTFILE.
    int write(GenericFile &out);

    SignedData &signedData() { return message_->content.inner; }
    // The signed data carries its content (it is no detached signature).
    bool encapsulatesContent() { return signedData().encapContentInfo.contentPresent; }
    // The decoded structure, handed over to what keeps pointers into it;
    // the object holds nothing afterwards.
    std::unique_ptr<ContentInfo<SignedData>> release() { return std::move(message_); }

private:
    // One pass over `in`: 0, EORV_INV_ORV_MSG or EORV_MEM.
    int readPass(GenericFile &in);

    std::unique_ptr<ContentInfo<SignedData>> message_;
    bool bare_ = false;
    bool base64_ = false;
};
