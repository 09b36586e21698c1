// Login and logout on remote slots and the server sessions behind them.

#include "cloud/cloud_manager.h"

namespace quenzelcloud {

CK_RV CPkcs11ColudManager::login(CK_SESSION_HANDLE, CK_USER_TYPE, const CK_UTF8CHAR *, CK_ULONG)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::logout(CK_SESSION_HANDLE) { return CKR_SESSION_HANDLE_INVALID; }

// Stand-in until the server sessions are built: nothing to close.
bool CPkcs11ColudManager::closeSlotServerSession(CK_SLOT_ID) { return true; }

}  // namespace quenzelcloud
