/*
 * Ending a session clears only its flag; the stored seed remains until it is replaced.
 */
#include "lasym/lamgf.h"

LaMgf::~LaMgf() = default;

void LaMgf::finish() {
    processing = false;
}

void LaMgf::storeSeed(const LaOctet *seed, unsigned int seedOctets) {
    key = LaOctMem(seed, seedOctets);
}
