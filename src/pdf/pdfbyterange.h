#pragma once

// The hole of a signature: the /ByteRange and /Contents placeholders of a
// value dictionary, the byte range that leaves the hole out, the digest over
// the two signed ranges, and the DER written as hexadecimal into the hole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "src/pdf/pdfobjects.h"

class GenericFile;
class PdfDocument;

// Bytes of the /ByteRange placeholder from "[" and of the /Contents hole
// from "<" to ">" inclusive; the largest DER the hole takes.
inline constexpr std::int32_t PDF_BYTE_RANGE_LENGTH = 32;
inline constexpr std::int32_t PDF_CONTENTS_LENGTH = 16384;
inline constexpr std::size_t PDF_MAX_SIGNATURE_LENGTH = (PDF_CONTENTS_LENGTH - 2) / 2;

// [0 0 0 0] padded with spaces to 32 bytes.
std::shared_ptr<PdfArray> makeByteRangePlaceholder();
// <1234567890 followed by zeros and > in 16384 bytes.
std::shared_ptr<PdfString> makeContentsPlaceholder();

// Receives the signed bytes in order (a message context's step, a hash).
class PdfRangeSink {
public:
    virtual ~PdfRangeSink() = default;
    virtual void update(const std::uint8_t *bytes, std::size_t length) = 0;
};

// Reads the ranges [start1, start1 + length1) and [start2, start2 + length2)
// of `in` in chunks of up to 1 MiB into `sink`, less the first `alreadyFed`
// bytes of the first range (which the sink had as they were copied); a read
// that returns nothing ends its range. PdfReadException when positioning or
// reading fails, PdfFmtException when `alreadyFed` passes the first range.
void feedByteRanges(GenericFile &in, std::int32_t start1, std::int32_t length1, std::int32_t start2,
                    std::int32_t length2, PdfRangeSink &sink, std::int32_t alreadyFed = 0);

// Copies `in` from its start to its end to `out` at its position in blocks
// of 1 MiB, each block handed to `sink` (when given) as it is written: the
// bytes copied. PdfReadException when reading fails, PdfWriteException when
// writing fails or the copy would pass 2 GiB.
std::int32_t copyFeeding(GenericFile &in, GenericFile &out, PdfRangeSink *sink);

// How a signature's /ByteRange [0 a b c] stands to the file on `in`.
struct PdfRangeCheck {
    // 0 < a < b, b + c within the file, the bytes [a, b) exactly the stored
    // text of `contents`, and b + c the file's end or the end of a "%%EOF"
    // line (a revision's end).
    bool sound = false;
    // The file's bytes after b + c, for a sound range.
    std::int64_t bytesAfter = 0;
};
// PdfReadException when `in` cannot be positioned or read.
PdfRangeCheck checkByteRange(GenericFile &in, const std::int32_t range[4], const PdfString &contents);

// Sets `byteRange` to [0 a b L-b] around the written `contents` hole (L the
// size of `out`) and writes it over its placeholder. With `requireFourItems`
// an array of another length is PdfFmtException. PdfWriteException, before
// any write, when the text would not fit the placeholder, and when
// positioning or writing fails.
void fillByteRange(GenericFile &out, PdfArray &byteRange, const PdfString &contents, bool requireFourItems);

// Writes `der` as lower-case hexadecimal over the start of the `contents`
// hole after its "<"; the zeros after the digits and the ">" stay.
// PdfWriteException, before any write, for a DER the hole cannot take, and
// when positioning or writing fails.
void embedSignature(GenericFile &out, PdfString &contents, const std::string &der);

// Replaces `out` by two hexadecimal digits per byte (upper-case letters
// with `upperCase`); `bytes` may be `out`'s own buffer. With `length` 0,
// `out` stays as it is.
void pdfBytesToHex(const void *bytes, std::size_t length, bool upperCase, std::string &out);

// Whether `trailer` names an encryption dictionary, given directly or by
// reference. PdfFmtException 233 when it does but the update could not be
// enciphered: not a dictionary, no /P, or a crypt method the document
// cannot apply.
bool hasEncryptDictionary(PdfDocument &document, const PdfDictionary &trailer);

// The four integers of the dictionary's /ByteRange; PdfFmtException with
// `text` when it is no array of four integers.
void readByteRange(const PdfDictionary &dictionary, std::int32_t range[4], const char *text);
// The dictionary's /Contents string; PdfFmtException when it is none.
const PdfString &contentsString(const PdfDictionary &dictionary);
