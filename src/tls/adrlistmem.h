#pragma once

// An address list: certificates in a caller-owned buffer, each item a 0x00
// separator, tag 0x04, the DER length as four little-endian bytes and the
// DER; the list ends with 0x00 0x00. Results are engine result codes.

#include <cstdint>

// An empty list (0x00 0x00) at the start of `buffer`.
int orvInitAdrListAPI(std::uint8_t *buffer, std::int32_t size);

// Appends the certificate `der` (re-encoded) to the list in `list`; the
// buffer is left as it was when the list is malformed or too small.
int orvAddCertToAdrListMemAPI(std::uint8_t *list, std::int32_t listSize, const std::uint8_t *der,
                              std::int32_t length);
