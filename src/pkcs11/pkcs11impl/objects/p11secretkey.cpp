#include <new>

#include "p11checkrules.h"
#include "p11keys.h"

namespace {

constexpr std::uint8_t FIXED = P11_ATTR_FIXED;

constexpr P11AttrRow secretRows[] = {
    P11Bool(CKA_SENSITIVE, CK_FALSE),
    P11Bool(CKA_ENCRYPT, CK_TRUE),
    P11Bool(CKA_DECRYPT, CK_TRUE),
    P11Bool(CKA_SIGN, CK_TRUE),
    P11Bool(CKA_VERIFY, CK_TRUE),
    P11Bool(CKA_WRAP, CK_TRUE),
    P11Bool(CKA_UNWRAP, CK_TRUE),
    P11Bool(CKA_EXTRACTABLE, CK_TRUE),
    P11Bool(CKA_ALWAYS_SENSITIVE, CK_FALSE, FIXED),
    P11Bool(CKA_NEVER_EXTRACTABLE, CK_FALSE, FIXED),
    P11Bytes(CKA_VALUE, P11_ATTR_SECRET),
    P11Ulong(CKA_VALUE_LEN, P11StoreRule::None, 0, P11_ATTR_VARLEN_ONLY),
    P11Bytes(CKA_CHECK_VALUE, FIXED, P11_VERSION_2_20),
    P11Bool(CKA_WRAP_WITH_TRUSTED, CK_FALSE, FIXED, P11_VERSION_2_20),
    P11Bool(CKA_TRUSTED, CK_FALSE, FIXED, P11_VERSION_2_20),
    P11Bytes(CKA_WRAP_TEMPLATE, FIXED, P11_VERSION_2_20),
    P11Bytes(CKA_UNWRAP_TEMPLATE, FIXED, P11_VERSION_2_20),
};

const P11AttrTable secretLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, P11_KEY_ATTRS, P11AttrTable{secretRows}};
const P11ClassInfo secretInfo{secretLayout};

constexpr CK_ULONG NO_LIMIT = ~0UL;

// CKA_VALUE_LEN bounds in bytes; a step of 0 marks a fixed-length type.
struct LengthRule {
    CK_ULONG min, max, step;
};

LengthRule lengthRule(CK_KEY_TYPE keyType) {
    switch (keyType) {
    case CKK_GENERIC_SECRET:
        return {0, NO_LIMIT, 1};
    case CKK_RC2:
        return {1, 128, 1};
    case CKK_RC4:
        return {1, 256, 1};
    case CKK_CAST:
    case CKK_CAST3:
        return {1, 8, 1};
    case CKK_CAST128:
        return {1, 16, 1};
    case CKK_RC5:
        return {0, 255, 1};
    case CKK_AES:
        return {16, 32, 8};
    case CKK_DES2:
    case CKK_IDEA:
        return {16, 16, 0};
    case CKK_DES3:
        return {24, 24, 0};
    case CKK_SKIPJACK:
        return {12, 12, 0};
    case CKK_BATON:
    case CKK_JUNIPER:
        return {40, 40, 0};
    default:
        return {8, 8, 0};
    }
}

// Variable length for concrete types; key-type groups and an unset type keep
// CKA_VALUE_LEN.
bool holdsValueLen(CK_KEY_TYPE keyType) {
    return IsKeyTypeGroup(keyType) || IsTypeUnset(keyType) || lengthRule(keyType).step != 0;
}

CK_RV checkValueLen(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_KEY_TYPE keyType) {
    LengthRule rule = lengthRule(keyType);
    if (rule.step == 0) {
        static constexpr CK_ATTRIBUTE_TYPE valueLen[] = {CKA_VALUE_LEN};
        return RefuseAttributes(templ, count, valueLen, CKR_ATTRIBUTE_TYPE_INVALID);
    }
    CK_ULONG length;
    CK_RV rv = GetTemplateUlong(templ, count, CKA_VALUE_LEN, &length);
    if (rv == CKR_ATTRIBUTE_NOT_FOUND)
        return CKR_TEMPLATE_INCOMPLETE;
    if (rv != CKR_OK)
        return rv;
    if (length < rule.min || length > rule.max)
        return CKR_ATTRIBUTE_VALUE_INVALID;
    if (rule.max != NO_LIMIT && (rule.max - length) % rule.step != 0)
        return CKR_ATTRIBUTE_VALUE_INVALID;
    return CKR_OK;
}

} // namespace

CPkcs11ObjectSecretKey::CPkcs11ObjectSecretKey() : CPkcs11ObjectKey(secretInfo, CKO_SECRET_KEY, CKK_GENERIC_SECRET) {}

bool CPkcs11ObjectSecretKey::IsRecordActive(const CPkcs11Attribute &record) const {
    if (!CPkcs11ObjectKey::IsRecordActive(record))
        return false;
    return !(record.row->flags & P11_ATTR_VARLEN_ONLY) || holdsValueLen(FieldUlong(CKA_KEY_TYPE));
}

CK_RV CheckSecretKeyTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG subtype,
                             CK_ULONG version) {
    CK_KEY_TYPE keyType = EffectiveSubtype(templ, count, CKA_KEY_TYPE, subtype, IsKeyTypeGroup);
    bool concrete = !IsKeyTypeGroup(keyType) && !IsTypeUnset(keyType);
    CK_RV rv = RefuseInvalidAttributes(templ, count, secretInfo, version, holdsValueLen(keyType));
    if (rv == CKR_OK)
        rv = CheckClassAttribute(templ, count, operation, CKO_SECRET_KEY);
    if (rv == CKR_OK)
        rv = CheckKeyTypeAttribute(templ, count, operation, subtype);
    if (rv == CKR_OK)
        rv = CheckCommonRules(templ, count, operation, true);
    if (rv == CKR_OK)
        rv = CheckKeyCommonRules(templ, count, operation);
    if (rv != CKR_OK)
        return rv;
    if (operation == P11_OP_CREATE && !(keyType >= CKK_GENERIC_SECRET && keyType <= CKK_AES))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    rv = RefuseFixedAttributes(templ, count, operation, P11AttrTable{secretRows});
    if (rv != CKR_OK)
        return rv;
    if (operation == P11_OP_GENERATE) {
        static constexpr CK_ATTRIBUTE_TYPE value[] = {CKA_VALUE};
        rv = RefuseAttributes(templ, count, value, CKR_TEMPLATE_INCONSISTENT);
        if (rv != CKR_OK)
            return rv;
    }
    if (!concrete)
        return CKR_OK;
    if (operation == P11_OP_CREATE || operation == P11_OP_GENERATE)
        return checkValueLen(templ, count, keyType);
    if (operation == P11_OP_CHECK && lengthRule(keyType).step == 0) {
        static constexpr CK_ATTRIBUTE_TYPE valueLen[] = {CKA_VALUE_LEN};
        return RefuseAttributes(templ, count, valueLen, CKR_ATTRIBUTE_TYPE_INVALID);
    }
    return CKR_OK;
}

CK_RV CreateSecretKeyObject(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject, CK_ULONG version) {
    CK_RV rv = CheckSecretKeyTemplate(templ, count, P11_OP_CREATE, P11_NO_SUBTYPE, version);
    if (rv != CKR_OK)
        return rv;
    if (!newObject)
        return CKR_FUNCTION_FAILED;
    return FinishObject(new (std::nothrow) CPkcs11ObjectSecretKey, templ, count, version, newObject);
}
