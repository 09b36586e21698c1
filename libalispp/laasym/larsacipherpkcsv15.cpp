/*
 * Holds the borrowed random bit generator and works out the longest message that the padding
 * leaves room for.
 */
#include "laasym/larsacipherpkcsv15.h"

#include "labasic/laexception.h"

LaRsaCipherPkcsV15::LaRsaCipherPkcsV15(LaRbg *r) : rbg(r) {}

LaRsaCipherPkcsV15::~LaRsaCipherPkcsV15() { rbg = nullptr; }

unsigned int LaRsaCipherPkcsV15::getMaxPlainTextOctets() const {
    if (!hasKey())
        LA_THROW(LaNotInitException, "Neither private nor public key is initialised.",
                 "unsigned int LaRsaCipherPkcsV15::getMaxPlainTextOctets(void) const");
    const unsigned int k = getKeyOctets(0);
    // A 2048-bit key has k = 256 and leaves 245 octets; k of 11 or less gives 0 instead of
    // wrapping round.
    return k > 11 ? k - 11 : 0;
}
