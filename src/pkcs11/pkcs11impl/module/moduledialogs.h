#pragma once

// The module's side of its dialogs: the options dialog's view of the
// running module and the signature-PIN prompt.

#include "pkcs11.h"

// Gives the options dialog the module's options; `setHideUnsupportedSlots`
// applies that option to the running module at once.
void InstallDialogHost(void (*setHideUnsupportedSlots)(bool));

// The "PIN do podpisu" prompt with its three optional texts: 8 with the PIN
// in `pin` and its length in *length, CKR_FUNCTION_CANCELED (buffer zeroed)
// after Cancel or when it cannot be shown, CKR_ARGUMENTS_BAD for a missing
// or short buffer.
CK_RV ShowSignaturePinPrompt(const char *prompt, const char *explanation, const char *warning, CK_BYTE *pin,
                             CK_ULONG *length);
