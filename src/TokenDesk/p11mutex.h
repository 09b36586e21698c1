#pragma once

// Mutex callbacks for CK_C_INITIALIZE_ARGS over pthreads, for modules that
// insist on application-supplied locking.

#include "pkcs11.h"

namespace tokendesk {

// CKR_HOST_MEMORY when no mutex can be made.
CK_RV MutexCreate(CK_VOID_PTR_PTR mutex);
// CKR_GENERAL_ERROR when the mutex cannot be destroyed (or is null).
CK_RV MutexDestroy(CK_VOID_PTR mutex);
// CKR_GENERAL_ERROR when waiting fails.
CK_RV MutexLock(CK_VOID_PTR mutex);
// Always CKR_OK.
CK_RV MutexUnlock(CK_VOID_PTR mutex);

}  // namespace tokendesk
