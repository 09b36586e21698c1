/*
 * Defines the mechanism object, which holds just its class and CKA_MECHANISM_TYPE, together with
 * its template check and factory. CreateMechanismObject first runs CheckMechanismTemplate, then
 * demands the class and the mechanism type, and finally passes a new object to FinishObject.
 */
#include <new>

#include "p11checkrules.h"
#include "p11otherobjects.h"

namespace {

// The Exact rule refuses a value that is not of CK_ULONG size; the initial value marks a type not
// yet set.
constexpr P11AttrRow mechanismRows[] = {
    P11Ulong(CKA_MECHANISM_TYPE, P11StoreRule::Exact, CK_UNAVAILABLE_INFORMATION),
};
// There is no storage level, so the object has no CKA_TOKEN or CKA_LABEL record.
const P11AttrTable mechanismLayout[] = {P11_ROOT_ATTRS, P11AttrTable{mechanismRows}};
const P11ClassInfo mechanismInfo{mechanismLayout};

} // namespace

CPkcs11ObjectMechanism::CPkcs11ObjectMechanism() : CPkcs11Object(mechanismInfo, CKO_MECHANISM) {}

CK_RV CheckMechanismTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG,
                             CK_ULONG version) {
    CK_RV rv = RefuseInvalidAttributes(templ, count, mechanismInfo, version);
    if (rv == CKR_OK)
        rv = CheckClassAttribute(templ, count, operation, CKO_MECHANISM);
    if (rv == CKR_OK)
        rv = CheckCommonRules(templ, count, operation, false);
    // Creation and generation need version 2.20 or later; other operations pass at lower versions.
    if (rv == CKR_OK && (operation == P11_OP_CREATE || operation == P11_OP_GENERATE) && version < P11_VERSION_2_20)
        rv = CKR_TEMPLATE_INCONSISTENT;
    return rv;
}

CK_RV CreateMechanismObject(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject, CK_ULONG version) {
    CK_RV rv = CheckMechanismTemplate(templ, count, P11_OP_CREATE, P11_NO_SUBTYPE, version);
    if (rv != CKR_OK)
        return rv;
    if (!newObject)
        return CKR_FUNCTION_FAILED;
    CK_OBJECT_CLASS objectClass;
    // A template without a class is refused here too.
    if (GetTemplateClass(templ, count, &objectClass) != CKR_OK || objectClass != CKO_MECHANISM)
        return CKR_TEMPLATE_INCONSISTENT;
    if (!HasTemplateAttribute(templ, count, CKA_MECHANISM_TYPE))
        return CKR_TEMPLATE_INCOMPLETE;
    if (version < P11_VERSION_2_20)
        return CKR_TEMPLATE_INCONSISTENT;
    // A mechanism type equal to the attribute's own number builds nothing.
    CK_MECHANISM_TYPE type;
    if (GetTemplateUlong(templ, count, CKA_MECHANISM_TYPE, &type) == CKR_OK && type == CKA_MECHANISM_TYPE)
        return CKR_ATTRIBUTE_VALUE_INVALID;
    return FinishObject(new (std::nothrow) CPkcs11ObjectMechanism, templ, count, version, newObject, true);
}
