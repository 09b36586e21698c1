#pragma once

#include "labasic/latypes.h"

// Writes `value` big-endian into the last octets of the `octets` octets at
// `out` and zeroes the octets before it. A value that needs more than
// `octets` octets throws LaAccessException with its default text.
void laI2osp(unsigned int value, LaOctet *out, unsigned int octets);
