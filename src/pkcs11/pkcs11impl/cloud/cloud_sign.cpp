// Mechanisms and signing of remote tokens.

#include "cloud/cloud_manager.h"

namespace quenzelcloud {

CK_RV CPkcs11ColudManager::getMechanismList(CK_SLOT_ID, CK_MECHANISM_TYPE *, CK_ULONG *) { return CKR_SLOT_ID_INVALID; }

CK_RV CPkcs11ColudManager::getMechanismInfo(CK_MECHANISM_TYPE, CK_MECHANISM_INFO *) { return CKR_MECHANISM_INVALID; }

CK_RV CPkcs11ColudManager::signInit(CK_SESSION_HANDLE, CK_MECHANISM *, CK_OBJECT_HANDLE)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::sign(CK_SESSION_HANDLE, const CK_BYTE *, CK_ULONG, CK_BYTE *, CK_ULONG *)
{
    return CKR_SESSION_HANDLE_INVALID;
}

}  // namespace quenzelcloud
