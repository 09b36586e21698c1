#include <new>

#include "p11checkrules.h"
#include "p11otherobjects.h"

namespace {

constexpr std::uint8_t FIXED = P11_ATTR_FIXED;

constexpr P11AttrSpec certificateSpecs[] = {
    P11Ulong(CKA_CERTIFICATE_TYPE, P11StoreRule::ExactInconsistent, 0, FIXED | P11_ATTR_CTOR_VALUE),
    P11Bool(CKA_TRUSTED, CK_FALSE, FIXED, P11_VERSION_2_11),
    P11Ulong(CKA_CERTIFICATE_CATEGORY, P11StoreRule::ExactInconsistent, 0, FIXED, P11_VERSION_2_20),
    P11Bytes(CKA_CHECK_VALUE, 0, P11_VERSION_2_20),
    P11Bytes(CKA_START_DATE, 0, P11_VERSION_2_20),
    P11Bytes(CKA_END_DATE, 0, P11_VERSION_2_20),
};

constexpr P11AttrSpec x509Specs[] = {
    P11Bytes(CKA_SUBJECT, FIXED),
    P11Bytes(CKA_ID),
    P11Bytes(CKA_ISSUER),
    P11Bytes(CKA_SERIAL_NUMBER),
    P11Bytes(CKA_VALUE, FIXED),
    P11Bytes(CKA_URL, FIXED, P11_VERSION_2_20),
    P11Bytes(CKA_HASH_OF_SUBJECT_PUBLIC_KEY, FIXED, P11_VERSION_2_20),
    P11Bytes(CKA_HASH_OF_ISSUER_PUBLIC_KEY, FIXED, P11_VERSION_2_20),
    P11Ulong(CKA_JAVA_MIDP_SECURITY_DOMAIN, P11StoreRule::None, 0, FIXED, P11_VERSION_2_20),
    P11Ulong(CKA_NAME_HASH_ALGORITHM, P11StoreRule::None, CKM_SHA_1, FIXED, P11_VERSION_2_30),
};

const P11AttrTable certificateLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, P11AttrTable{certificateSpecs}};
const P11AttrTable x509Layout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, P11AttrTable{certificateSpecs},
                                   P11AttrTable{x509Specs}};
const P11ClassInfo certificateInfo{certificateLayout, true, P11_VERSION_DEFAULT};
const P11ClassInfo x509Info{x509Layout, true, P11_VERSION_DEFAULT};

bool hasValue(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ATTRIBUTE_TYPE type) {
    const void *value = nullptr;
    CK_ULONG length = 0;
    return FindTemplateValue(templ, count, type, &value, &length) && value && length != 0 &&
           length != CK_UNAVAILABLE_INFORMATION;
}

// From 2.20 a certificate given by URL needs both key hashes instead of its
// value.
CK_RV checkX509Creation(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG version) {
    static constexpr CK_ATTRIBUTE_TYPE subject[] = {CKA_SUBJECT};
    static constexpr CK_ATTRIBUTE_TYPE subjectAndValue[] = {CKA_SUBJECT, CKA_VALUE};
    if (version < P11_VERSION_2_20)
        return RequireAttributes(templ, count, subjectAndValue, CKR_TEMPLATE_INCOMPLETE);
    CK_RV rv = RequireAttributes(templ, count, subject, CKR_TEMPLATE_INCOMPLETE);
    if (rv != CKR_OK)
        return rv;
    if (hasValue(templ, count, CKA_URL))
        return hasValue(templ, count, CKA_HASH_OF_SUBJECT_PUBLIC_KEY) &&
                       hasValue(templ, count, CKA_HASH_OF_ISSUER_PUBLIC_KEY)
                   ? CKR_OK
                   : CKR_TEMPLATE_INCOMPLETE;
    return hasValue(templ, count, CKA_VALUE) ? CKR_OK : CKR_TEMPLATE_INCOMPLETE;
}

// The rules every certificate type shares.
CK_RV checkCertificateCommon(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation) {
    CK_RV rv = CheckClassAttribute(templ, count, operation, CKO_CERTIFICATE);
    if (rv == CKR_OK)
        rv = CheckCommonRules(templ, count, operation, true);
    if (rv == CKR_OK)
        rv = RefuseFixedAttributes(templ, count, operation, P11AttrTable{certificateSpecs});
    return rv;
}

CK_RV checkX509(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG version) {
    CK_RV rv = RefuseInvalidAttributes(templ, count, x509Info, version);
    if (rv == CKR_OK)
        rv = CheckClassAttribute(templ, count, operation, CKO_CERTIFICATE);
    if (rv == CKR_OK)
        rv = CheckTypeAttribute(templ, count, operation, CKA_CERTIFICATE_TYPE, CKC_X_509);
    if (rv == CKR_OK)
        rv = checkCertificateCommon(templ, count, operation);
    if (rv == CKR_OK)
        rv = RefuseFixedAttributes(templ, count, operation, P11AttrTable{x509Specs});
    if (rv == CKR_OK && operation == P11_OP_CREATE)
        rv = checkX509Creation(templ, count, version);
    return rv;
}

bool isCertificateGroup(CK_ULONG type) { return type == CKO_ANY; }

} // namespace

CPkcs11ObjectX509Certificate::CPkcs11ObjectX509Certificate() : CPkcs11ObjectCertificate(x509Info, CKC_X_509) {}

CK_RV CheckCertificateTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG subtype,
                               CK_ULONG version) {
    CK_CERTIFICATE_TYPE type = subtype;
    if (operation == P11_OP_CREATE) {
        CK_CERTIFICATE_TYPE given;
        CK_RV rv = GetTemplateCertificateType(templ, count, &given);
        if (rv == CKR_ATTRIBUTE_NOT_FOUND)
            given = CKC_X_509;
        else if (rv != CKR_OK)
            return rv;
        if (IsTypeUnset(subtype))
            type = given;
        else if (!isCertificateGroup(subtype) && subtype != given)
            return CKR_TEMPLATE_INCONSISTENT;
    } else {
        type = EffectiveSubtype(templ, count, CKA_CERTIFICATE_TYPE, subtype, isCertificateGroup);
    }
    if (type == CKC_X_509)
        return checkX509(templ, count, operation, version);
    if (!isCertificateGroup(type) && !IsTypeUnset(type))
        return CKR_TEMPLATE_INCONSISTENT;
    CK_RV rv = RefuseInvalidAttributes(templ, count, certificateInfo, version);
    return rv == CKR_OK ? checkCertificateCommon(templ, count, operation) : rv;
}

CK_RV CreateCertificateObject(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject,
                              CK_ULONG version) {
    CK_CERTIFICATE_TYPE type;
    CK_RV rv = GetTemplateCertificateType(templ, count, &type);
    if (rv == CKR_ATTRIBUTE_NOT_FOUND)
        type = CKC_X_509;
    else if (rv != CKR_OK)
        return CKR_TEMPLATE_INCONSISTENT;
    if (type != CKC_X_509)
        return CKR_TEMPLATE_INCONSISTENT;
    rv = checkX509(templ, count, P11_OP_CREATE, version);
    if (rv != CKR_OK)
        return rv;
    if (!newObject)
        return CKR_FUNCTION_FAILED;
    return FinishObject(new (std::nothrow) CPkcs11ObjectX509Certificate, templ, count, version, newObject);
}
