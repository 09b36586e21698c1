#pragma once

#include "pkcs11.h"
#include "src/pkcs11/pkcs11impl/dialogs/pinrequest.h"

// What the PIN prompt of a key that needs its PIN before each use is shown.
// Zeroed before use; the texts are UTF-8 and belong to the caller.
struct PinPromptInfo {
    CK_SESSION_HANDLE session;
    CK_OBJECT_HANDLE key;
    CK_ULONG keyInfo;     // filled by the token's FillPinRequest, 0 otherwise
    CK_FLAGS operation;   // CKF_SIGN or CKF_DECRYPT
    const char *explanation;
    const char *prompt;
    const char *error;    // none at first, set after a wrong PIN
    CK_ULONG signing;     // 1 for signing, 0 for decryption
    void *context;        // the callback context
};

// The PIN buffer handed to the prompt and its length on the way in.
constexpr CK_ULONG kPinPromptBufferSize = 100;
// Answer of a prompt after which no PIN is needed any more.
constexpr CK_RV kPinPromptNotNeeded = 0;

// callback(prompt record, PIN buffer, in/out length): kPinPromptEntered (a
// PIN in the buffer, its length in *length), kPinPromptNotNeeded, or any
// other value to give up (CKR_FUNCTION_CANCELED when the user cancelled).
using PinPromptCallback = CK_RV (*)(PinPromptInfo *info, CK_UTF8CHAR *pin, CK_ULONG *length);
