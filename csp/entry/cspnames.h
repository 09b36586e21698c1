#pragma once

// Names and texts the provider's traces use.

#include <string>

#include "cryptoapi/cryptoapitypes.h"

namespace csp {

// The set acquisition flags, e.g. "CRYPT_MACHINE_KEYSET|CRYPT_SILENT"; "0" for none.
std::string acquireFlagsText(orvalis::platform::DWORD flags);
// The PP_ name of a provider parameter (number 1 differs between the sides).
const char *provParamName(orvalis::platform::DWORD param, bool setSide);
const char *provTypeName(orvalis::platform::DWORD type);
// The CALG_ name of an algorithm identifier ("CALG_RSA_KEYX"), else "unknown".
const char *algIdName(orvalis::platform::ALG_ID alg);
const char *hashParamName(orvalis::platform::DWORD param);
// The documented name of an error code ("NTE_BAD_UID"), else "0x%08x".
std::string errorName(orvalis::platform::DWORD code);
// The system's message for a code (-1: the current last error); keeps the last error.
std::string lastErrorText(long code);

}  // namespace csp
