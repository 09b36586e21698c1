#pragma once

// Reading a signed object from DER or, failing that, from the first block
// of PEM text that carries it.

#include <cstdint>
#include <functional>

#include "libutils/src/memfile.h"

// The generic read of the object: stream, maximum length, read flags.
using GenericObjectRead = std::function<int(GenericFile &in, int maxLength, std::uint8_t readFlags)>;

// Tries `read` on `in` with `maxLength` and `readFlags`; any result but 0,
// and 0 when the position of `in` is not known, is returned unchanged.
// Otherwise the input (at most maxLength octets, all of it when negative) is
// searched for the first `beginMarker` and the first `endMarker` after it,
// in a copy of at most `searchLimit` octets (a longer input is no match),
// and the Base64 text between them is read with `read` and flags 0. Success:
// the octets from the start position to the end of `endMarker`, with `in`
// positioned there. No such block, or one that does not read: 0 (the input
// stays where the search copy ended: the end of the input or of the limit,
// or a little past the end marker). -1 when `in` fails.
int readDerOrPem(GenericFile &in, int maxLength, std::uint8_t readFlags, const char *beginMarker,
                 const char *endMarker, std::int32_t searchLimit, const GenericObjectRead &read);
