#pragma once

// Polish descriptions of PKCS#11 return values for the provider's messages
// and trace.

#include "pkcs11.h"

namespace csp {

// A static text naming the return value's constant; "Nierozpoznany błąd
// PKCS#11" for values outside the table (vendor values included).
const char *ckrDescription(CK_RV rv);

}  // namespace csp
