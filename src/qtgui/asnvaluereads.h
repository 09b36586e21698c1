#pragma once

// Small reads of decoded ASN.1 values for the certificate views.

#include <QString>

#include <cstdint>

class ASNany;
class ASNinteger;
class ASNobjectId;

namespace asnvaluereads {

// The INTEGER's two's-complement value; false when it has no octets or more
// than eight.
bool signedValue(ASNinteger &integer, std::int64_t &value);
// The INTEGER's value in decimal; false where signedValue is.
bool decimalText(ASNinteger &integer, QString &out);
QString oidText(const ASNobjectId &oid);
// The element's content octets as Latin-1 text.
QString latin1Text(ASNany &value);
// The element's content octets read as big-endian UCS-2 (an odd last octet dropped).
QString bmpText(ASNany &value);

}  // namespace asnvaluereads
