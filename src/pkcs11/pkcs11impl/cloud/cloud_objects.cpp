// The objects of remote tokens: search, size, attributes, creation.

#include "cloud/cloud_manager.h"

#include "libutils/src/tlists.h"

CK_RV CPkcs11ColudManager::CreateObject(CK_SESSION_HANDLE, CK_ATTRIBUTE *, CK_ULONG, CK_OBJECT_HANDLE *)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::isValidObjectHandle(CK_SESSION_HANDLE, CK_OBJECT_HANDLE) { return CKR_OBJECT_HANDLE_INVALID; }

CK_RV CPkcs11ColudManager::getObjectSize(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ULONG *)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::getAttributeValue_unlocked(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::SetAttributeValue(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjectsInit(CK_SESSION_HANDLE, CK_ATTRIBUTE *, CK_ULONG, IntegerNumberList &)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjects(CK_SESSION_HANDLE, CK_OBJECT_HANDLE *, CK_ULONG, CK_ULONG *)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjectsFinal(CK_SESSION_HANDLE) { return CKR_SESSION_HANDLE_INVALID; }
