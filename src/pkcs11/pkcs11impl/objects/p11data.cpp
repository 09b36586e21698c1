#include <new>

#include "p11checkrules.h"
#include "p11otherobjects.h"

namespace {

constexpr P11AttrRow dataRows[] = {
    P11Bytes(CKA_APPLICATION),
    P11Bytes(CKA_OBJECT_ID, 0, P11_VERSION_2_10),
    P11Bytes(CKA_VALUE),
};
const P11AttrTable dataLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS, P11AttrTable{dataRows}};
const P11ClassInfo dataInfo{dataLayout};

} // namespace

CPkcs11ObjectData::CPkcs11ObjectData() : CPkcs11ObjectStorage(dataInfo, CKO_DATA) {}

CK_RV CheckDataTemplate(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation, CK_ULONG, CK_ULONG version) {
    CK_RV rv = RefuseInvalidAttributes(templ, count, dataInfo, version);
    if (rv == CKR_OK)
        rv = CheckClassAttribute(templ, count, operation, CKO_DATA);
    if (rv == CKR_OK)
        rv = CheckCommonRules(templ, count, operation, true);
    return rv;
}

CK_RV CreateDataObject(const CK_ATTRIBUTE *templ, CK_ULONG count, CPkcs11Object **newObject, CK_ULONG version) {
    CK_RV rv = CheckDataTemplate(templ, count, P11_OP_CREATE, P11_NO_SUBTYPE, version);
    if (rv != CKR_OK)
        return rv;
    if (!newObject)
        return CKR_FUNCTION_FAILED;
    return FinishObject(new (std::nothrow) CPkcs11ObjectData, templ, count, version, newObject);
}
