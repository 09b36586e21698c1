/*
 * Fills the octets from the last to the first, so 258 in four octets becomes 00 00 01 02.
 */
#include "lasym/lai2osp.h"

#include "labasic/laexception.h"

void laI2osp(unsigned int value, LaOctet *out, unsigned int octets) {
    // The size test must come first: shifting by the full width of the type is undefined.
    if (octets < sizeof(value) && (value >> (8 * octets)) != 0) throw LaAccessException();
    for (unsigned int i = octets; i > 0; --i) {
        out[i - 1] = static_cast<LaOctet>(value);
        value >>= 8;
    }
}
