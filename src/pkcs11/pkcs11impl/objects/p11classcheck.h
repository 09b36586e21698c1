#pragma once

#include "pkcs11.h"

// Checks a template against the rules of an object class for an operation
// (P11_OP_CHECK, _MODIFY, _CREATE, _GENERATE). `objectClass` is a CKO_*
// value or a class group code of p11template.h; `subtype` the key,
// certificate or feature type, a key-type group, or P11_NO_SUBTYPE; a
// `version` of 0 means the default level. The answer is a standard CK_RV.
CK_RV CheckClassTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation,
                         CK_OBJECT_CLASS objectClass, CK_ULONG subtype, CK_ULONG version);
// The same for objects with the common storage attributes: knows the data,
// certificate, key and domain-parameter classes, and also keeps CKA_TOKEN,
// CKA_PRIVATE and CKA_MODIFIABLE out of a modification.
CK_RV CheckStorageClassTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation,
                                CK_OBJECT_CLASS objectClass, CK_ULONG subtype, CK_ULONG version);
