#pragma once

// Stored stream bytes to plain bytes and back: Flate through zlib, and the
// standard security handler's per-object keys, RC4 and AES-CBC.

#include <cstddef>
#include <cstdint>
#include <string>

class PdfDocument;

// Inflated output beyond this is refused (PdfFmtException 233) unless the
// caller gives another bound.
inline constexpr std::size_t PDF_INFLATE_LIMIT = std::size_t{256} << 20;

// One complete zlib stream at the default level; PdfFmtException on failure.
void flateEncode(const void *data, std::size_t length, std::string &out);
inline void flateEncode(const std::string &data, std::string &out) {
    flateEncode(data.data(), data.size(), out);
}
// Inflates a zlib stream, cut without error at 200 times the input length;
// a stream that ends early yields what could be inflated. PdfFmtException
// for corrupt or empty input, and with code 233 for output past `limit`.
void flateDecode(const void *data, std::size_t length, std::string &out, std::size_t limit = PDF_INFLATE_LIMIT);

// Deciphers with `document` (when given) and inflates; PdfFmtException
// "Cannot decrypt stream" when deciphering fails.
void decodeStreamData(const std::string &stored, std::string &out, const PdfDocument *document,
                      std::int32_t objectNumber, std::int32_t generation);

// The data of object `objectNumber` `generation` under the document's key.
bool decryptObjectData(const PdfDocument &document, const void *data, std::size_t length, std::string &out,
                       std::int32_t objectNumber, std::int32_t generation);
// AES needs the document's random source for the IV; false without one and
// for an unknown cipher.
bool encryptObjectData(const PdfDocument &document, const void *data, std::size_t length, std::string &out,
                       std::int32_t objectNumber, std::int32_t generation);
// The engine digest `digest` (its number, e.g. 8 MD5, 3 SHA-256) of
// `length` bytes into `out` (`outLength` bytes); PdfReadException when the
// engine's hash fails.
void pdfDigest(int digest, const void *data, std::size_t length, std::uint8_t *out, std::uint32_t outLength);
// RC4 of `length` bytes under `key` (both directions).
void rc4Crypt(const std::uint8_t *key, std::int32_t keyLength, const std::uint8_t *data, std::size_t length,
              std::string &out);

// The per-object key into `key` (at least 32 bytes) and its length.
void objectKey(const PdfDocument &document, std::int32_t objectNumber, std::int32_t generation, std::uint8_t *key,
               std::int32_t &keyLength);
