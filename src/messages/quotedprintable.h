#pragma once

// Streaming quoted-printable decoding (RFC 2045) for message bodies.

#include "src/messages/mimecodec.h"

// Collects lines of at most 76 characters ended by CR LF and decodes each:
// trailing blanks are dropped, "=XX" (upper-case hex) gives a byte, a final
// "=" is a soft line break, every other hard line gets CR LF. Without
// `final` an open line waits for the next call (result MIME_MORE_INPUT);
// with it the open line is decoded as the last line, without a line break.
// Results: 0, MIME_MORE_INPUT, MIME_READ_ERROR, MIME_WRITE_ERROR,
// MIME_BAD_ENCODING.
class DecodeQuotedPrintable : public DecodeBase {
public:
    DecodeQuotedPrintable() = default;
    void reset() override;
    int decode(GenericFile *in, bool final, GenericFile *out) override;

private:
    static constexpr int kLineMax = 76;

    int decodeLine(bool hard, GenericFile *out);

    char line[kLineMax];
    int lineLength = 0;
    bool crSeen = false;
};
