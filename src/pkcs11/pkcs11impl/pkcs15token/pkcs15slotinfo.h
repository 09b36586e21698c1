#pragma once

// What a card slot tells of its reader: description, maker, presence of a
// token for the application index, and versions from the connection and
// the reader's own version word.

#include "pkcs11.h"

// CKR_FUNCTION_FAILED when the reader manager knows no such reader (or it
// has no reader object), CKR_HOST_MEMORY when its refresh ran out of memory.
CK_RV GetPkcs15SlotInfo(const char *readerName, int applicationIndex, CK_SLOT_INFO *info);
