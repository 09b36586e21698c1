#pragma once

#include <cstdint>
#include <functional>

#include "libutils/src/armor.h"
#include "libutils/src/memfile.h"

// Armoured files. Results: 1 success; 0 marker missing; -1 open failure for
// writing or an undecodable body; -2 write failure; -3 object not readable;
// -4 file not readable; -5 output too small; -6 file not openable.

// Writes `header` (unless empty), the Base64 of `data` in lines of 64
// characters, and `footer` (unless empty), to `path` (appended with
// `append`) or, for a null path, to the standard output (not flushed).
std::int16_t writeArmoredFile(const char *path, const void *data, std::int32_t len, const char *header,
                              const char *footer, bool append);

// As writeArmoredFile, the body written by `writer` into the Base64 stream
// (its result must be positive).
using ArmoredBodyWriter = std::function<int(GenericFile &out)>;
std::int16_t writeArmoredBody(const char *path, const ArmoredBodyWriter &writer, const char *header,
                              const char *footer, bool append);

// The DER that `object` (any class with write(GenericFile &), such as an
// ASN.1 object) writes, armoured.
template <class Object>
std::int16_t writeArmoredObject(const char *path, Object &object, const char *header, const char *footer,
                                bool append) {
    return writeArmoredBody(path, [&](GenericFile &out) { return object.write(out); }, header, footer, append);
}

// Decodes the armoured body of the file into `dest` (decodeArmoredBody).
// kArmorMime throws VididException once the file is open.
std::int32_t readArmoredFile(const char *path, GenericFile &dest, const char *begin, const char *end, int flags,
                             std::int32_t *beginPos, std::int32_t *endPos);

// readArmoredFile into `out`: with `out` null the length goes to `*outLen`;
// when `*outLen` is too small it receives the needed length and -5 is returned.
std::int32_t readArmoredFileToBuffer(const char *path, std::uint8_t *out, std::int32_t *outLen, const char *begin,
                                     const char *end, int flags, std::int32_t *beginPos, std::int32_t *endPos);

// readArmoredFile, then `reader` reads the object from the decoded bytes.
std::int32_t readArmoredFileWith(const char *path, const ArmoredObjectReader &reader, const char *begin,
                                 const char *end, int flags, std::int32_t *beginPos, std::int32_t *endPos);

// The object (any class with read(GenericFile &, int maxLength)) read from
// the armoured file: 1, or -3 when it cannot be read.
template <class Object>
std::int32_t readArmoredObjectFile(const char *path, Object &object, const char *begin, const char *end, int flags,
                                   std::int32_t *beginPos, std::int32_t *endPos) {
    return readArmoredFileWith(
        path, [&](GenericFile &in, std::int32_t n) { return object.read(in, n); }, begin, end, flags, beginPos,
        endPos);
}
