// The PIN commands of SCCard_ClassIC: PIN objects with their unblocking
// PIN, VERIFY, CHANGE REFERENCE DATA, RESET RETRY COUNTER and the reset
// of a PIN's verified state.
#include "libsmartcard/sc_card_classic.h"

#include "libsmartcard/sc_filehdr.h"

#include "labasic/lasecure.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxPin = 127;
constexpr std::uint8_t kNone = 0xFF;

// An access reference of the record that names one (not -2, -1 or FF).
bool given(std::int32_t reference)
{
    return reference >= 0 && reference != kNone;
}

// The PIN block: the value in a block of the maximum length filled with the pad byte.
class PinBlock {
public:
    PinBlock(const std::uint8_t *value, int length, int size, std::uint8_t pad) : m_size(size)
    {
        std::memset(m_bytes, pad, sizeof m_bytes);
        if (value != nullptr)
            std::memcpy(m_bytes, value, static_cast<std::size_t>(std::min(length, size)));
    }
    PinBlock(const PinBlock &) = delete;
    PinBlock &operator=(const PinBlock &) = delete;
    ~PinBlock() { laSecureZero(m_bytes, sizeof m_bytes); }

    const std::uint8_t *data() const { return m_bytes; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_size); }

private:
    std::uint8_t m_bytes[kMaxPin];
    int m_size;
};

}  // namespace

ScStatus SCCard_ClassIC::normalisePin(const SCPinLimits &limits, const SCCardInfo &card, bool unblocking, PinForm &form)
{
    const int cardMax = card.maxPinLength;
    form.padByte = limits.padByte < 0 ? card.pinPadByte : limits.padByte & 0xFF;
    form.minLength = std::max(limits.minLength < 0 ? card.minPinLength : limits.minLength, 1);
    if (form.minLength > cardMax)
        return SC_E_BAD_PARAMS;
    form.maxLength = limits.maxLength;
    if (form.maxLength == SC_PIN_CARD_DEFAULT || form.maxLength > cardMax)
        form.maxLength = cardMax;
    else if (form.maxLength < 0)
        form.maxLength = (limits.flags & SC_PIN_DEFAULT_MAX_LENGTH_64) != 0 ? 64 : cardMax;
    const int tries = limits.maxTries;
    form.tries = tries == SC_PIN_CARD_DEFAULT || tries > 15 ? 15 : tries < 0 ? 3 : tries;
    const int counter = limits.unblockCounter;
    form.unblockCounter = counter == SC_PIN_CARD_DEFAULT || counter > 254 ? 254 : counter < 0 ? 0 : counter;
    if (unblocking)
        form.unblockCounter = 0;
    form.flags = limits.flags;
    return SC_OK;
}

ScStatus SCCard_ClassIC::createPinObject(std::uint8_t reference, SCPinCreation &record, const std::uint8_t *value,
                                         int length, bool unblocking, int smScope)
{
    SCPinLimits &limits = unblocking ? record.unblock : record.pin;
    SCCardInfo card;
    ScStatus rv = GetCardInfo(&card);
    if (rv < 0)
        return rv;
    PinForm form;
    rv = normalisePin(limits, card, unblocking, form);
    if (rv != SC_OK)
        return rv;
    const int pad = form.padByte, minLength = form.minLength, maxLength = form.maxLength, counter = form.unblockCounter;
    int tries = form.tries;
    std::uint32_t flags = form.flags;

    const int valueLength = scPinLength(value, length);
    const bool withValue = valueLength > 0 && (flags & SC_PIN_CREATE_WITHOUT_VALUE) == 0 && tries != 0;
    if (!withValue) {
        flags |= SC_PIN_CREATE_WITHOUT_VALUE;
        tries = 0;
    } else if (valueLength < minLength) {
        return unblocking ? SC_E_PUK_TOO_SHORT : SC_E_PIN_TOO_SHORT;
    }
    const PinBlock block(withValue ? value : nullptr, valueLength, maxLength, static_cast<std::uint8_t>(pad));

    std::uint8_t unblockReference = kNone;
    std::uint8_t access[7] = {0x00, kNone, kNone, kNone, kNone, kNone, kNone};
    if (unblocking) {
        access[1] = (flags & SC_PIN_NO_FIRST_ACCESS_REF) != 0 ? kNone : reference & 0x1F;
    } else {
        const std::int32_t r = record.unblockReference;
        if (r < 0 || r == kNone || (flags & SC_PIN_NO_UNBLOCKING_PIN) != 0)
            flags |= SC_PIN_NO_UNBLOCKING_PIN;
        else
            unblockReference = static_cast<std::uint8_t>(r);
        const std::int32_t *refs = record.accessReferences;
        access[1] = (flags & SC_PIN_NO_FIRST_ACCESS_REF) != 0 ? kNone
                    : given(refs[0])                          ? static_cast<std::uint8_t>(refs[0])
                                                              : reference & 0x1F;
        access[2] = given(refs[1]) ? static_cast<std::uint8_t>(refs[1]) : unblockReference;
        access[5] = given(refs[2]) ? static_cast<std::uint8_t>(refs[2]) : kNone;
    }

    bool present = false;
    if ((flags & SC_PIN_RECORD_UPDATE_ONLY) == 0) {
        const ScStatus probe = VerifyPin(reference, nullptr, 0);
        if (probe == SC_E_PIN_BLOCKED || probe >= 0)
            present = true;
        else if (probe != SC_E_PIN_NOT_INITIALIZED && probe != SC_E_NO_REFERENCED_DATA)
            return probe;
        if ((flags & SC_PIN_CREATE_ONLY) != 0 && present)
            return SC_E_PIN_ALREADY_INITIALIZED;
        if ((flags & SC_PIN_UPDATE_ONLY) != 0 && !present)
            return SC_E_PIN_NOT_INITIALIZED;
    }

    const auto create = [&] {
        return CreateBsObject(reference & 0x1F, 0x0000, block.data(), block.size(), access, kNone,
                              static_cast<std::uint8_t>(tries == 0 ? 1 : tries), static_cast<std::uint8_t>(minLength),
                              static_cast<std::uint8_t>(counter), nullptr, nullptr, smScope);
    };
    rv = create();
    if (rv == SC_E_ACCESS_DENIED && present) {
        // A global PIN the master file lets others change is replaced.
        std::uint16_t acLength = 0;
        const SCFileHeader *mf = GetCachedMfHeader();
        const std::uint8_t *ac = mf != nullptr ? mf->GetSecurityAttributes(&acLength) : nullptr;
        const bool replaceable = (reference & 0x80) == 0 && ac != nullptr && acLength == 9 &&
                                 (ac[1] == 0x00 || (ac[1] != (reference & 0x7F) && ac[1] != kNone));
        if (!replaceable)
            return SC_E_PIN_ALREADY_INITIALIZED;
        rv = DeleteBsObject(reference & 0x1F, smScope);
        if (rv != SC_OK && rv != SC_E_NO_REFERENCED_DATA)
            return rv;
        rv = create();
    }
    if (rv != SC_OK)
        return rv;

    limits.maxTries = tries;
    limits.minLength = minLength;
    limits.maxLength = maxLength;
    limits.unblockCounter = counter;
    limits.padByte = pad;
    limits.flags = flags;
    if (!unblocking)
        record.unblockReference = unblockReference;
    return withValue ? SC_OK : BlockPin(reference);
}

ScStatus SCCard_ClassIC::CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value, int length,
                                   int smScope)
{
    const std::uint8_t own = reference & 0x7F;
    if (own < 1 || own > 31)
        return SC_E_NO_REFERENCED_DATA;
    SCPinCreation defaults = scDefaultPinCreation();
    SCPinCreation &record = params != nullptr ? *params : defaults;
    ScStatus rv = createPinObject(reference, record, value, length, false, smScope);
    if (rv != SC_OK || (record.pin.flags & SC_PIN_NO_UNBLOCKING_PIN) != 0)
        return rv;
    rv = createPinObject(static_cast<std::uint8_t>(record.unblockReference), record, record.unblockValue,
                         static_cast<int>(record.unblockValueLength), true, smScope);
    if (rv == SC_OK)
        record.unblock.flags |= SC_PIN_NO_UNBLOCKING_PIN;
    return rv;
}

ScStatus SCCard_ClassIC::VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length)
{
    const int n = scPinLength(pin, length);
    if (n > kMaxPin)
        return SC_E_BAD_PARAMS;
    const ScStatus rv = ExchangeApdu(0x00, 0x20, 0x00, reference, n > 0 ? pin : nullptr, static_cast<std::uint16_t>(n),
                                     nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (sw == 0x6A86)
        return SC_E_NO_REFERENCED_DATA;
    if (sw == 0x6984)
        return SC_E_PIN_NOT_INITIALIZED;
    if (scIsTriesStatus(sw, ScTriesStatus::With6300))
        return scPinTriesAnswer(sw, n > 0);
    return scStatusFromSw(sw);
}

ScStatus SCCard_ClassIC::ResetPinStatus(std::uint8_t reference)
{
    return SendCommand(0x80, 0x2E, 0x00, reference, nullptr, 0);
}

ScStatus SCCard_ClassIC::ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength,
                                   const std::uint8_t *newPin, int newLength)
{
    const int n = scPinLength(newPin, newLength);
    if (n == 0 || n > kMaxPin)
        return SC_E_BAD_PARAMS;
    SCCardTransaction transaction(*this, true);
    if (scPinLength(oldPin, oldLength) > 0) {
        const ScStatus verified = VerifyPin(reference, oldPin, oldLength);
        if (verified != SC_OK)
            return verified;
    }
    const ScStatus rv =
        ExchangeApdu(0x00, 0x24, 0x01, reference, newPin, static_cast<std::uint16_t>(n), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (sw == 0x6A86 && (reference & 0x7F) >= 32)
        return SC_E_NO_REFERENCED_DATA;
    if (sw == 0x6A80)
        return SC_E_PIN_TOO_SHORT;
    if (sw == 0x6984)
        return SC_E_PIN_NOT_INITIALIZED;
    if (scIsTriesStatus(sw, ScTriesStatus::With6300))
        return SC_E_VERIFY_FAILED;
    return scStatusFromSw(sw);
}

ScStatus SCCard_ClassIC::UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength,
                                    const std::uint8_t *newPin, int newLength)
{
    if (scPinLength(newPin, newLength) > 0 && scPinLength(puk, pukLength) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    const ScStatus rv = SCCard_GlobalPlatform::UnblockPin(reference, puk, pukLength, newPin, newLength);
    if (rv == scStatusFromSw(0x6A86) && (reference & 0x7F) >= 32)
        return SC_E_NO_REFERENCED_DATA;
    if (rv == scStatusFromSw(0x6984))
        return SC_E_PIN_NOT_INITIALIZED;
    return rv;
}
