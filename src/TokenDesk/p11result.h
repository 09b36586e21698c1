#pragma once

// The card manager's device result codes, their names and the Polish
// descriptions of PKCS#11 return values.

#include <cstdint>

#include "pkcs11.h"

namespace tokendesk {

inline constexpr std::int32_t E_P11D_OK = 0;
inline constexpr std::int32_t E_P11D_PKCS = 1;
inline constexpr std::int32_t E_P11D_NO_MEMORY = -1;
inline constexpr std::int32_t E_P11D_LOAD_FAILED = -2;
inline constexpr std::int32_t E_P11D_NO_INTERFACE = -3;
inline constexpr std::int32_t E_P11D_BAD_INDEX = -4;
inline constexpr std::int32_t E_P11D_SESSION_OPEN = -5;
inline constexpr std::int32_t E_P11D_NO_SESSION = -6;
inline constexpr std::int32_t E_P11D_NOT_FOUND = -7;
inline constexpr std::int32_t E_P11D_TOO_MANY = -8;
inline constexpr std::int32_t E_P11D_NO_ATTRIBUTE = -9;
inline constexpr std::int32_t E_P11D_BAD_PARAMS = -10;
inline constexpr std::int32_t E_P11D_NO_TOKEN = -11;
inline constexpr std::int32_t E_P11D_ALREADY_INITIALIZED = -12;
inline constexpr std::int32_t E_P11D_NOT_SUPPORTED = -13;

// Static UTF-8 name of a result code; "Nierozpoznany błąd" for any other.
const char *ErrorName(std::int32_t code);

// Static UTF-16 description of a return value. A value the table lacks is
// formatted into one shared buffer, valid until the next such call (GUI
// thread only).
const char16_t *CkrText(CK_RV rv);

}  // namespace tokendesk
