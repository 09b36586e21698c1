// A PKCS#11 module for the loader's tests that offers its functions only as
// single exports (no working function list); every call succeeds and does
// nothing. Its version scripts hide C_GetFunctionList and, in one build,
// one of the required functions.

#include "pkcs11.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

#define P11EXPORTS_STUB(name, args) \
    extern "C" __attribute__((visibility("default"))) CK_RV C_##name args { return CKR_OK; }
CK_PKCS11_FUNCTIONS(P11EXPORTS_STUB)
