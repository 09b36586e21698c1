#pragma once

// Stream helpers shared by the ASN.1 types (not part of the public model).

#include <cstdint>

#include "libutils/src/memfile.h"

namespace asnio {

// Octets left in `in`, or -1 when the stream cannot tell its size.
int remaining(GenericFile &in);

// False when `in` knows its size and holds fewer than `n` more octets.
bool fits(GenericFile &in, std::int64_t n);

// True when an element of `total` octets fits `limit`, or without a limit
// (limit <= 0) the signed 32-bit counts of its octets.
bool fitsLimit(std::int64_t total, int limit);

// One octet: 1 read, 0 end of data, -1 stream failure.
int readOctet(GenericFile &in, std::uint8_t &octet);

// Reads exactly `n` octets into a new buffer of n + `extra` octets (the
// extra ones zero). A stream of known size is checked first and the buffer
// allocated once; otherwise the buffer grows as the octets arrive, so a
// length field alone never makes a large allocation. 1 when all arrived (the
// caller frees `out` with freeBuffer), 0 when fewer arrived, -1 on a stream
// failure, -2 when memory fails; `out` is null unless 1.
int readNewBuffer(GenericFile &in, int n, int extra, std::uint8_t *&out);

// A copy of `n` octets followed by `extra` zero octets; null when memory fails.
std::uint8_t *copyBuffer(const std::uint8_t *data, int n, int extra);

// Wipes `n` octets and frees a buffer made by the functions above.
void freeBuffer(std::uint8_t *&buffer, int n);

// Appends exactly `n` octets of `in` to the owned `dest`, growing it as they
// arrive when `in` cannot tell its size. 1, 0 when fewer arrived (dest keeps
// what came), -1 on a stream failure, -2 when memory fails.
int appendOctets(GenericFile &in, int n, MemFile &dest);

// Counts the elements being read inside one another on this thread; an
// element nested deeper than ASN_MAX_NESTING is no match.
class NestingGuard {
public:
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard &) = delete;
    NestingGuard &operator=(const NestingGuard &) = delete;
    bool tooDeep() const;
};

}  // namespace asnio
