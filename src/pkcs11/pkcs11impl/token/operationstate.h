#pragma once

#include "pkcs11.h"

// The one cryptographic operation a session has under way; owned by the
// session.
class CPkcs11OperationState {
public:
    explicit CPkcs11OperationState(CK_FLAGS operationKind) : kind(operationKind) {}
    virtual ~CPkcs11OperationState() = default;
    CPkcs11OperationState(const CPkcs11OperationState &) = delete;
    CPkcs11OperationState &operator=(const CPkcs11OperationState &) = delete;

    // Operation states are never saved nor restored.
    virtual CK_RV SaveState() { return CKR_STATE_UNSAVEABLE; }
    virtual CK_RV RestoreState() { return CKR_SAVED_STATE_INVALID; }

    CK_FLAGS kind;  // CKF_SIGN or CKF_DECRYPT
    CK_MECHANISM_TYPE mechanism = CK_UNAVAILABLE_INFORMATION;
    CK_OBJECT_HANDLE signingKey = 0;
    CK_OBJECT_HANDLE decryptionKey = 0;
    CK_STATE sessionState = 0;
    // 0 no context-specific login needed, 1 needed and not done, 2 failed, 3 done.
    CK_ULONG authState = 0;
};
