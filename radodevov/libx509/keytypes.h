#pragma once

// Key types: the integers that name a public-key algorithm, looked up from
// its identifier (the same numbers name the signature schemes).

#include "libasn/asnobjid.h"

// The key type of an algorithm identifier; 0 when unknown.
int keyTypeOfAlgorithm(const ASNobjectId &oid);

// Families by key type: RSA 1, 4, 5; EC 3, 51, 52; ML-DSA 300-302.
bool isRsaKeyType(int keyType);
bool isEcKeyType(int keyType);
bool isMldsaKeyType(int keyType);
