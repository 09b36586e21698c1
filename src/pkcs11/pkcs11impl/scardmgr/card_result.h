#pragma once

// Card-library results as CK_RV, and the result codes of the PKCS#15 token
// layer with their names and Polish texts.

#include <cstddef>

#include "libpkcs15/scpkcs15status.h"
#include "pkcs11.h"

constexpr ScStatus SC_E_PKCS15_NO_APPLICATION = static_cast<ScStatus>(0xE0021388u);
constexpr ScStatus SC_E_PKCS15_NEED_CREATE_THREADS = static_cast<ScStatus>(0xE0021389u);
constexpr ScStatus SC_E_PKCS15_CANT_LOCK = static_cast<ScStatus>(0xE002138Au);
constexpr ScStatus SC_E_PKCS15_BAD_READER_SUBSYSTEM = static_cast<ScStatus>(0xE002138Bu);
constexpr ScStatus SC_E_PKCS15_CARD_NOT_INITIALIZED = static_cast<ScStatus>(0xE002138Cu);
constexpr ScStatus SC_E_PKCS15_IGNORE_READER = static_cast<ScStatus>(0xE002138Du);
constexpr ScStatus SC_E_PKCS15_BAD_CONFIG = static_cast<ScStatus>(0xE002138Eu);
constexpr ScStatus SC_E_PKCS15_CARD_NOT_ACTIVATED = static_cast<ScStatus>(0xE002138Fu);
constexpr ScStatus SC_E_PKCS15_GENERAL_WARNING = static_cast<ScStatus>(0xA0021388u);

// The one translation of card-library results into CK_RV. With `tokenLevel`
// a missing reader or card is CKR_TOKEN_NOT_PRESENT, else CKR_DEVICE_REMOVED.
CK_RV MapScErrorToCkr(ScStatus code, bool tokenLevel = false);

// The symbolic name and the Polish text of any code; the result is constant
// or points into `buffer`.
const char *ScPkcs15ErrorName(ScStatus code, char *buffer, std::size_t bufferSize);
const char *ScPkcs15ErrorText(ScStatus code, char *buffer, std::size_t bufferSize);
