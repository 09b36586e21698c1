#include "p11classcheck.h"

#include "p11checkrules.h"
#include "p11object.h"

namespace {

CK_RV dispatch(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_OBJECT_CLASS objectClass,
               CK_ULONG subtype, CK_ULONG version, bool storage) {
    if (!templ && count)
        return CKR_ARGUMENTS_BAD;
    if (version == 0)
        version = DefaultObjectVersion();
    if (operation == P11_OP_CREATE) {
        CK_OBJECT_CLASS given;
        CK_RV rv = GetTemplateClass(templ, count, &given);
        if (rv == CKR_ATTRIBUTE_NOT_FOUND)
            return CKR_TEMPLATE_INCOMPLETE;
        if (rv != CKR_OK)
            return rv;
        if (objectClass == CKO_NONE_YET) {
            objectClass = given;
            subtype = P11_NO_SUBTYPE;
        } else if (!ClassMatches(objectClass, given)) {
            return CKR_TEMPLATE_INCONSISTENT;
        } else if (objectClass == CKO_ANY_KEY || objectClass == CKO_ANY_KEY_PAIR) {
            // A key group accepts the template's class, whose own rules then apply.
            objectClass = given;
        }
    }
    switch (objectClass) {
    case CKO_DATA:
        return CheckDataTemplate(templ, count, operation, subtype, version);
    case CKO_CERTIFICATE:
        return CheckCertificateTemplate(templ, count, operation, subtype, version);
    case CKO_PUBLIC_KEY:
        return CheckPublicKeyTemplate(templ, count, operation, subtype, version);
    case CKO_PRIVATE_KEY:
        return CheckPrivateKeyTemplate(templ, count, operation, subtype, version);
    case CKO_SECRET_KEY:
        return CheckSecretKeyTemplate(templ, count, operation, subtype, version);
    case CKO_DOMAIN_PARAMETERS:
        return CheckDomainParametersTemplate(templ, count, operation, subtype, version);
    case CKO_HW_FEATURE:
        return storage ? CKR_ATTRIBUTE_TYPE_INVALID : CheckHwFeatureTemplate(templ, count, operation, subtype, version);
    case CKO_MECHANISM:
        return storage ? CKR_ATTRIBUTE_TYPE_INVALID : CheckMechanismTemplate(templ, count, operation, subtype, version);
    case CKO_NONE_YET:
        for (CK_ULONG i = 0; i < count; ++i)
            if (!IsCommonAttribute(templ[i].type, version))
                return CKR_ATTRIBUTE_TYPE_INVALID;
        return CheckCommonRules(templ, count, operation, storage);
    case CKO_ANY:
        return CheckCommonRules(templ, count, operation, storage);
    default:
        return CKR_ATTRIBUTE_TYPE_INVALID;
    }
}

} // namespace

CK_RV CheckClassTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_OBJECT_CLASS objectClass,
                         CK_ULONG subtype, CK_ULONG version) {
    return dispatch(templ, count, operation, objectClass, subtype, version, false);
}

CK_RV CheckStorageClassTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation,
                                CK_OBJECT_CLASS objectClass, CK_ULONG subtype, CK_ULONG version) {
    return dispatch(templ, count, operation, objectClass, subtype, version, true);
}

CK_RV RefuseInvalidAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count, const P11ClassInfo &info,
                              CK_ULONG version, bool varLenHeld) {
    for (CK_ULONG i = 0; i < count; ++i)
        if (!IsValidClassAttribute(info, templ[i].type, version, varLenHeld))
            return CKR_ATTRIBUTE_TYPE_INVALID;
    return CKR_OK;
}

namespace {

CK_RV checkNumberAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ATTRIBUTE_TYPE type,
                           CK_ULONG expected, bool (*accepts)(CK_ULONG, CK_ULONG)) {
    CK_ULONG given;
    CK_RV rv = GetTemplateUlong(templ, count, type, &given);
    if (rv == CKR_ATTRIBUTE_NOT_FOUND)
        return operation == P11_OP_CREATE ? CKR_TEMPLATE_INCOMPLETE : CKR_OK;
    if (rv != CKR_OK)
        return rv;
    if (expected != P11_NO_SUBTYPE && !accepts(expected, given))
        return CKR_TEMPLATE_INCONSISTENT;
    return CKR_OK;
}

bool exactlyEqual(CK_ULONG a, CK_ULONG b) { return a == b; }

} // namespace

CK_RV CheckClassAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_OBJECT_CLASS expected) {
    return checkNumberAttribute(templ, count, operation, CKA_CLASS, expected, ClassMatches);
}

CK_RV CheckKeyTypeAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_KEY_TYPE expected) {
    return checkNumberAttribute(templ, count, operation, CKA_KEY_TYPE, expected, KeyTypeMatches);
}

CK_RV CheckTypeAttribute(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ATTRIBUTE_TYPE type,
                         CK_ULONG expected) {
    return checkNumberAttribute(templ, count, operation, type, expected, exactlyEqual);
}

CK_RV CheckCommonRules(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, bool storage) {
    if (operation != P11_OP_MODIFY)
        return CKR_OK;
    static constexpr CK_ATTRIBUTE_TYPE rootFixed[] = {CKA_CLASS};
    static constexpr CK_ATTRIBUTE_TYPE storageFixed[] = {CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_MODIFIABLE};
    return RefuseAttributes(templ, count, storage ? P11TypeList{storageFixed} : P11TypeList{rootFixed},
                            CKR_ATTRIBUTE_READ_ONLY);
}

CK_RV RefuseAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count, P11TypeList types, CK_RV rv) {
    for (CK_ATTRIBUTE_TYPE type : types)
        if (HasTemplateAttribute(templ, count, type))
            return rv;
    return CKR_OK;
}

CK_RV RequireAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count, P11TypeList types, CK_RV rv) {
    for (CK_ATTRIBUTE_TYPE type : types)
        if (!HasTemplateAttribute(templ, count, type))
            return rv;
    return CKR_OK;
}

CK_RV RefuseFixedAttributes(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, P11AttrTable table) {
    if (operation != P11_OP_MODIFY)
        return CKR_OK;
    for (const P11AttrSpec &spec : table)
        if ((spec.flags & P11_ATTR_FIXED) && HasTemplateAttribute(templ, count, spec.type))
            return CKR_ATTRIBUTE_READ_ONLY;
    return CKR_OK;
}

bool IsKeyTypeGroup(CK_KEY_TYPE type) { return type >= CKK_GENERIC_OR_GOST28147 && type <= CKK_ANY; }

bool IsTypeUnset(CK_ULONG type) { return type == P11_NO_SUBTYPE; }

CK_ULONG EffectiveSubtype(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type, CK_ULONG subtype,
                          bool (*isGroup)(CK_ULONG)) {
    if (subtype != P11_NO_SUBTYPE && !isGroup(subtype))
        return subtype;
    CK_ULONG given;
    if (GetTemplateUlong(templ, count, type, &given) == CKR_OK && !isGroup(given) && given != P11_NO_SUBTYPE)
        return given;
    return subtype;
}

CK_RV ApplyTypeRules(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG subtype,
                     CK_ULONG version, const P11TypeRules &rules, P11AttrTable own) {
    if (subtype != rules.subtype)
        return CKR_TEMPLATE_INCONSISTENT;
    CK_RV rv = RefuseFixedAttributes(templ, count, operation, own);
    if (rv != CKR_OK)
        return rv;
    if (operation != P11_OP_CREATE && operation != P11_OP_GENERATE)
        return CKR_OK;
    if (rules.minLevel && version < rules.minLevel)
        return CKR_TEMPLATE_INCONSISTENT;
    bool create = operation == P11_OP_CREATE;
    P11TypeList needs = create ? rules.createNeeds : rules.generateNeeds;
    rv = RequireAttributes(templ, count, needs, CKR_TEMPLATE_INCOMPLETE);
    if (rv != CKR_OK)
        return rv;
    for (CK_ATTRIBUTE_TYPE type : needs) {
        const P11AttrSpec *spec = nullptr;
        for (const P11AttrSpec &s : own)
            if (s.type == type)
                spec = &s;
        CK_ULONG value;
        if (spec && spec->kind == P11AttrKind::Ulong && GetTemplateUlong(templ, count, type, &value) != CKR_OK)
            return CKR_ATTRIBUTE_VALUE_INVALID;
    }
    return RefuseAttributes(templ, count, create ? rules.createRefuses : rules.generateRefuses,
                            create ? CKR_TEMPLATE_INCONSISTENT : rules.generateRefusesRv);
}

CK_RV FinishObject(CPkcs11Object *object, const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG version,
                   CPkcs11Object **newObject, bool ignoreErrors) {
    if (!object)
        return CKR_HOST_MEMORY;
    object->SetVersion(version);
    CK_RV rv = object->SetAttributes(templ, count);
    if (rv != CKR_OK && !ignoreErrors) {
        delete object;
        return rv;
    }
    *newObject = object;
    return CKR_OK;
}
