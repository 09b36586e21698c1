/*
 * Fixes the first block number of the LaCounterMgf stream at 1 and lets step hand out its octets
 * while a session is open.
 */
#include "lasym/lakdf2.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "lasym/lahashobject.h"

LaKdf2::LaKdf2(LaHashAlgo id, unsigned int octets) : LaKdf2(laMakeHash(id), octets) {}

LaKdf2::LaKdf2(std::unique_ptr<LaHash> ownedHash, unsigned int octets)
    : LaCounterMgf(std::move(ownedHash), octets, 1) {}

LaKdf2 *LaKdf2::clone() const {
    // Builds a fresh object from the hash and the octet count; the session is not carried over.
    return LA_NEW_OBJECT(LaKdf2, laCloneHash(*hash), hashOctets);
}

void LaKdf2::step(LaOctet *out, unsigned int outOctets, const LaOctet *info, unsigned int) {
    if (!processing) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaKdf2::step");
    if (info != nullptr)
        LA_THROW(LaLibNotImplementedException, "Struktura sharedInfo nie jest wspierana dla funkcji LaKdf2",
                 "LaKdf2::step");
    streamOut(out, outOctets);
}
