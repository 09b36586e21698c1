#pragma once

// The smart-card database of the machine registry: card types by ATR and
// mask, with the name of each type and its crypto provider.

#include <cstdint>

#include "pkcs11.h"

// The first card type whose "ATR" (of exactly `atrLength` bytes) equals the
// card's ATR under its "ATRmask". `label` (32 bytes) gets the type's name,
// `manufacturer` (32 bytes) its "Crypto Provider" when it has one; either
// may be null. False when no type matches or the database is missing.
bool FindSmartCardType(const std::uint8_t *atr, std::uint32_t atrLength, CK_UTF8CHAR *label,
                       CK_UTF8CHAR *manufacturer);
