#pragma once

#include "pkcs11.h"

// Mechanism tables shared by the tokens. "None" is CK_UNAVAILABLE_INFORMATION.

// The digest that a signature, MAC, derivation or password-based mechanism
// uses; for CKM_RSA_PKCS_OAEP and CKM_RSA_PKCS_PSS the hashAlg of their
// parameter (none with a parameter of another size).
CK_MECHANISM_TYPE DigestOfMechanism(CK_MECHANISM_TYPE type, const void *parameter, CK_ULONG parameterLength);

// The key type a mechanism works with, or none.
CK_KEY_TYPE KeyTypeOfMechanism(CK_MECHANISM_TYPE type);

// Whether the mechanism generates keys or domain parameters; `isKeyPair`
// (may be null) tells whether it makes a key pair.
bool IsGenerationMechanism(CK_MECHANISM_TYPE type, bool *isKeyPair);

// The templates of a key-pair generation checked for its key type (RSA, DSA,
// DH and EC only): the private one, then the public one.
CK_RV CheckKeyPairTemplates(CK_MECHANISM_TYPE type, CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                            CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount);
