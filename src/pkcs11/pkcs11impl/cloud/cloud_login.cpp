// Login and logout on remote slots and the server sessions behind them.

#include "cloud/cloud_manager.h"

CK_RV CPkcs11ColudManager::login(CK_SESSION_HANDLE, CK_USER_TYPE, const CK_UTF8CHAR *, CK_ULONG)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::logout(CK_SESSION_HANDLE) { return CKR_SESSION_HANDLE_INVALID; }
