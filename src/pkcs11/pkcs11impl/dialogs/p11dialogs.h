#pragma once

// The module's side of its dialogs. Qt-free: the widgets live in the
// companion library libquenzelp11-dialogs.so, loaded on the first dialog
// (beside the module, or from the path set here), so that the module loads
// and runs without a display and without Qt.

#include <string>

#include "pkcs11.h"
#include "src/pkcs11/pkcs11impl/dialogs/dialoghost.h"
#include "src/pkcs11/pkcs11impl/dialogs/pinrequest.h"

inline constexpr const char kP11DialogsLibraryName[] = "libquenzelp11-dialogs.so";

// The module's options and texts for the options dialog; null until the
// module has configured itself. The host must outlive its use.
void P11DialogsSetHost(P11DialogHost *host);
// Where the companion library is; empty means beside the module.
void P11DialogsSetLibraryPath(const std::string &path);
// Why the last dialog could not be shown (empty when it could).
std::string P11DialogsLastError();

// The options dialog with the given owner (a QWidget*, or null): 1 after OK,
// 2 after Cancel or closing, -1 when it cannot be created.
long P11RunConfiguration(void *owner);

// The module's default PIN callback: CKR_ARGUMENTS_BAD without buffer or
// length or with a length below 4; CKR_FUNCTION_CANCELED after Cancel or when
// the prompt cannot be shown, the buffer then all zero; kPinPromptEntered with
// the PIN's bytes in the buffer and their count in *length.
CK_RV P11PinPrompt(const P11PinRequest *request, CK_BYTE *buffer, CK_ULONG *length);

// The exported entry points of the options dialog.
extern "C" long RunConfiguration();
extern "C" long KALVEX_PKCS11_ConfigureLibrary(void *owner);
