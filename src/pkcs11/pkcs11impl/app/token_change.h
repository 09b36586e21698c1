#pragma once

#include "src/pkcs11/pkcs11impl/token/token.h"

// True once after the token's card was replaced or removed; the change is
// acknowledged on the way.
inline bool TakeTokenChange(CPkcs11Token *token) {
    if (!token->HasChanged()) return false;
    token->AcknowledgeChange();
    return true;
}
