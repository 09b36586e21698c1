#pragma once

#include <cstdint>

// PIN creation record field values.
constexpr std::int32_t SC_PIN_CARD_DEFAULT = -2;  // the card's default
constexpr std::int32_t SC_PIN_NOT_GIVEN = -1;     // any other negative value too

// PIN creation flags.
constexpr std::uint32_t SC_PIN_NO_FIRST_ACCESS_REF = 0x1;
constexpr std::uint32_t SC_PIN_NO_UNBLOCKING_PIN = 0x2;
constexpr std::uint32_t SC_PIN_DEFAULT_MAX_LENGTH_64 = 0x8;
constexpr std::uint32_t SC_PIN_CREATE_WITHOUT_VALUE = 0x20;
constexpr std::uint32_t SC_PIN_CREATE_ONLY = 0x10000;
constexpr std::uint32_t SC_PIN_UPDATE_ONLY = 0x20000;
constexpr std::uint32_t SC_PIN_RECORD_UPDATE_ONLY = 0x8000000;

// A reserved area of the record; it carries a label for the drivers that
// give PIN objects one.
struct SCPinLabel {
    const std::uint8_t *label;
    std::int32_t labelLength;
};

// The limits of one PIN.
struct SCPinLimits {
    std::int32_t maxTries;
    std::int32_t minLength;
    std::int32_t maxLength;
    std::int32_t unblockCounter;
    std::int32_t padByte;
    std::uint32_t flags;
};

// The argument of CreatePin. The driver that creates the PIN writes the
// values it used back.
struct SCPinCreation {
    SCPinLimits pin;
    SCPinLabel reserved1;
    std::int32_t unblockReference;
    const std::uint8_t *unblockValue;
    std::uint32_t unblockValueLength;
    SCPinLimits unblock;
    SCPinLabel reserved2;
    std::int32_t accessReferences[3];
};

// The record a caller starts from when it is given none: every field -1
// except the flags (0; the unblocking PIN's 1), the unblocking reference and
// the access references (the card's default), no unblocking value and no
// labels.
SCPinCreation scDefaultPinCreation();
