/*
 * Decodes quoted-printable text by gathering input into a line buffer and decoding it a line at a
 * time. decode() checks characters and line ends and hands a complete line to decodeLine(), which
 * writes the bytes and empties the buffer. The open line and a pending CR live in the object, so
 * input may be split at any point between calls; an error does not clear them, reset() does.
 */
#include "src/messages/quotedprintable.h"

#include <cstdint>

#include "libutils/src/memfile.h"
#include "src/messages/mimecodes.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void DecodeQuotedPrintable::reset() {
    lineLength = 0;
    crSeen = false;
}

int DecodeQuotedPrintable::decodeLine(bool hard, GenericFile *out) {
    // Stripping comes first, so "abc= " still ends in a soft break, while a blank written as "=20"
    // survives.
    int n = lineLength;
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
    // A line decodes to at most its own length plus CR LF.
    std::uint8_t bytes[kLineMax + 2];
    int produced = 0;
    bool soft = false;
    for (int i = 0; i < n; ++i) {
        const char c = line[i];
        if (!((c >= '!' && c <= '~') || c == ' ' || c == '\t')) return MIME_BAD_ENCODING;
        if (c != '=') {
            bytes[produced++] = static_cast<std::uint8_t>(c);
            continue;
        }
        if (hard && i == n - 1) {
            soft = true;
            break;
        }
        // Two characters must follow "=": "=4" fails with i = 0 and n = 2. A lone "=" ending the
        // unterminated last line fails here too.
        if (i + 2 >= n) return MIME_BAD_ENCODING;
        const int high = hexValue(line[i + 1]);
        const int low = hexValue(line[i + 2]);
        if (high < 0 || low < 0) return MIME_BAD_ENCODING;
        // "=3D" gives 3 << 4 | 13 = 61, the "=" character itself.
        bytes[produced++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    if (hard && !soft) {
        bytes[produced++] = '\r';
        bytes[produced++] = '\n';
    }
    if (produced > 0 && out->Write(produced, bytes) != 0) return MIME_WRITE_ERROR;
    lineLength = 0;
    crSeen = false;
    return MIME_OK;
}

int DecodeQuotedPrintable::decode(GenericFile *in, bool final, GenericFile *out) {
    char block[256];
    for (;;) {
        std::int32_t got = 0;
        if (in->Read(sizeof block, block, &got) != 0 || got < 0 || got > static_cast<std::int32_t>(sizeof block))
            return MIME_READ_ERROR;
        if (got == 0) break;
        for (std::int32_t k = 0; k < got; ++k) {
            const char c = block[k];
            if (crSeen) {
                if (c != '\n') return MIME_BAD_ENCODING;
                if (const int result = decodeLine(true, out); result > 3) return result;
            } else if (c == '\r') {
                crSeen = true;
            } else {
                // An LF without a CR before it arrives here and is refused.
                if (!(c == '\t' || (c >= ' ' && c <= '~'))) return MIME_BAD_ENCODING;
                // The 77th character is refused before it is stored; CR and LF are not counted.
                if (lineLength >= kLineMax) return MIME_BAD_ENCODING;
                line[lineLength++] = c;
            }
        }
    }
    if (!final) return MIME_MORE_INPUT;
    if (crSeen) return MIME_BAD_ENCODING;
    return decodeLine(false, out);
}
