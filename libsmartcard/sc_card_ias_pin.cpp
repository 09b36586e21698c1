// The PIN commands of SCCard_IAS: VERIFY, CHANGE REFERENCE DATA, RESET
// RETRY COUNTER (the unblocking PIN is verified beforehand by the caller)
// and the reset of a PIN's verified state.
#include "libsmartcard/sc_card_ias.h"

#include <algorithm>

namespace {

constexpr int kMaxPin = 127;

}  // namespace

ScStatus SCCard_IAS::VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length)
{
    const int n = std::min(scPinLength(pin, length), kMaxPin);
    const ScStatus rv = ExchangeApdu(0x00, 0x20, 0x00, reference, n > 0 ? pin : nullptr,
                                     static_cast<std::uint16_t>(n), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (scIsTriesStatus(sw, ScTriesStatus::With6300))
        return scPinTriesAnswer(sw, n > 0);
    switch (sw) {
    case 0x6700:
        return SC_E_VERIFY_FAILED;
    case 0x6984:
        return SC_E_PIN_NOT_INITIALIZED;
    case 0x6A86:
        return SC_E_NO_REFERENCED_DATA;
    default:
        return scStatusFromSw(sw);
    }
}

ScStatus SCCard_IAS::ResetPinStatus(std::uint8_t reference)
{
    return SendCommand(0x00, 0x2C, 0xFF, reference, nullptr, 0);
}

ScStatus SCCard_IAS::ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength,
                               const std::uint8_t *newPin, int newLength)
{
    const int newN = std::min(scPinLength(newPin, newLength), kMaxPin);
    if (newN == 0)
        return SC_E_BAD_PARAMS;
    const int oldN = std::min(scPinLength(oldPin, oldLength), kMaxPin);
    SCCardTransaction transaction(*this, true);
    if (oldN > 0) {
        const ScStatus verified = VerifyPin(reference, oldPin, oldN);
        if (verified != SC_OK)
            return verified;
    }
    const ScStatus rv = SCCard_GlobalPlatform::ChangePin(reference, oldN > 0 ? oldPin : nullptr, oldN, newPin, newN);
    if (rv == SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (sw == 0x6A86 && (reference & 0x7F) >= 0x20)
        return SC_E_NO_REFERENCED_DATA;
    if (sw == 0x6A80)
        return SC_E_PIN_TOO_SHORT;
    if (sw == 0x6984)
        return SC_E_PIN_NOT_INITIALIZED;
    if (scIsTriesStatus(sw, ScTriesStatus::With6300))
        return SC_E_VERIFY_FAILED;
    return rv;
}

ScStatus SCCard_IAS::UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength,
                                const std::uint8_t *newPin, int newLength)
{
    const int newN = scPinLength(newPin, newLength);
    if (newN > 0xFFFF)
        return SC_E_BAD_PARAMS;
    const ScStatus rv = ExchangeApdu(0x00, 0x2C, newN > 0 ? 0x02 : 0x03, reference, newN > 0 ? newPin : nullptr,
                                     static_cast<std::uint16_t>(newN), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (scIsTriesStatus(sw, ScTriesStatus::With630x))
        return scPinTriesAnswer(sw, scPinLength(puk, pukLength) > 0);
    if (sw == 0x6300)
        return SC_E_VERIFY_FAILED;
    return scStatusFromSw(sw);
}
