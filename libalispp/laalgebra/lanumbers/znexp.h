#pragma once

// Exponentiation details of the residues (internal; exposed for tests).

// Width of the fixed window for an exponent of `bits` bits: the trade
// between the table of 2^w entries and the bits/w multiplications.
unsigned int laExpWindowWidth(unsigned int bits);
