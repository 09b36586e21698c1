/*
 * Fixes the first block number of the LaCounterMgf stream at 0, the one setting in which its
 * constructor differs from that of LaKdf2.
 */
#include "lasym/lamgf1.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "lasym/lahashobject.h"

LaMgf1::LaMgf1(LaHashAlgo id, unsigned int octets) : LaMgf1(laMakeHash(id), octets) {}

LaMgf1::LaMgf1(std::unique_ptr<LaHash> ownedHash, unsigned int octets)
    : LaCounterMgf(std::move(ownedHash), octets, 0) {}

LaMgf1 *LaMgf1::clone() const {
    // The copy starts without a session and needs its own init before step.
    return LA_NEW_OBJECT(LaMgf1, laCloneHash(*hash), hashOctets);
}

void LaMgf1::step(LaOctet *out, unsigned int outOctets, const LaOctet *, unsigned int) {
    if (!processing) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaMgf1::step");
    streamOut(out, outOctets);
}
