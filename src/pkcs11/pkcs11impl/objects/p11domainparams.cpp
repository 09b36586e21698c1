#include <new>

#include "p11checkrules.h"
#include "p11otherobjects.h"

namespace {

constexpr std::uint8_t FIXED = P11_ATTR_FIXED;

constexpr P11AttrRow domainRows[] = {
    P11Ulong(CKA_KEY_TYPE, P11StoreRule::Exact, 0, P11_ATTR_CTOR_VALUE),
    P11Bool(CKA_LOCAL, CK_FALSE),
};
constexpr P11AttrRow dsaRows[] = {
    P11Bytes(CKA_PRIME, FIXED),
    P11Bytes(CKA_SUBPRIME, FIXED),
    P11Bytes(CKA_BASE, FIXED),
    P11Ulong(CKA_PRIME_BITS, P11StoreRule::Exact, CK_UNAVAILABLE_INFORMATION, FIXED),
};
constexpr P11AttrRow dhRows[] = {
    P11Bytes(CKA_PRIME, FIXED),
    P11Bytes(CKA_BASE, FIXED),
    P11Ulong(CKA_PRIME_BITS, P11StoreRule::Exact, CK_UNAVAILABLE_INFORMATION, FIXED),
};
constexpr P11AttrRow x942Rows[] = {
    P11Bytes(CKA_PRIME, FIXED),
    P11Bytes(CKA_BASE, FIXED),
    P11Bytes(CKA_SUBPRIME, FIXED),
    P11Ulong(CKA_PRIME_BITS, P11StoreRule::Exact, CK_UNAVAILABLE_INFORMATION, FIXED),
    P11Ulong(CKA_SUBPRIME_BITS, P11StoreRule::Exact, CK_UNAVAILABLE_INFORMATION, FIXED),
};

const P11AttrTable domainLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, P11AttrTable{domainRows}};
const P11AttrTable dsaLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, P11AttrTable{domainRows},
                                  P11AttrTable{dsaRows}};
const P11AttrTable dhLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, P11AttrTable{domainRows}, P11AttrTable{dhRows}};
const P11AttrTable x942Layout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, P11AttrTable{domainRows},
                                   P11AttrTable{x942Rows}};
const P11ClassInfo domainInfo{domainLayout};
const P11ClassInfo dsaInfo{dsaLayout};
const P11ClassInfo dhInfo{dhLayout};
const P11ClassInfo x942Info{x942Layout};

constexpr CK_ATTRIBUTE_TYPE dsaParts[] = {CKA_PRIME, CKA_SUBPRIME, CKA_BASE};
constexpr CK_ATTRIBUTE_TYPE dhParts[] = {CKA_PRIME, CKA_BASE};
constexpr CK_ATTRIBUTE_TYPE primeBits[] = {CKA_PRIME_BITS};
constexpr CK_ATTRIBUTE_TYPE fixedParts[] = {CKA_PRIME, CKA_SUBPRIME, CKA_BASE, CKA_PRIME_BITS};

struct DomainType {
    const P11ClassInfo &info;
    P11AttrTable own;
    P11TypeRules rules;
};

const DomainType dsaType{dsaInfo, P11AttrTable{dsaRows}, {CKK_DSA, P11_VERSION_2_11, dsaParts, primeBits, primeBits, dsaParts}};
const DomainType dhType{dhInfo, P11AttrTable{dhRows}, {CKK_DH, 0, dhParts, primeBits, primeBits, dhParts}};
const DomainType x942Type{x942Info, P11AttrTable{x942Rows},
                          {CKK_X9_42_DH, P11_VERSION_2_11, dhParts, primeBits, primeBits, dhParts}};

const DomainType *findDomainType(CK_KEY_TYPE keyType) {
    switch (keyType) {
    case CKK_DSA:
    case CKK_KEA:
        return &dsaType;
    case CKK_DH:
        return &dhType;
    case CKK_X9_42_DH:
        return &x942Type;
    default:
        return nullptr;
    }
}

} // namespace

CPkcs11ObjectDsaDomainParameters::CPkcs11ObjectDsaDomainParameters() : CPkcs11ObjectDomainParameters(dsaInfo, CKK_DSA) {}
CPkcs11ObjectDhDomainParameters::CPkcs11ObjectDhDomainParameters() : CPkcs11ObjectDomainParameters(dhInfo, CKK_DH) {}
CPkcs11ObjectX942DhDomainParameters::CPkcs11ObjectX942DhDomainParameters()
    : CPkcs11ObjectDomainParameters(x942Info, CKK_X9_42_DH) {}

CK_RV CheckDomainParametersTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG subtype,
                                    CK_ULONG version) {
    CK_KEY_TYPE keyType = EffectiveSubtype(templ, count, CKA_KEY_TYPE, subtype, IsKeyTypeGroup);
    bool group = IsKeyTypeGroup(keyType) || IsTypeUnset(keyType);
    const DomainType *entry = group ? nullptr : findDomainType(keyType);
    CK_RV rv = RefuseInvalidAttributes(templ, count, entry ? entry->info : domainInfo, version);
    if (rv == CKR_OK)
        rv = CheckClassAttribute(templ, count, operation, CKO_DOMAIN_PARAMETERS);
    if (rv == CKR_OK)
        rv = CheckKeyTypeAttribute(templ, count, operation, subtype);
    if (rv == CKR_OK)
        rv = CheckCommonRules(templ, count, operation, true);
    if (rv == CKR_OK && operation == P11_OP_MODIFY)
        rv = RefuseAttributes(templ, count, fixedParts, CKR_ATTRIBUTE_READ_ONLY);
    if (rv != CKR_OK)
        return rv;
    if ((operation == P11_OP_CREATE || operation == P11_OP_GENERATE) && version < P11_VERSION_2_11)
        return CKR_TEMPLATE_INCONSISTENT;
    CK_BBOOL local;
    rv = GetTemplateBool(templ, count, CKA_LOCAL, &local);
    if (rv != CKR_OK && rv != CKR_ATTRIBUTE_NOT_FOUND)
        return rv;
    if (rv == CKR_OK && local && operation == P11_OP_CREATE)
        return CKR_ATTRIBUTE_VALUE_INVALID;
    if (group)
        return CKR_OK;
    if (!entry)
        return CKR_TEMPLATE_INCONSISTENT;
    return ApplyTypeRules(templ, count, operation, keyType, version, entry->rules, entry->own);
}

CK_RV CreateDomainParametersObject(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject,
                                   CK_ULONG version) {
    if (version <= P11_VERSION_2_10)
        return CKR_TEMPLATE_INCONSISTENT;
    CK_KEY_TYPE keyType;
    if (GetTemplateKeyType(templ, count, &keyType) == CKR_ATTRIBUTE_NOT_FOUND)
        return CKR_TEMPLATE_INCONSISTENT;
    if (keyType != CKK_DSA && keyType != CKK_DH && keyType != CKK_X9_42_DH)
        return CKR_TEMPLATE_INCONSISTENT;
    CK_RV rv = CheckDomainParametersTemplate(templ, count, P11_OP_CREATE, keyType, version);
    if (rv != CKR_OK)
        return rv;
    if (!newObject)
        return CKR_FUNCTION_FAILED;
    CPkcs11Object *object = nullptr;
    if (keyType == CKK_DSA)
        object = new (std::nothrow) CPkcs11ObjectDsaDomainParameters;
    else if (keyType == CKK_DH)
        object = new (std::nothrow) CPkcs11ObjectDhDomainParameters;
    else
        object = new (std::nothrow) CPkcs11ObjectX942DhDomainParameters;
    return FinishObject(object, templ, count, version, newObject);
}
