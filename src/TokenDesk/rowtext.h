#pragma once

// Small text helpers of the description rows: UTF-8 literals and printf
// formats (ASCII formats only; non-ASCII text goes through Tx) into CString.

#include "src/TokenDesk/textconv.h"

#include <cstdint>
#include <string>

class ASNany;
class ObjectProperties;
class ASNobject;
class ASNobjectId;
class ASNoctstr;

// A UTF-8 literal or text as a CString.
inline CString Tx(const char *utf8) { return QString::fromUtf8(utf8); }
inline CString Tx(const std::string &utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

// The complete DER of `value` into `out`; false when it cannot be encoded.
bool EncodeDer(ASNobject &value, std::string &out);
// `value` re-read into `any` through its encoding; false when that fails.
bool RereadAsAny(ASNobject &value, ASNany &any);
// The dotted form of an identifier; empty when it has none.
CString DottedOid(const ASNobjectId &oid);
// Decimal text of an unsigned big-endian magnitude of any length ("0" for none).
std::string DecimalOfMagnitude(const std::uint8_t *bytes, std::size_t length);
// Decimal text of a two's-complement big-endian INTEGER of any length.
std::string DecimalOfSigned(const std::uint8_t *bytes, std::size_t length);

// "n bit|bity|bitów".
CString BitCountText(long bits);

// Where a builder puts its rows: `node` itself without a group caption,
// else a new group row (caption, empty value) under it; null when that row
// cannot be made.
ObjectProperties *RowsTarget(ObjectProperties &node, const CString &groupCaption);

// `value` read from the octets (an extension value); true only when it reads
// and uses them all.
bool DecodeWhole(ASNobject &value, ASNoctstr &octets);
// The same from an element held as ASNany (its complete encoding).
bool DecodeWhole(ASNobject &value, ASNany &element);
