// SCCard_SetCOS441: PIN records in the internal security file, the PIN
// commands with the card's status words, secret keys and the commands
// whose data the trace must not show.
#include "libsmartcard/sc_card_setcos441.h"

#include "labasic/lawiped.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kSpace = 0x20;
constexpr std::size_t kValueLength = 8;
constexpr std::size_t kRecordLength = 24;
constexpr std::size_t kSymmetricKeyLength = 16;
constexpr std::size_t kSymmetricKeyRecord = 24;
constexpr int kMinValueLength = 4;
constexpr int kMaxTries = 15;
constexpr int kDefaultTries = 3;
constexpr int kMaxUnblockCounter = 14;
constexpr int kMaxSixthValue = 6;
constexpr int kDefaultSixthValue = 1;
constexpr std::uint32_t kUpdateOnlyMask = SC_PIN_CREATE_ONLY | SC_PIN_UPDATE_ONLY;
constexpr std::uint32_t kOwnLimits = SC_PIN_DEFAULT_MAX_LENGTH_64;
constexpr std::uint32_t kRecordFlag = 0x10;
constexpr std::uint32_t kCreatedFlag = 0x1000;

constexpr std::uint8_t kCreate = 0x01;
constexpr std::uint8_t kUpdate = 0x09;

bool notGiven(std::int32_t value)
{
    return value < 0;
}

// Tries of a PIN group: 15 for the default or above 15, 3 when not given.
int normalisedTries(std::int32_t tries)
{
    if (tries == SC_PIN_CARD_DEFAULT || tries > kMaxTries)
        return kMaxTries;
    return notGiven(tries) ? kDefaultTries : tries;
}

// A maximum length: the card's when not given (-1, -2) or larger.
ScStatus normalisedMaximum(std::int32_t maximum, int cardMaximum)
{
    if (maximum == SC_PIN_CARD_DEFAULT || maximum == SC_PIN_NOT_GIVEN || maximum > cardMaximum)
        return cardMaximum;
    return maximum < 0 ? SC_E_BAD_PARAMS : maximum;
}

// One PIN of the record: its value, then its pad byte up to its maximum
// length, then the card's pad byte; a PIN without value is `spaces` blanks.
void padValue(std::uint8_t *out, const std::uint8_t *value, int length, int spaces, int maximum, std::uint8_t pad,
              std::uint8_t cardPad)
{
    std::memset(out, cardPad, kValueLength);
    const int filled = value != nullptr ? length : spaces;
    std::memset(out, pad, static_cast<std::size_t>(std::max(filled, maximum)));
    if (value != nullptr)
        std::memcpy(out, value, static_cast<std::size_t>(length));
    else
        std::memset(out, kSpace, static_cast<std::size_t>(spaces));
}

// The normalised limits of one PIN group.
struct Group {
    int pad = 0;
    int minimum = 0;
    int maximum = 0;
    int tries = 0;
    int counter = 0;
    std::uint32_t flags = 0;
};


void writeBack(SCPinLimits &limits, const Group &group)
{
    limits.padByte = group.pad;
    limits.minLength = group.minimum;
    limits.maxLength = group.maximum;
    limits.maxTries = group.tries;
    limits.unblockCounter = group.counter;
    limits.flags = group.flags;
}

}  // namespace

ScStatus SCCard_SetCOS441::CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value,
                                     int length, int)
{
    SCPinCreation defaults = scDefaultPinCreation();
    SCPinCreation &record = params != nullptr ? *params : defaults;
    SCCardInfo info;
    GetCardInfo(&info);
    const int cardMinimum = info.minPinLength;
    const int cardMaximum = info.maxPinLength;
    const std::uint8_t cardPad = info.pinPadByte;

    // The PIN group.
    Group pin;
    pin.flags = record.pin.flags;
    pin.pad = notGiven(record.pin.padByte) ? cardPad : record.pin.padByte & 0xFF;
    if (record.pin.minLength > cardMaximum)
        return SC_E_BAD_PARAMS;
    pin.minimum = std::max<int>(record.pin.minLength, cardMinimum);
    const ScStatus pinMaximum = normalisedMaximum(record.pin.maxLength, cardMaximum);
    if (pinMaximum < 0)
        return pinMaximum;
    pin.maximum = pinMaximum;
    pin.tries = normalisedTries(record.pin.maxTries);
    const std::int32_t sixth = record.pin.unblockCounter;
    pin.counter = sixth == SC_PIN_CARD_DEFAULT ? kDefaultSixthValue
                  : sixth < 0                  ? 0
                                               : std::min<int>(sixth, kMaxSixthValue);
    if ((pin.flags & kOwnLimits) == 0) {
        pin.maximum = kValueLength;
        pin.pad = cardPad;
    }

    // The unblocking group.
    Group puk;
    puk.flags = record.unblock.flags;
    puk.pad = notGiven(record.unblock.padByte) ? cardPad : record.unblock.padByte & 0xFF;
    if (record.unblock.minLength > cardMaximum)
        return SC_E_BAD_PARAMS;
    puk.minimum = notGiven(record.unblock.minLength) ? cardMinimum : record.unblock.minLength;
    const ScStatus pukMaximum = normalisedMaximum(record.unblock.maxLength, static_cast<int>(kValueLength));
    if (pukMaximum < 0)
        return pukMaximum;
    puk.maximum = pukMaximum;
    puk.tries = normalisedTries(record.unblock.maxTries);
    const std::int32_t counter = record.unblock.unblockCounter;
    puk.counter = counter == SC_PIN_CARD_DEFAULT || counter > kMaxUnblockCounter ? kMaxUnblockCounter
                  : counter < 0                                                  ? 0
                                                                                 : counter;
    if ((puk.flags & kOwnLimits) == 0) {
        puk.maximum = kValueLength;
        puk.pad = cardPad;
    }

    // The values.
    int pinLength = scPinLength(value, length, ScPinLengthForm::MinusOneTerminated);
    if (value == nullptr || (pin.flags & SC_PIN_CREATE_WITHOUT_VALUE) || pin.tries == 0) {
        value = nullptr;
        pinLength = 0;
        pin.flags |= SC_PIN_CREATE_WITHOUT_VALUE;
    } else if (pinLength < kMinValueLength) {
        return SC_E_PIN_TOO_SHORT;
    } else if (pinLength > pin.maximum) {
        // Cut, it would never verify again.
        return SC_E_BAD_PARAMS;
    }
    const std::uint8_t *pukValue = record.unblockValue;
    int pukLength = pukValue != nullptr ? static_cast<int>(record.unblockValueLength) : 0;
    if (pukValue == nullptr || (pin.flags & SC_PIN_NO_UNBLOCKING_PIN) ||
        (puk.flags & SC_PIN_CREATE_WITHOUT_VALUE) || puk.tries == 0) {
        pukValue = nullptr;
        pukLength = 0;
        pin.flags |= SC_PIN_NO_UNBLOCKING_PIN;
        puk.counter = 0;
        puk.tries = 0;
    } else if (pukLength < kMinValueLength) {
        return SC_E_PUK_TOO_SHORT;
    } else if (pukLength > puk.maximum) {
        return SC_E_BAD_PARAMS;
    }

    LaWipedArray<kRecordLength> pinRecord;
    std::uint8_t *r = pinRecord.bytes;
    r[0] = reference;
    padValue(r + 1, value, pinLength, 4, pin.maximum, static_cast<std::uint8_t>(pin.pad), cardPad);
    padValue(r + 9, pukValue, pukLength, 8, puk.maximum, static_cast<std::uint8_t>(puk.pad), cardPad);
    r[17] = static_cast<std::uint8_t>(pin.tries);
    r[18] = static_cast<std::uint8_t>(pin.tries);
    r[19] = pukValue != nullptr ? static_cast<std::uint8_t>(puk.counter << 4 | puk.tries) : 0x00;
    r[20] = static_cast<std::uint8_t>(pin.counter);
    r[21] = (pin.flags & kRecordFlag) ? 0x80 : 0x00;

    if ((record.pin.flags & SC_PIN_RECORD_UPDATE_ONLY) == 0) {
        SCCardTransaction transaction(*this, true);
        const bool updateOnly = (record.pin.flags & kUpdateOnlyMask) == SC_PIN_UPDATE_ONLY;
        ScStatus rv = updateOnly ? scStatusFromSw(0x6A85) : PutData(0x01, kCreate, r, kRecordLength);
        if (rv == scStatusFromSw(0x6A85)) {
            if (!updateOnly && (record.pin.flags & SC_PIN_CREATE_ONLY))
                return SC_E_PIN_ALREADY_INITIALIZED;
            rv = PutData(0x01, kUpdate, r, kRecordLength);
            if (rv == scStatusFromSw(0x6A85))
                return SC_E_PIN_NOT_INITIALIZED;
        }
        if (rv != SC_OK)
            return rv;
    }

    if (value != nullptr)
        record.accessReferences[0] = reference;
    pin.flags = (pin.flags | kCreatedFlag) & ~SC_PIN_NO_FIRST_ACCESS_REF;
    writeBack(record.pin, pin);
    writeBack(record.unblock, puk);
    return SC_OK;
}

ScStatus SCCard_SetCOS441::VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length)
{
    const ScStatus rv = SCCard::VerifyPin(reference, pin, length);
    if (rv == scStatusFromSw(0x6700) || rv == scStatusFromSw(0x6A80))
        return SC_E_VERIFY_FAILED;
    return rv == scStatusFromSw(0x6A88) ? SC_E_PIN_NOT_INITIALIZED : rv;
}

ScStatus SCCard_SetCOS441::ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength,
                                     const std::uint8_t *newPin, int newLength)
{
    SCCardTransaction transaction(*this, true);
    ScStatus rv = VerifyPin(reference, oldPin, oldLength);
    if (rv != SC_OK)
        return rv;
    rv = SCCard::ChangePin(reference, oldPin, oldLength, newPin, newLength);
    if (rv == scStatusFromSw(0x6700) || rv == scStatusFromSw(0x6A80))
        return SC_E_PIN_TOO_SHORT;
    return rv == scStatusFromSw(0x6A88) ? SC_E_PIN_NOT_INITIALIZED : rv;
}

ScStatus SCCard_SetCOS441::UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength,
                                      const std::uint8_t *newPin, int newLength)
{
    if (newPin != nullptr && scPinLength(newPin, newLength, ScPinLengthForm::MinusOneTerminated) < kMinValueLength)
        return SC_E_PIN_TOO_SHORT;
    const ScStatus rv = SCCard::UnblockPin(reference, puk, pukLength, newPin, newLength);
    if (rv == scStatusFromSw(0x6700) || rv == scStatusFromSw(0x6A80))
        return SC_E_VERIFY_FAILED;
    if (rv == scStatusFromSw(0x6A88))
        return SC_E_PIN_NOT_INITIALIZED;
    return rv == scStatusFromSw(0x6985) ? SC_E_PIN_NOT_BLOCKED : rv;
}

ScStatus SCCard_SetCOS441::WriteSymmetricKey(std::uint8_t reference, const std::uint8_t *key, std::uint32_t length,
                                             int usage)
{
    if (length != kSymmetricKeyLength)
        return SC_E_INVALID_KEY_LENGTH;
    if (key == nullptr)
        return SC_E_BAD_PARAMS;
    LaWipedArray<kRecordLength> keyRecord;
    static_assert(sizeof keyRecord.bytes == kSymmetricKeyRecord, "the key record has 24 bytes");
    keyRecord.bytes[0] = reference;
    std::memcpy(keyRecord.bytes + 1, key, kSymmetricKeyLength);
    keyRecord.bytes[17] = (usage & 0x1) ? 0x30 : 0x31;
    const ScStatus rv = PutData(0x01, 0x02, keyRecord.bytes, kSymmetricKeyRecord);
    return rv == scStatusFromSw(0x6985) ? SC_E_KEY_ALREADY_INITIALIZED : rv;
}

bool SCCard_SetCOS441::IsSensitiveCommand(const std::uint8_t *header, std::size_t length)
{
    if (SCCard::IsSensitiveCommand(header, length))
        return true;
    if (header == nullptr || length < 4 || header[1] != 0xDA)
        return false;
    const std::uint8_t p2 = header[3];
    return p2 == 0x01 || p2 == 0x02 || p2 == 0x09 || p2 == 0x0A;
}
