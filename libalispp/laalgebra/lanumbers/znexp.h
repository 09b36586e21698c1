#pragma once

#include "labasic/latypes.h"

// Exponentiation details of the residues (internal; exposed for tests).

// Width of the fixed window for an exponent of `bits` bits: the trade
// between the table of 2^w entries and the bits/w multiplications.
unsigned int laExpWindowWidth(unsigned int bits);

// out = the entry `index` of a table of `entries` entries of len words each,
// every entry read and masked (no address or branch depends on index).
void laSelectEntry(LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index);
