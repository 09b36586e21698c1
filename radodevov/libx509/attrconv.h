#pragma once

// Conversions of attribute values shared by their text forms and their
// normalization.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnany.h"

// The value octets of a string element, the segments of a constructed
// encoding joined; false when they do not decode.
bool attrJoinedOctets(ASNany &element, std::vector<std::uint8_t> &out);

// T61String (code page), BMPString (UCS-2 big-endian) or UniversalString
// (UCS-4 big-endian) to UTF-8; false for a length that does not suit the
// type (BMPString odd, UniversalString not a multiple of four).
bool attrStringToUtf8(std::uint8_t tagNumber, const std::vector<std::uint8_t> &octets, std::string &out);

// The elements of a constructed element's contents; false when the contents
// are not a series of whole elements.
bool attrSplitElements(ASNany &element, std::vector<std::unique_ptr<ASNany>> &items);

// The whole DER element (identifier, length, contents) of `element`.
bool attrElementOctets(ASNany &element, std::vector<std::uint8_t> &out);
