/*
 * Starts a CBC-MAC session from a given chaining value: init() runs first, then the value is
 * copied over the chain.
 */
#include <cstring>

#include "labasic/laexception.h"
#include "lasym/lacbcmac.h"

void LaCbcMac::initChained(const LaOctet *icv, unsigned int icvOctets) {
    if (icv == nullptr || icvOctets != blockOctets) {
        LA_THROW(LaArgumentRangeException, "Wartość początkowa musi mieć długość bloku.", "LaCbcMac::initChained");
    }
    init();
    std::memcpy(chain.getBuffer(), icv, blockOctets);
}
