#include "p11checkrules.h"
#include "p11classcheck.h"
#include "p11object.h"

CK_RV CPkcs11Object::Create(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject, CK_ULONG version) {
    if (!newObject)
        return CKR_FUNCTION_FAILED;
    *newObject = nullptr;
    if (!templ && count)
        return CKR_ARGUMENTS_BAD;
    if (version == 0)
        version = DefaultObjectVersion();
    CK_OBJECT_CLASS objectClass;
    CK_RV rv = GetTemplateClass(templ, count, &objectClass);
    if (rv == CKR_ATTRIBUTE_NOT_FOUND)
        return CKR_TEMPLATE_INCOMPLETE;
    if (rv != CKR_OK)
        return rv;
    rv = CheckClassTemplate(templ, count, P11_OP_CREATE, objectClass, P11_NO_SUBTYPE, version);
    if (rv != CKR_OK)
        return rv;
    switch (objectClass) {
    case CKO_DATA:
        return CreateDataObject(templ, count, newObject, version);
    case CKO_CERTIFICATE:
        return CreateCertificateObject(templ, count, newObject, version);
    case CKO_PUBLIC_KEY:
        return CreatePublicKeyObject(templ, count, newObject, version);
    case CKO_PRIVATE_KEY:
        return CreatePrivateKeyObject(templ, count, newObject, version);
    case CKO_SECRET_KEY:
        return CreateSecretKeyObject(templ, count, newObject, version);
    case CKO_HW_FEATURE:
        return CreateHwFeatureObject(templ, count, newObject, version);
    case CKO_DOMAIN_PARAMETERS:
        return CreateDomainParametersObject(templ, count, newObject, version);
    case CKO_MECHANISM:
        return CreateMechanismObject(templ, count, newObject, version);
    default:
        return CKR_TEMPLATE_INCONSISTENT;
    }
}
