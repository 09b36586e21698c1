/*
 * Rounds the chosen key's bit size up to octets: 1023 bits give 128.
 */
#include "laasym/laasymscheme.h"

#include "laasym/laasymkey.h"

LaAsymScheme::~LaAsymScheme() = default;

unsigned int LaAsymScheme::getKeyOctets(int which) const { return laBitsToOctets(getKeyBits(which)); }
