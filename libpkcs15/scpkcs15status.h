#pragma once

// Result codes of the PKCS#15 library beside those of the card library,
// and the symbolic names and Polish messages of both.

#include <cstddef>

#include "libsmartcard/sc_status.h"

constexpr ScStatus SC_E_PKCS15_NO_PROFILES = static_cast<ScStatus>(0xE0020001u);
constexpr ScStatus SC_E_PKCS15_DIFFERENT = static_cast<ScStatus>(0xE0020002u);
constexpr ScStatus SC_E_PKCS15_ATTR_NOT_FOUND = static_cast<ScStatus>(0xE0020003u);
constexpr ScStatus SC_E_PKCS15_INVALID_ATTR = static_cast<ScStatus>(0xE0020004u);
constexpr ScStatus SC_E_PKCS15_UNSUPPORTED_ATTR = static_cast<ScStatus>(0xE0020005u);
constexpr ScStatus SC_E_PKCS15_LIB_NOT_INITIATED = static_cast<ScStatus>(0xE0020006u);
constexpr ScStatus SC_E_PKCS15_INVALID_HANDLE = static_cast<ScStatus>(0xE0020007u);
constexpr ScStatus SC_E_PKCS15_UNSUPPORTED_PROFILE = static_cast<ScStatus>(0xE0020008u);
constexpr ScStatus SC_E_PKCS15_UNSUPPORTED_OBJECT = static_cast<ScStatus>(0xE0020009u);
constexpr ScStatus SC_E_PKCS15_PIN_NOT_FOUND = static_cast<ScStatus>(0xE002000Au);
constexpr ScStatus SC_E_PKCS15_PIN_UNKNOWN = static_cast<ScStatus>(0xE002000Bu);
constexpr ScStatus SC_E_PKCS15_NOT_LOGGED_IN = static_cast<ScStatus>(0xE002000Cu);
constexpr ScStatus SC_E_PKCS15_ATTR_UNEXTRACTABLE = static_cast<ScStatus>(0xE002000Du);
constexpr ScStatus SC_E_PKCS15_WRONG_HANDLE_TYPE = static_cast<ScStatus>(0xE002000Eu);
constexpr ScStatus SC_E_PKCS15_KEY_UNSUPPORTED = static_cast<ScStatus>(0xE002000Fu);
constexpr ScStatus SC_E_PKCS15_INVALID_ATTR_VALUE = static_cast<ScStatus>(0xE0020010u);
constexpr ScStatus SC_E_PKCS15_ATTRIBUTE_READ_ONLY = static_cast<ScStatus>(0xE0020011u);
constexpr ScStatus SC_E_PKCS15_TEMPLATE_INCOMPLETE = static_cast<ScStatus>(0xE0020012u);
constexpr ScStatus SC_E_PKCS15_TEMPLATE_INCONSISTENT = static_cast<ScStatus>(0xE0020013u);
constexpr ScStatus SC_E_PKCS15_UNSUPPORTED_TYPE = static_cast<ScStatus>(0xE0020014u);
constexpr ScStatus SC_E_PKCS15_FILE = static_cast<ScStatus>(0xE0020015u);
constexpr ScStatus SC_E_PKCS15_OBJECT_READ_ONLY = static_cast<ScStatus>(0xE0020016u);
constexpr ScStatus SC_W_PKCS15_OPERATION_NOT_RELIABLE = static_cast<ScStatus>(0xA0020001u);

// The symbolic name of any code: a constant text, or `buffer` holding a
// formatted one. `buffer` may be null; the caller never frees the result.
const char *ScErrorText(ScStatus code, char *buffer, std::size_t bufferSize);

// The Polish message of any code, returned the same way.
const char *ScErrorTextPl(ScStatus code, char *buffer, std::size_t bufferSize);
