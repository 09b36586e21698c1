/*
 * Handles the byte ranges of a PDF signature, which cover the file except for the gap that holds
 * /Contents. When signing, placeholders of reserved length are written first; fillByteRange then
 * puts in the real offsets, feedByteRanges passes the covered bytes to a sink, and embedSignature
 * writes the signature into the gap. The ranges must be filled in before they are fed, as the
 * array lies in the covered bytes, while the gap can be filled afterwards without changing them.
 * When reading, readByteRange and contentsString fetch the two entries and checkByteRange compares
 * them with the file.
 */
#include "src/pdf/pdfbyterange.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "libutils/src/hexcodec.h"
#include "libutils/src/memfile.h"
#include "src/pdf/pdfdocument.h"

namespace {

constexpr std::int32_t kUnusable = 233;
// Upper limit of one read, 1 MiB, so memory use does not grow with the file.
constexpr std::int32_t kChunk = 1 << 20;

void seekForRewrite(GenericFile &out, std::int32_t offset) {
    if (offset < 0 || out.Seek(offset) != 0) throw PdfWriteException();
}

void feedRange(GenericFile &in, std::int32_t start, std::int32_t length, PdfRangeSink &sink,
               std::vector<std::uint8_t> &buffer) {
    if (start < 0 || in.Seek(start) != 0) throw PdfReadException();
    const auto chunk = static_cast<std::int32_t>(buffer.size());
    std::int32_t remaining = length;
    while (remaining > 0) {
        std::int32_t got = 0;
        if (in.Read(std::min(remaining, chunk), buffer.data(), &got) != 0 || got < 0) throw PdfReadException();
        // The end of the data ends the range without an error, so the sink may receive fewer bytes
        // than `length`.
        if (got == 0) return;
        sink.update(buffer.data(), static_cast<std::size_t>(got));
        remaining -= got;
    }
}

// `length` bytes of `in` at `offset`; fewer at the end of the data.
std::string readAt(GenericFile &in, std::int64_t offset, std::int64_t length) {
    if (in.Seek(static_cast<std::int32_t>(offset)) != 0) throw PdfReadException();
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::int32_t got = 0;
    if (in.Read(static_cast<std::int32_t>(length), bytes.data(), &got) != 0 || got < 0) throw PdfReadException();
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// Whether the bytes before `end` close a "%%EOF" line.
bool endsRevision(GenericFile &in, std::int64_t end) {
    // Seven bytes hold the five of the marker and a CR LF after it. Shorter line ends only bring
    // in bytes before the marker, which the comparison below ignores.
    const std::int64_t from = std::max<std::int64_t>(0, end - 7);
    std::string tail = readAt(in, from, end - from);
    if (!tail.empty() && tail.back() == '\n') tail.pop_back();
    if (!tail.empty() && tail.back() == '\r') tail.pop_back();
    return tail.size() >= 5 && tail.compare(tail.size() - 5, 5, "%%EOF") == 0;
}

}  // namespace

// Accepts a range only if it starts at 0, leaves out exactly the /Contents text and ends at the
// end of the file or of a revision. A failed test returns `check` as constructed, with `sound` not
// set here.
PdfRangeCheck checkByteRange(GenericFile &in, const std::int32_t range[4], const PdfString &contents) {
    PdfRangeCheck check;
    const std::int64_t size = in.GetSize();
    // The first range starts at 0, so its length `a` is also the offset of the gap, and `b` is
    // where the gap ends. With [0 400 600 400] the gap is 400 to 600 and `end` is 1000. The sum is
    // made in 64 bits because two int32 values can overflow.
    const std::int64_t a = range[1], b = range[2], end = std::int64_t{range[2]} + range[3];
    if (range[0] != 0 || a <= 0 || b <= a || range[3] < 0 || size < 0 || end > size) return check;
    const std::string &hole = contents.text();
    // The gap must equal the /Contents text byte for byte, so no other data can stand there
    // outside the signature. Comparing the lengths first avoids a needless read.
    if (static_cast<std::int64_t>(hole.size()) != b - a || readAt(in, a, b - a) != hole) return check;
    // Bytes may follow the covered part only where a complete revision ends, as an incremental
    // update leaves it.
    if (end != size && !endsRevision(in, end)) return check;
    check.sound = true;
    check.bytesAfter = size - end;
    return check;
}

std::shared_ptr<PdfArray> makeByteRangePlaceholder() {
    auto array = std::make_shared<PdfArray>();
    for (int i = 0; i < 4; ++i) array->append(std::make_shared<PdfInteger>(0));
    // Keeps room for the final numbers, whose digits are unknown until the file is complete;
    // fillByteRange writes into it.
    array->reservedLength = PDF_BYTE_RANGE_LENGTH;
    return array;
}

std::shared_ptr<PdfString> makeContentsPlaceholder() {
    // Filler digits that embedSignature replaces with the signature.
    auto contents = std::make_shared<PdfString>("1234567890");
    contents->reservedLength = PDF_CONTENTS_LENGTH;
    return contents;
}

void feedByteRanges(GenericFile &in, std::int32_t start1, std::int32_t length1, std::int32_t start2,
                    std::int32_t length2, PdfRangeSink &sink, std::int32_t alreadyFed) {
    // `alreadyFed` counts bytes at the start of the first range that the sink has already
    // received, for instance through copyFeeding. With length1 400 and alreadyFed 100, feeding
    // resumes at start1 + 100 for 300 bytes.
    if (alreadyFed < 0 || alreadyFed > std::max(length1, 0)) throw PdfFmtException();
    // One buffer serves both ranges. It has at least one byte, so vectors of size zero do not
    // arise for empty ranges.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::clamp(std::max(length1, length2), 1, kChunk)));
    feedRange(in, start1 + alreadyFed, length1 - alreadyFed, sink, buffer);
    feedRange(in, start2, length2, sink, buffer);
}

std::int32_t copyFeeding(GenericFile &in, GenericFile &out, PdfRangeSink *sink) {
    if (in.Seek(0) != 0) throw PdfReadException("Cannot position the input");
    std::vector<std::uint8_t> block(kChunk);
    std::int64_t copied = 0;
    for (;;) {
        std::int32_t got = 0;
        if (in.Read(kChunk, block.data(), &got) != 0 || got < 0 || got > kChunk)
            throw PdfReadException("Cannot read the input");
        if (got == 0) return static_cast<std::int32_t>(copied);
        copied += got;
        // The total is kept in 64 bits and checked before each write, so the cast of the returned
        // count cannot overflow.
        if (copied > std::numeric_limits<std::int32_t>::max() || out.Write(got, block.data()) != 0)
            throw PdfWriteException("Cannot copy the input");
        // Fed with the block just written, which saves reading the copied part again for the
        // digest.
        if (sink) sink->update(block.data(), static_cast<std::size_t>(got));
    }
}

void fillByteRange(GenericFile &out, PdfArray &byteRange, const PdfString &contents, bool requireFourItems) {
    if (requireFourItems && byteRange.count() != 4) throw PdfFmtException();
    // The second range runs to the present end of the output, so everything that belongs to the
    // file must be written by now. With size 1000 and a gap from 400 to 600 the array becomes [0
    // 400 600 400].
    const std::int32_t size = out.GetSize();
    const std::int32_t a = contents.startOffset, b = contents.endOffset;
    if (size < 0 || a < 0 || b < a || size < b) throw PdfWriteException("The /Contents hole lies outside the output");
    const std::int32_t room = byteRange.reservedLength != 0 ? byteRange.reservedLength : PDF_BYTE_RANGE_LENGTH;
    // Remembered because the array is written twice below, first into a scratch file, and its
    // offset must afterwards still be the one in `out`.
    const std::int32_t at = byteRange.startOffset;
    byteRange.items = {std::make_shared<PdfInteger>(0), std::make_shared<PdfInteger>(a),
                       std::make_shared<PdfInteger>(b), std::make_shared<PdfInteger>(size - b)};
    byteRange.reservedLength = 0;
    // Measured first: a longer text would overwrite what follows the
    // placeholder.
    MemFile measure;
    byteRange.write(measure);
    if (measure.GetSize() > room) {
        byteRange.startOffset = at;
        throw PdfWriteException("The /ByteRange does not fit its placeholder");
    }
    seekForRewrite(out, at);
    byteRange.write(out);
    byteRange.startOffset = at;
}

void embedSignature(GenericFile &out, PdfString &contents, const std::string &der) {
    const std::int32_t hole = contents.reservedLength != 0 ? contents.reservedLength : PDF_CONTENTS_LENGTH;
    // The digits must leave the closing ">" in place.
    if (der.size() > static_cast<std::size_t>(std::max(hole - 2, 0)) / 2)
        throw PdfWriteException("The signature does not fit the /Contents placeholder");
    std::string digits;
    pdfBytesToHex(der.data(), der.size(), false, digits);
    // No ">" is added, since the one already in the file closes the string.
    contents.setText("<" + digits);
    contents.reservedLength = 0;
    seekForRewrite(out, contents.startOffset);
    contents.write(out);
}

void pdfBytesToHex(const void *bytes, std::size_t length, bool upperCase, std::string &out) {
    // Empty input leaves `out` untouched, so callers pass a string that is empty beforehand.
    if (length == 0) return;
    const auto count = static_cast<std::int32_t>(length);
    if (upperCase)
        binaryToHexString(bytes, count, nullptr, out);
    else
        binaryToHexLowerString(bytes, count, nullptr, out);
}

bool hasEncryptDictionary(PdfDocument &document, const PdfDictionary &trailer) {
    const PdfObjectPtr encrypt = trailer.get("/Encrypt");
    // An explicit null counts as a missing entry.
    if (!encrypt || encrypt->isNull()) return false;
    // Wherever it stands, an /Encrypt means new strings and streams are
    // enciphered; one that cannot be honoured refuses the update.
    std::shared_ptr<PdfDictionary> dictionary;
    if (const auto reference = pdfCast<PdfIndirectReference>(encrypt))
        dictionary = document.getDictionary(reference->objectNumber());
    else
        dictionary = pdfCast<PdfDictionary>(encrypt);
    if (!dictionary) throw PdfFmtException("/Encrypt is not a dictionary", kUnusable);
    if (!dictionary->get("/P")) throw PdfFmtException("/Encrypt has no /P", kUnusable);
    if (document.cipher < 0 || document.cipher > 2) throw PdfFmtException("Unsupported crypt method", kUnusable);
    return true;
}

void readByteRange(const PdfDictionary &dictionary, std::int32_t range[4], const char *text) {
    const auto array = pdfCast<PdfArray>(dictionary.get("/ByteRange"));
    if (!array || array->count() != 4) throw PdfFmtException(text);
    for (int i = 0; i < 4; ++i) {
        const auto item = pdfCast<PdfInteger>(array->at(i));
        if (!item) throw PdfFmtException(text);
        // Items are stored as they are read, so after an exception `range` may be partly filled.
        range[i] = item->value;
    }
}

const PdfString &contentsString(const PdfDictionary &dictionary) {
    const auto contents = pdfCast<PdfString>(dictionary.get("/Contents"));
    if (!contents) throw PdfFmtException();
    // The reference points into the dictionary's own string and is valid only as long as the
    // dictionary keeps that entry.
    return *contents;
}
