#pragma once

// The table the dialogs' companion library hands the front. The front looks
// up kP11DialogsEntryName and checks the version before any other use.

#include "pkcs11.h"
#include "src/pkcs11/pkcs11impl/dialogs/dialoghost.h"
#include "src/pkcs11/pkcs11impl/dialogs/pinrequest.h"

inline constexpr unsigned kP11DialogsAbiVersion = 1;
inline constexpr const char kP11DialogsEntryName[] = "QuenzelP11DialogsTable";

struct P11DialogsTable {
    unsigned version;
    // Whether widgets can be shown now (a QApplication exists or one can be
    // made on a display); on false `why` receives the reason.
    bool (*canShow)(std::string *why);
    // The options dialog: 1 OK, 2 Cancel or closed, -1 not created.
    long (*runOptions)(P11DialogHost *host, void *owner);
    // The PIN prompt on a zeroed buffer: kPinPromptEntered with the PIN, or
    // CKR_FUNCTION_CANCELED with the buffer left zero.
    CK_RV (*pinPrompt)(const P11PinRequest *request, CK_BYTE *buffer, CK_ULONG *length);
};

extern "C" const P11DialogsTable *QuenzelP11DialogsTable();
