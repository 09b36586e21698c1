#pragma once

// Names of PKCS#11 values in the card manager's views, over the name tables
// of the module's call trace (app/pkcs11_names.h), and the process-wide
// attribute-interpretation version.

#include "app/pkcs11_names.h"
#include "pkcs11.h"

#include <cstddef>
#include <cstdint>

// The PKCS#11 version whose attributes are assumed, major * 256 + minor
// (2.20 is 532, 2.30 is 542); 0 stores the default 524.
inline constexpr std::uint32_t kDefaultAttributeReadingVersion = 524;
void SetAttributeReadingVersion(std::uint32_t version);
std::uint32_t GetAttributeReadingVersion();

// The table's name; with a buffer, unlisted values are spelled out with
// their number (the result may point into the buffer).
const char *CkKeyTypeName(CK_KEY_TYPE type, char *buffer, std::size_t size);
const char *CkCertificateTypeName(CK_CERTIFICATE_TYPE type, char *buffer, std::size_t size);
const char *CkSessionStateName(CK_STATE state, char *buffer, std::size_t size);

// The names of a mechanism's flags joined by ", " (unknown bits as
// "CKF_UNKNOWN_%08lx"); "0" for none. Returns the text length + 1, or
// minus that when the buffer is null or too small (nothing is written).
long MechanismFlagsText(CK_FLAGS flags, char *buffer, std::size_t size);

// The mechanism table's row, or null.
const CkMechanismEntry *FindMechanismEntry(CK_MECHANISM_TYPE type);
