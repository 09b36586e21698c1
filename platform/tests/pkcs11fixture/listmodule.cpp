// A module whose C_GetFunctionList fails (LISTMODULE_RV) or answers CKR_OK
// without a list (LISTMODULE_NULL), or that has no C_GetFunctionList at all
// (LISTMODULE_NONE).

#include "pkcs11.h"

#if defined(LISTMODULE_NONE)
extern "C" __attribute__((visibility("default"))) int listmodule_present() { return 1; }
#else
extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    if (list != nullptr) *list = nullptr;
#if defined(LISTMODULE_RV)
    return LISTMODULE_RV;
#else
    return CKR_OK;
#endif
}
#endif
