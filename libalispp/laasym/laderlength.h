#pragma once

#include "labasic/latypes.h"

// DER length fields, and bounded reading of one element (tag, length,
// content). The readers look at no more than `avail` octets from `tlv`;
// they refuse (0, or null) an element whose tag, length field or content
// does not end within `avail`, an indefinite length (0x80) and a length
// field of more than four octets.

// Octets of the length field for content length `len`.
unsigned int laDerLengthOctets(unsigned int len);
// Writes that length field to `out`; returns its size.
unsigned int laDerWriteLength(unsigned int len, LaOctet *out);

// Total octets of the element at `tlv`; 0 when it is malformed.
unsigned int laDerTlvOctets(const LaOctet *tlv, unsigned int avail);
// Content length of the element at `tlv`; 0 when it is malformed.
unsigned int laDerContentOctets(const LaOctet *tlv, unsigned int avail);
// First content octet of the element at `tlv`; null when it is malformed.
const LaOctet *laDerContent(const LaOctet *tlv, unsigned int avail);
