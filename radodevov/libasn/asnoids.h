#pragma once

// The library's object-identifier constants (asnoids.def lists them): the
// dotted texts in `oidtext`, and in `oids` one ASNobjectId per value, built
// during static initialisation ahead of other static objects and read-only
// afterwards. Code compares decoded identifiers with these and copies them
// into structures it writes.

#include "libasn/asnobjid.h"

namespace oidtext {
#define ASN_OID(name, dotted) inline constexpr char name[] = dotted;
#include "libasn/asnoids.def"
#undef ASN_OID
}  // namespace oidtext

namespace oids {
#define ASN_OID(name, dotted) extern const ASNobjectId name;
#include "libasn/asnoids.def"
#undef ASN_OID
}  // namespace oids
