#pragma once

#include <span>

#include "p11attribute.h"
#include "p11template.h"

// Steps the class checks share, and the checks and creators of each class.

using P11TypeList = std::span<const CK_ATTRIBUTE_TYPE>;

// Every attribute valid for the class at the level, else CKR_ATTRIBUTE_TYPE_INVALID.
CK_RV RefuseInvalidAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count, const P11ClassInfo &info,
                              CK_ULONG version, bool varLenHeld = true);
// A number attribute naming the class or subtype: present under creation
// (else CKR_TEMPLATE_INCOMPLETE) and, when `expected` is not P11_NO_SUBTYPE,
// accepted by it (else CKR_TEMPLATE_INCONSISTENT); a value of the wrong
// length answers CKR_ATTRIBUTE_VALUE_INVALID.
CK_RV CheckClassAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_OBJECT_CLASS expected);
CK_RV CheckKeyTypeAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_KEY_TYPE expected);
// Exact-value variant for certificate and feature types.
CK_RV CheckTypeAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ATTRIBUTE_TYPE type,
                         CK_ULONG expected);
// The rules of the "any class" group: under modification the root refuses
// CKA_CLASS and storage objects also CKA_TOKEN, CKA_PRIVATE, CKA_MODIFIABLE.
CK_RV CheckCommonRules(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, bool storage);
// `rv` for the first listed attribute present / missing.
CK_RV RefuseAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count, P11TypeList types, CK_RV rv);
CK_RV RequireAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count, P11TypeList types, CK_RV rv);
// Under modification CKR_ATTRIBUTE_READ_ONLY for the table's fixed attributes.
CK_RV RefuseFixedAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, P11AttrTable table);
// The subtype a check works with: a concrete argument, else the template's
// value of `type` when it has a readable one, else the argument.
CK_ULONG EffectiveSubtype(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, CK_ULONG subtype,
                          bool (*isGroup)(CK_ULONG));
bool IsKeyTypeGroup(CK_KEY_TYPE type);
bool IsTypeUnset(CK_ULONG type);

// Per-type rules of keys and domain parameters for creation and generation.
struct P11TypeRules {
    CK_ULONG subtype;                // the key type the class stands for
    CK_ULONG minLevel;               // creation and generation need this level (0: any)
    P11TypeList createNeeds;         // else CKR_TEMPLATE_INCOMPLETE
    P11TypeList createRefuses;       // else CKR_TEMPLATE_INCONSISTENT
    P11TypeList generateNeeds;       // else CKR_TEMPLATE_INCOMPLETE
    P11TypeList generateRefuses;     // else generateRefusesRv
    CK_RV generateRefusesRv = CKR_TEMPLATE_INCONSISTENT;
};
// Level, subtype and the lists of `rules` for the operation; under
// modification the fixed attributes of `own`.
CK_RV ApplyTypeRules(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG subtype,
                     CK_ULONG version, const P11TypeRules &rules, P11AttrTable own);

class CPkcs11Object;

CK_RV CheckDataTemplate(const CK_ATTRIBUTE *, CK_ULONG, CK_ULONG operation, CK_ULONG subtype, CK_ULONG version);
CK_RV CheckCertificateTemplate(const CK_ATTRIBUTE *, CK_ULONG, CK_ULONG operation, CK_ULONG subtype,
                               CK_ULONG version);
CK_RV CheckPublicKeyTemplate(const CK_ATTRIBUTE *, CK_ULONG, CK_ULONG operation, CK_ULONG subtype,
                             CK_ULONG version);
CK_RV CheckPrivateKeyTemplate(const CK_ATTRIBUTE *, CK_ULONG, CK_ULONG operation, CK_ULONG subtype,
                              CK_ULONG version);
CK_RV CheckSecretKeyTemplate(const CK_ATTRIBUTE *, CK_ULONG, CK_ULONG operation, CK_ULONG subtype,
                             CK_ULONG version);
CK_RV CheckHwFeatureTemplate(const CK_ATTRIBUTE *, CK_ULONG, CK_ULONG operation, CK_ULONG subtype,
                             CK_ULONG version);
CK_RV CheckDomainParametersTemplate(const CK_ATTRIBUTE *, CK_ULONG, CK_ULONG operation, CK_ULONG subtype,
                                    CK_ULONG version);
CK_RV CheckMechanismTemplate(const CK_ATTRIBUTE *, CK_ULONG, CK_ULONG operation, CK_ULONG subtype,
                             CK_ULONG version);

CK_RV CreateDataObject(const CK_ATTRIBUTE *, CK_ULONG, CPkcs11Object **, CK_ULONG version);
CK_RV CreateCertificateObject(const CK_ATTRIBUTE *, CK_ULONG, CPkcs11Object **, CK_ULONG version);
CK_RV CreatePublicKeyObject(const CK_ATTRIBUTE *, CK_ULONG, CPkcs11Object **, CK_ULONG version);
CK_RV CreatePrivateKeyObject(const CK_ATTRIBUTE *, CK_ULONG, CPkcs11Object **, CK_ULONG version);
CK_RV CreateSecretKeyObject(const CK_ATTRIBUTE *, CK_ULONG, CPkcs11Object **, CK_ULONG version);
CK_RV CreateHwFeatureObject(const CK_ATTRIBUTE *, CK_ULONG, CPkcs11Object **, CK_ULONG version);
CK_RV CreateDomainParametersObject(const CK_ATTRIBUTE *, CK_ULONG, CPkcs11Object **, CK_ULONG version);
CK_RV CreateMechanismObject(const CK_ATTRIBUTE *, CK_ULONG, CPkcs11Object **, CK_ULONG version);

// Applies the template to a new object; on an error the object is destroyed.
CK_RV FinishObject(CPkcs11Object *object, const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG version,
                   CPkcs11Object **newObject, bool ignoreErrors = false);
