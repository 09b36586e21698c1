#pragma once

// Recognising the format of a stored message: S/MIME, CMS enveloped or
// signed data, XML, the privacy-enhanced text form, PDF or ZIP, as it is or
// once Base64-decoded.

#include "libutils/src/b64file.h"
#include "src/base/orvresultcodes.h"

class GenericFile;

// 0 with the format (SIG_*) of the message on `in` and whether it was found
// only through Base64 decoding; EORV_RD_INFILE, EORV_INV_ORV_MSG, or the PDF
// probe's error. The stream is left at the position it had on entry.
int detectMessageFormat(GenericFile &in, int &kind, bool &base64);

// `core` on `in` and `out`, or, with `base64`, on a decoding reader of `in`
// and an encoding writer into `out` (lines of 64), flushed after a result
// up to 10.
template <class Core>
int withBase64(bool base64, GenericFile &in, GenericFile &out, Core &&core) {
    if (!base64) return core(in, out);
    Base64File decoding(&in, 64);
    Base64File encoding(&out, 64);
    const int result = core(decoding, encoding);
    if (result > WORV_GENERIC_WARNING) return result;
    return encoding.Flush() == 0 ? result : EORV_WR_OUTFILE;
}

// The format of the message on `in` detected, then `core` (kind, input,
// output) on it as withBase64 does: the detection's error or the core's result.
template <class Core>
int withMessageFormat(GenericFile &in, GenericFile &out, Core &&core) {
    int kind = 0;
    bool base64 = false;
    if (const int detected = detectMessageFormat(in, kind, base64)) return detected;
    return withBase64(base64, in, out, [&](GenericFile &input, GenericFile &output) { return core(kind, input, output); });
}
