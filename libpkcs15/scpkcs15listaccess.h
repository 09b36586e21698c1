#pragma once

// What the certificate, data-object and key lists answer for a record
// without object flags: whether the directory file and the record's value
// file can be written under the PIN that guards the list.

#include <cstdint>

#include "libsmartcard/sc_status.h"

class SCPkcs15PathObjectInfo;

// The PIN condition of a list: 0xC000 + pinReference of the list's PIN
// object (0 for one without a reference); without a PIN object, 0xC000 +
// the application's user PIN reference (0 when it has none).
std::uint16_t scPkcs15ListPinCondition(SCPkcs15PathObjectInfo &list);

// 1 when the list's file, or the value file (null: none), cannot be
// written under the list's PIN condition, else 0. With `onlyExisting` a
// value file that does not exist is not asked.
ScStatus scPkcs15ReadOnlyWithoutFlags(SCPkcs15PathObjectInfo &list, SCPkcs15PathObjectInfo *value,
                                      bool onlyExisting);
