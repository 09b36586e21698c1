#pragma once

// Translation between PKCS#11 attribute templates and the PKCS#15
// attribute lists of the card application: object class codes, the
// attribute table, value conversion both ways and the lists built for
// creation, search, reading, modification and key-pair generation.

#include <cstdint>

#include "libpkcs15/objectattr.h"
#include "pkcs11.h"

// Object class codes used as patterns: a zero byte means any value.
constexpr std::uint32_t P15_CLASS_ANY = 0;
constexpr std::uint32_t P15_CLASS_DATA = 0x00000600;
constexpr std::uint32_t P15_CLASS_CERTIFICATE = 0x00000200;
constexpr std::uint32_t P15_CLASS_X509 = 0x01000200;
constexpr std::uint32_t P15_CLASS_PRIVATE_KEY = 0x00010100;
constexpr std::uint32_t P15_CLASS_PUBLIC_KEY = 0x00020100;
constexpr std::uint32_t P15_CLASS_SECRET_KEY = 0x00030100;

// Key algorithms in the top byte of a key class code.
constexpr std::uint32_t P15_ALG_RSA = 1;
constexpr std::uint32_t P15_ALG_DSA = 2;
constexpr std::uint32_t P15_ALG_DH = 3;
constexpr std::uint32_t P15_ALG_EC = 4;
constexpr std::uint32_t P15_ALG_KEA = 5;

// The answer of BuildSearchList when no object can match.
constexpr CK_RV P15_SEARCH_MATCHES_NOTHING = static_cast<CK_RV>(-15);

// The key class code of an algorithm and a category (P15_CLASS_*_KEY).
constexpr std::uint32_t P15KeyClass(std::uint32_t algorithm, std::uint32_t category)
{
    return (algorithm << 24) | category;
}

// Conversions of a class code; CK_UNAVAILABLE_INFORMATION when none.
CK_OBJECT_CLASS ObjectClassOfCode(std::uint32_t classCode);
CK_KEY_TYPE KeyTypeOfCode(std::uint32_t classCode);
// The generation mechanism of a key that was generated on the card
// (`accessFlags` has local, 16).
CK_MECHANISM_TYPE KeyGenMechanismOfCode(std::uint32_t classCode, std::uint32_t accessFlags);
// The class code of a CKA_CLASS for creation; 0 when none.
std::uint32_t ClassCodeOfObjectClass(CK_OBJECT_CLASS objectClass);

// Whether the token knows the attribute type at all.
bool IsKnownAttributeType(CK_ATTRIBUTE_TYPE type);
// The bit of a boolean attribute in its PKCS#15 flags attribute; 0 when none.
std::uint32_t FlagBitOfAttribute(CK_ATTRIBUTE_TYPE type);

// The PKCS#15 attribute type of `type` for objects of `classCode`; 0 when
// the attribute has no PKCS#15 counterpart, -1 when it is not valid there.
std::int32_t MapAttributeType(std::uint32_t classCode, CK_ATTRIBUTE_TYPE type);

// Checks the value of `a` and, with `apply`, stores it into `attribute`
// (whose type is set).
CK_RV SetAttributeFromTemplate(std::uint32_t classCode, bool apply, const CK_ATTRIBUTE &a,
                               SCPkcs15ObjectAttribute &attribute);
// Merges `a` into the attribute of PKCS#15 type `type` in `list`.
CK_RV AddTemplateAttribute(const CK_ATTRIBUTE &a, std::uint32_t classCode, std::int32_t type,
                           SCPkcs15ObjectAttributeList &list, bool apply);
// The list of a whole template; the first error that does not end the
// walk (out of memory and inconsistent templates end it).
CK_RV BuildAttributeList(std::uint32_t classCode, bool apply, const CK_ATTRIBUTE *templ, CK_ULONG count,
                         SCPkcs15ObjectAttributeList &list);
// The list of a search template, its class pattern first among the types;
// P15_SEARCH_MATCHES_NOTHING when no object can match.
CK_RV BuildSearchList(const CK_ATTRIBUTE *templ, CK_ULONG count, SCPkcs15ObjectAttributeList &list);

// One value filled by the application written back into `a`.
CK_RV GetAttributeFromList(std::uint32_t classCode, const SCPkcs15ObjectAttribute &attribute, CK_ATTRIBUTE &a);
// Every attribute of the template from `list`.
CK_RV CopyAttributesOut(std::uint32_t classCode, const SCPkcs15ObjectAttributeList &list, CK_ATTRIBUTE *templ,
                        CK_ULONG count);
// Unknown attribute types get the length CK_UNAVAILABLE_INFORMATION.
CK_RV MarkUnknownAttributes(CK_ATTRIBUTE *templ, CK_ULONG count);

// The lists of an on-card key-pair generation; a CK_RV or SC_E_NO_MEMORY.
CK_RV SplitKeyPairTemplates(CK_MECHANISM_TYPE mechanism, const CK_ATTRIBUTE *privateTemplate,
                            CK_ULONG privateCount, const CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount,
                            SCPkcs15ObjectAttributeList &privateList, SCPkcs15ObjectAttributeList &publicList);
