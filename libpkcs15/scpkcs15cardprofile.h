#pragma once

// What the application creates on a card, by card type: the preset
// security references, the application-profile OID of the maker's
// applications, and the PIN-policy bits read from a PIN's flags.

#include <cstdint>

#include "libsmartcard/sc_profile.h"

// Presets of `refs` for the card type and application index (-1 the main
// application); false for an unsupported combination.
bool SetSecurityReferencesForCardType(std::uint32_t cardType, SCCardProfile &refs, int appIndex);

// The OID text written into a new application's DDO, or null.
const char *GetApplicationProfileOid(std::uint32_t cardType, int variant);

// PIN-policy option bits set or cleared from a PIN's pinFlags; true when `*options` changed.
bool ApplyPinPolicyFlags(std::uint32_t pinFlags, std::uint32_t *options);
