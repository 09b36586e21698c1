#pragma once

// Recognising a CMS message on a stream: S/MIME, or a DER ContentInfo of
// enveloped or signed data, as it is or once Base64-decoded.

#include <cstdint>

#include "libutils/src/b64file.h"
#include "src/base/orvresultcodes.h"

// The bytes of a message's head that recognising a DER ContentInfo reads.
inline constexpr std::int32_t kCmsHeadLength = 102;
// The answer of a recognition pass that found nothing.
inline constexpr int kFormatNotFound = -1;

// One pass over `in` from its current position (`decoded`: `in` decodes
// Base64): 0 with `kind` SIG_SMIME, SIG_PKCS7_ENVELOPED_DATA or
// SIG_PKCS7_SIGNED_DATA; EORV_INV_ORV_MSG for a ContentInfo of another type
// or a decoded head that cannot be read; EORV_RD_INFILE; or kFormatNotFound,
// with the head's first `got` bytes in `head` for the checks of other formats.
int detectCmsInPass(GenericFile &in, bool decoded, int &kind, std::uint8_t (&head)[kCmsHeadLength],
                    std::int32_t &got);

// `pass` (stream, decoded, kind) over `in` as it is and, when that finds
// nothing, over a Base64 decoder of it: 0 with `kind` and whether only
// decoding found it; the pass's error; EORV_INV_ORV_MSG when neither pass
// finds anything. The stream is left at the position it had on entry.
template <class Pass>
int detectInPasses(GenericFile &in, int &kind, bool &base64, Pass &&pass) {
    const std::int32_t entry = in.Tell();
    base64 = false;
    int result = pass(in, false, kind);
    if (result == kFormatNotFound) {
        if (in.Seek(entry) != 0) return EORV_RD_INFILE;
        Base64File decoder(&in, 64);
        base64 = true;
        result = pass(decoder, true, kind);
    }
    if (in.Seek(entry) != 0 && result == ORV_OK) result = EORV_RD_INFILE;
    if (result == kFormatNotFound) result = EORV_INV_ORV_MSG;
    if (result != ORV_OK) base64 = false;
    return result;
}

// 0 with the CMS format of the message on `in` and whether it was found only
// through Base64 decoding; EORV_RD_INFILE or EORV_INV_ORV_MSG otherwise.
int detectCmsFormat(GenericFile &in, int &kind, bool &base64);
