#pragma once

// Random PINs and PUKs of card initialisation: the alphabets a template
// names and the generator drawing characters from card or software random
// bytes.

#include <cstddef>
#include <cstdint>

#include "pkcs11.h"

class SCReaderInfo;

// Bits one symbol of an n-symbol alphabet takes: 1 for n = 0, else the bit
// count of n, less one when n is a power of two.
std::uint32_t BitsPerSymbol(std::uint32_t n);
// The big-endian number in `number` (`length` bytes) modulo n, the number
// divided by n in place; `length` becomes 0 when the number reaches zero.
// n of 0 or 1 gives 0 and leaves the number.
std::uint32_t TakeRandomDigit(std::uint8_t *number, std::uint32_t &length, std::uint32_t n);
// Bytes from a generator seeded for this call from the system's source.
bool SoftwareRandomBytes(std::uint8_t *buffer, std::size_t count);

// The alphabet a template's alphabet text names ("<alnum>", ...), or the
// text itself.
const char *ResolvePinAlphabet(const char *text);
// At least two bytes, one of them unlike the first.
bool HasTwoDistinctChars(const char *text);
// Whether the generator can draw from the alphabet: two characters, two
// distinct ones, no character beyond 16 bits.
bool IsUsablePinAlphabet(const char *alphabet);

// `count` characters of `alphabet` (null or empty: digits) into `out`, not
// terminated. `length` holds the capacity in bytes and gets the bytes
// produced; CKR_BUFFER_TOO_SMALL with the needed length when UTF-8
// characters did not fit. The card of `reader` gives the random bytes
// unless it is an IAS-ECC card or has no random source.
CK_RV GenerateRandomPin(SCReaderInfo *reader, char *out, CK_ULONG *length, CK_ULONG count, const char *alphabet);
