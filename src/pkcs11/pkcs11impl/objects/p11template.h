#pragma once

#include <cstddef>

#include "pkcs11.h"

// Stateless routines over CK_ATTRIBUTE templates. Where a template holds an
// attribute type more than once, the first entry counts.

// Object-class group codes accepted wherever a class is expected.
constexpr CK_OBJECT_CLASS CKO_NONE_YET = CK_UNAVAILABLE_INFORMATION; // no class yet
constexpr CK_OBJECT_CLASS CKO_ANY = 0xFFFFFFFEUL;                    // any class
constexpr CK_OBJECT_CLASS CKO_ANY_KEY = 0xFFFFFFFDUL;                // key-like classes
constexpr CK_OBJECT_CLASS CKO_ANY_KEY_PAIR = 0xFFFFFFFCUL;           // public or private key
// A key, certificate or feature type not known yet.
constexpr CK_ULONG P11_NO_SUBTYPE = CK_UNAVAILABLE_INFORMATION;

// PKCS#11 version levels (major * 256 + minor) of the object rules.
constexpr CK_ULONG P11_VERSION_2_10 = 0x020A;
constexpr CK_ULONG P11_VERSION_2_11 = 0x020B;
constexpr CK_ULONG P11_VERSION_DEFAULT = 0x020C;
constexpr CK_ULONG P11_VERSION_2_20 = 0x0214;
constexpr CK_ULONG P11_VERSION_2_30 = 0x021E;
constexpr CK_ULONG P11_VERSION_NEWEST = 0xFFFFFFFFUL; // passes every threshold

// Operations of the template checks.
constexpr CK_ULONG P11_OP_CHECK = 0;
constexpr CK_ULONG P11_OP_MODIFY = 1;
constexpr CK_ULONG P11_OP_CREATE = 2;
constexpr CK_ULONG P11_OP_GENERATE = 3;

// The version level objects follow.
CK_ULONG DefaultObjectVersion();

// The first attribute of `type`; its position in `index` when given.
bool FindTemplateAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type,
                           CK_ULONG *index = nullptr);
// The value pointer and length of the first attribute of `type`.
bool FindTemplateValue(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type,
                       const void **value, CK_ULONG *length);
bool HasTemplateAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type);

// Typed getters: CKR_OK with the value, CKR_ATTRIBUTE_VALUE_INVALID for a
// null value or a length other than the type's (1 for a boolean,
// sizeof(CK_ULONG) for a number), CKR_ATTRIBUTE_NOT_FOUND when absent. The
// output is set before the search: CK_FALSE, 0, or CK_UNAVAILABLE_INFORMATION
// for the class, key type and certificate type.
CK_RV GetTemplateBool(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, CK_BBOOL *out);
CK_RV GetTemplateUlong(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, CK_ULONG *out);
CK_RV GetTemplateClass(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_OBJECT_CLASS *out);
CK_RV GetTemplateKeyType(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_KEY_TYPE *out);
CK_RV GetTemplateCertificateType(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_CERTIFICATE_TYPE *out);

// True when the first CKA_PRIVATE has CK_TRUE as its first byte.
bool IsPrivateTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count);

// Every search attribute that the object template has must be equal in
// length and bytes; search attributes the object lacks are ignored.
bool MatchTemplate(const CK_ATTRIBUTE *search, CK_ULONG searchCount, const CK_ATTRIBUTE *object,
                   CK_ULONG objectCount);
// Answers the caller's template from an object template: equal or larger
// buffers get the bytes and the object's length, a null buffer the length;
// false (nothing written for that entry) at a buffer that is too small.
// Attributes the object lacks stay as they are.
bool CopyTemplateValues(CK_ATTRIBUTE *caller, CK_ULONG callerCount, const CK_ATTRIBUTE *object,
                        CK_ULONG objectCount);

// Gives every entry without a value and with a length of 1 to 0xFFFFFFFE a
// zeroed buffer; false when an allocation fails (buffers made so far stay).
bool AllocateTemplateBuffers(CK_ATTRIBUTE *templ, CK_ULONG count);
// Wipes and frees the buffers AllocateTemplateBuffers gave `templ`: those of
// the entries that had no value in `before`, the template as it was before
// the allocation. Their values become null.
void ReleaseTemplateBuffers(CK_ATTRIBUTE *templ, const CK_ATTRIBUTE *before, CK_ULONG count);

// Sum of the lengths.
CK_ULONG TemplateSize(const CK_ATTRIBUTE *templ, CK_ULONG count);

// Mends a fixed-length text field filled from a longer UTF-8 text that was
// cut: keeps the longest valid prefix that drops at most five bytes and pads
// the rest. False when the field is valid already or no prefix fits.
bool RepairTextField(unsigned char *field, std::size_t length, unsigned char pad);

// CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_LABEL, CKA_MODIFIABLE, and
// CKA_COPYABLE above level 0x21D.
bool IsCommonAttribute(CK_ATTRIBUTE_TYPE type, CK_ULONG version);

// Either side a concrete value or a group code (CKK_ANY..., CKO_ANY...).
bool KeyTypeMatches(CK_KEY_TYPE wanted, CK_KEY_TYPE found);
bool ClassMatches(CK_OBJECT_CLASS wanted, CK_OBJECT_CLASS found);
