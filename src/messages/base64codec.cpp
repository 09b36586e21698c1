/*
 * Converts Base64 block by block, so that a body can arrive over several calls. Both directions
 * gather input in `pending`, convert it once the block is full or, with `final`, whatever is
 * there, and finish when a read yields nothing. The encoder's column and the decoder's partial
 * quartet carry over between calls. isBase64Text runs the decoder into a sink and keeps only the
 * verdict.
 */
#include "src/messages/base64codec.h"

#include "libutils/src/base64core.h"
#include "libutils/src/memfile.h"
#include "src/messages/mimecodes.h"

int EncodeBase64::encode(GenericFile *in, bool final, GenericFile *out) {
    // 43 groups of 4 characters and at most 3 line ends per block.
    char text[kBlock / 3 * 4 + 3 * 2];
    for (;;) {
        std::int32_t got = 0;
        if (in->Read(kBlock - pendingCount, pending + pendingCount, &got) != 0 || got < 0 ||
            got > kBlock - pendingCount)
            return MIME_READ_ERROR;
        pendingCount += got;
        if (pendingCount == kBlock || (final && pendingCount > 0)) {
            int used = 0;
            // A full block of 129 bytes divides by 3 and needs no padding. Its 172 characters,
            // started at column 44, reach 216: three line ends, then 24 characters on the open
            // line.
            for (int i = 0; i < pendingCount; i += 3) {
                base64core::encodeGroup(pending + i, pendingCount - i < 3 ? pendingCount - i : 3, text + used);
                used += 4;
                column += 4;
                if (column > 63) {
                    text[used++] = '\r';
                    text[used++] = '\n';
                    column = 0;
                }
            }
            if (out->Write(used, text) != 0) return MIME_WRITE_ERROR;
            pendingCount = 0;
        }
        if (got == 0) {
            // Column 0 means no line is open, so empty input gets no CR LF and text that ended on
            // a full line gets no second one.
            if (final && column != 0) {
                if (out->Write(2, "\r\n") != 0) return MIME_WRITE_ERROR;
                column = 0;
            }
            return MIME_OK;
        }
    }
}

void EncodeBase64::reset() {
    pendingCount = 0;
    column = 0;
}

void DecodeBase64::reset() {
    pendingCount = 0;
    quartetCount = 0;
}

int DecodeBase64::decode(GenericFile *in, bool final, GenericFile *out) {
    // Up to 3 characters may wait in `quartet`: 3 + 212 = 215 make 53 whole groups, at most 159
    // bytes.
    std::uint8_t bytes[kBlock / 4 * 3];
    for (;;) {
        std::int32_t got = 0;
        if (in->Read(kBlock - pendingCount, pending + pendingCount, &got) != 0) {
            // An empty final input may refuse to be read at all.
            if (!(final && in->GetSize() == 0)) return MIME_READ_ERROR;
            got = 0;
        }
        if (got < 0 || got > kBlock - pendingCount) return MIME_READ_ERROR;
        pendingCount += got;
        if (pendingCount == kBlock || (final && pendingCount > 0)) {
            int produced = 0;
            for (int i = 0; i < pendingCount; ++i) {
                const char c = pending[i];
                if (c == '\t' || c == '\n' || c == '\r') continue;
                quartet[quartetCount++] = c;
                if (quartetCount < 4) continue;
                // A third "=" must be followed by a fourth.
                const int n = base64core::decodeGroup(quartet, bytes + produced);
                if (n == 0) return MIME_BAD_ENCODING;
                produced += n;
                quartetCount = 0;
            }
            // A bad group returns above, so good groups before it in the same block are not
            // written; earlier blocks already are.
            if (produced > 0 && out->Write(produced, bytes) != 0) return MIME_WRITE_ERROR;
            pendingCount = 0;
        }
        if (got == 0) break;
    }
    return final && quartetCount != 0 ? MIME_BAD_ENCODING : MIME_OK;
}

// Without `final`, a remainder under 212 characters stays pending and is not judged.
bool isBase64Text(const void *data, int length, bool final) {
    if (!data || length < 0) return false;
    MemFile text(const_cast<void *>(data), length, false);
    ZeroFile sink;
    DecodeBase64 decoder;
    return decoder.decode(&text, final, &sink) == MIME_OK;
}
