#pragma once

// The wanted settings of a PIN and of its unblocking PIN, on the card's PIN
// creation record: read from PIN objects and applied to them.

#include "libsmartcard/sc_pincreation.h"

class ASNobject;

// Option bits of the policy besides those mapped from PinFlags.
constexpr std::uint32_t SC_PKCS15_POLICY_PADDED = 0x8;
constexpr std::uint32_t SC_PKCS15_POLICY_NO_UNBLOCKING = 0x2;
constexpr std::uint32_t SC_PKCS15_POLICY_NO_VALUE = 0x20;
constexpr std::uint32_t SC_PKCS15_POLICY_UNBLOCKING_PIN = 0x100;
constexpr std::uint32_t SC_PKCS15_POLICY_SO_PIN = 0x200;
constexpr std::uint32_t SC_PKCS15_POLICY_STRICT = 0x10000;
constexpr std::uint32_t SC_PKCS15_POLICY_PREPARE = 0x8000000;

// The longest padded PIN value the card commands take.
constexpr std::int32_t SC_PKCS15_MAX_PIN_AREA = 256;

struct SCPkcs15PinPolicy : SCPinCreation {
    SCPkcs15PinPolicy() : SCPinCreation(scDefaultPinCreation()) {}

    // The objects' current attributes (no unblocking object: reference 255).
    void ReadFrom(const ASNobject *pin, const ASNobject *unblocking);
    // The objects' PIN attributes from the policy; true when either encoding changed.
    bool ApplyTo(ASNobject *pin, ASNobject *unblocking) const;
};

// Whether the two objects have the same DER encoding.
bool SameEncoding(ASNobject &a, ASNobject &b);
