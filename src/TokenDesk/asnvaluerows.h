#pragma once

// Rows of an arbitrary ASN.1 value and of an object identifier, as
// readable text where the value allows it.

#include "src/TokenDesk/textconv.h"

class ASNobject;
class ASNobjectId;
class ObjectProperties;

// A row under `node` showing `value`: constructed and non-universal values
// as their content octets in hex, UTF8String and printable strings as text,
// times in their stored form, everything else as DER hex. Null when no row
// is made (also when the value cannot be re-read where that is needed).
ObjectProperties *AddAsn1ValueRow(ObjectProperties &node, const CString &caption, ASNobject &value);

// A row naming `oid`: its table name, else "description (dotted)", else the
// dotted form.
ObjectProperties *AddOidRow(ObjectProperties &node, const CString &caption, const ASNobjectId &oid);
