#pragma once

#include <cstdint>
#include <functional>

#include "libutils/src/memfile.h"
#include "libutils/src/tlists.h"

// Text armour: a begin line, optional header lines, a Base64 body and an end
// line, as in "-----BEGIN CERTIFICATE-----" ... "-----END CERTIFICATE-----".

// Flags of the armour readers.
constexpr int kArmorLooseMarkers = 1;  // dashes, CR, LF and spaces around a marker are ignored
constexpr int kArmorMime = 2;          // MIME format: refused by the file readers
constexpr int kArmorNoFolding = 4;     // header lines do not continue on a leading space or tab

// Decodes, in place to the start of `data`, the Base64 between the first
// `begin` text and the first `end` text after it (white space removed), in
// groups of 64 characters; a group that does not decode adds nothing.
// Returns the number of bytes, 0 when a marker is missing.
std::int32_t extractArmoredBody(char *data, std::int32_t len, const char *begin, const char *end);

// Writes `header`, the Base64 of `data` in lines of 64 characters separated
// by CR LF (none after the last line), `footer` and a terminating zero.
// Returns the length without the zero; the caller sizes `out`.
std::int32_t formatArmoredBlock(char *out, const char *header, const void *data, std::int32_t len,
                                const char *footer);

// The start of the first `marker` in `data` (widened over dashes, CR, LF and
// spaces with kArmorLooseMarkers), -1 when absent; `*after` receives the
// position just after the (widened) match. A null or empty marker matches at 0.
std::int32_t findArmorMarker(const char *data, std::int32_t len, const char *marker, int flags, std::int32_t *after);

// Decodes the Base64 between the begin marker and the end marker after it
// into `dest`. Returns the number of bytes written; 0 when a marker is
// missing, -1 when nothing decodes (invalid Base64 or an empty body), -2 when
// writing fails. `*beginPos` receives the start of the begin marker, `*endPos`
// the position after the end marker.
std::int32_t decodeArmoredBody(const char *data, std::int32_t len, GenericFile &dest, const char *begin,
                               const char *end, int flags, std::int32_t *beginPos, std::int32_t *endPos);

// As decodeArmoredBody, with the header lines that follow the begin line read
// into `list` first (folding unless kArmorNoFolding).
std::int32_t decodeArmoredBodyWithHeaders(const char *data, std::int32_t len, NameAndValueList &list,
                                          GenericFile &dest, const char *begin, const char *end, int flags,
                                          std::int32_t *beginPos, std::int32_t *endPos, char sep = ':');

// Reads header lines into `list`, then decodes the rest into `dest`; the
// result of base64DecodeToStream.
std::int32_t decodeHeadersAndBody(const char *data, std::int32_t len, NameAndValueList &list, GenericFile &dest,
                                  char sep = ':', bool allowFolding = true);

// Reads an object from the `decoded` bytes of `body` (a positive result of
// a decoding): the reader's result when positive, else -3; `decoded` itself
// when it is not positive.
using ArmoredObjectReader = std::function<int(GenericFile &in, std::int32_t length)>;
std::int32_t readArmoredObjectBody(std::int32_t decoded, MemFile &body, const ArmoredObjectReader &reader);

// The body decoded into a memory file and read by `object` (any class with
// read(GenericFile &, int maxLength), such as an ASN.1 object): the result
// of that read when positive, -3 when it is not, or the failure of the decoding.
template <class Object>
std::int32_t decodeArmoredObject(const char *data, std::int32_t len, Object &object, const char *begin,
                                 const char *end, int flags, std::int32_t *beginPos, std::int32_t *endPos) {
    MemFile body;
    std::int32_t decoded = decodeArmoredBody(data, len, body, begin, end, flags, beginPos, endPos);
    return readArmoredObjectBody(decoded, body, [&](GenericFile &in, std::int32_t n) { return object.read(in, n); });
}

// The same with header lines; -3 when the object cannot be read, else the
// number of decoded bytes.
template <class Object>
std::int32_t decodeArmoredObjectWithHeaders(const char *data, std::int32_t len, NameAndValueList &list,
                                            Object &object, const char *begin, const char *end, int flags,
                                            std::int32_t *beginPos, std::int32_t *endPos, char sep = ':') {
    MemFile body;
    std::int32_t decoded =
        decodeArmoredBodyWithHeaders(data, len, list, body, begin, end, flags, beginPos, endPos, sep);
    std::int32_t read =
        readArmoredObjectBody(decoded, body, [&](GenericFile &in, std::int32_t n) { return object.read(in, n); });
    return read > 0 ? decoded : read;
}
