#include "libasn/asnoids.h"

// Built before the default-priority static objects of any unit, so that
// tables elsewhere may copy these during their own initialisation.
namespace oids {
#define ASN_OID(name, dotted) const ASNobjectId name __attribute__((init_priority(1000)))(oidtext::name);
#include "libasn/asnoids.def"
#undef ASN_OID
}  // namespace oids
