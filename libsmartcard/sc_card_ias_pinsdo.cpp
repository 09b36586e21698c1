// PIN objects of SCCard_IAS: a PIN SDO and its unblocking PIN from a PIN
// creation record, with the card's limits and the security attributes of
// the contact and contactless interfaces.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_card_ias_support.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_tlv.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kNever = 0xFF;
constexpr std::uint32_t kMaxLabel = 16;
constexpr std::uint32_t kMaxEncryptedPin = 128;
// The PIN, its 80 and the zeros up to (128 + 9) rounded down to 8 bytes.
constexpr std::size_t kPinCipherArea = 136;
constexpr std::size_t kPinTemplate = 8;
constexpr std::size_t kPukTemplate = 6;
constexpr std::uint32_t kContactRules = 0x8C;
constexpr std::uint32_t kContactlessRules = 0x9C;

// The values one PIN object is created with.
struct PinForm {
    int tries = 0;
    int minLength = 0;
    int maxLength = 0;
    int unblockCounter = 0;
    int padByte = 0;
    std::uint32_t flags = 0;
    const std::uint8_t *value = nullptr;
    std::uint32_t valueLength = 0;
    const std::uint8_t *label = nullptr;
    std::uint32_t labelLength = 0;
};

std::uint32_t textLength(const std::uint8_t *text, std::int64_t length)
{
    if (text == nullptr)
        return 0;
    if (length == -1)
        return static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char *>(text)));
    return length > 0 ? static_cast<std::uint32_t>(length) : 0;
}

// The record's limits with the card's defaults; `unblockCap` 254 for a PIN, 255 for its unblocking PIN.
ScStatus resolveLimits(const SCPinLimits &limits, int unblockCounter, int unblockCap, const SCCardInfo &card,
                       PinForm &form)
{
    form.flags = limits.flags;
    form.tries = limits.maxTries == SC_PIN_CARD_DEFAULT || limits.maxTries > 255 ? 255
                 : limits.maxTries < 0                                         ? 3
                                                                               : limits.maxTries;
    form.minLength = limits.minLength == SC_PIN_NOT_GIVEN ? card.minPinLength : std::max(limits.minLength, 1);
    if (form.minLength > card.maxPinLength)
        return SC_E_BAD_PARAMS;
    if (limits.maxLength > card.maxPinLength || limits.maxLength == SC_PIN_CARD_DEFAULT)
        form.maxLength = card.maxPinLength;
    else if (limits.maxLength < 0)
        form.maxLength = (limits.flags & SC_PIN_DEFAULT_MAX_LENGTH_64) != 0 ? 64 : card.maxPinLength;
    else
        form.maxLength = limits.maxLength;
    form.unblockCounter = unblockCounter == SC_PIN_CARD_DEFAULT || unblockCounter > unblockCap ? unblockCap
                          : unblockCounter < 0                                                ? 0
                                                                                              : unblockCounter;
    form.padByte = limits.padByte < 0 ? card.pinPadByte : limits.padByte;
    return SC_OK;
}

// The value a PIN object is created with: none (flag 0x20, no tries) or at
// most its maximum length; `tooShort` when below its minimum.
ScStatus takeValue(const std::uint8_t *value, std::uint32_t length, ScStatus tooShort, PinForm &form)
{
    if (value == nullptr || length == 0 || (form.flags & SC_PIN_CREATE_WITHOUT_VALUE) != 0 || form.tries == 0) {
        form.flags |= SC_PIN_CREATE_WITHOUT_VALUE;
        form.tries = 0;
        form.value = nullptr;
        form.valueLength = 0;
        return SC_OK;
    }
    if (length < static_cast<std::uint32_t>(form.minLength))
        return tooShort;
    form.value = value;
    form.valueLength = std::min(length, static_cast<std::uint32_t>(std::max(form.maxLength, 0)));
    return SC_OK;
}

bool given(std::int32_t reference)
{
    return reference >= 0 && reference < kNever;
}

// A reference as a condition byte: a bare number (none of the bits 0x70) is a user authentication.
std::uint8_t condition(std::int32_t reference)
{
    const auto byte = static_cast<std::uint8_t>(reference);
    return byte != 0 && (byte & 0x70) == 0 ? static_cast<std::uint8_t>(byte + 0x10) : byte;
}

// A1: the template under 8C and/or 9C as the rules' interface flags ask
// (8C alone without rules).
std::size_t securityAttributes(const std::uint8_t *rules, std::size_t length, const SCCardProfile *profile,
                               std::uint8_t *out)
{
    const bool contact = profile == nullptr || profile->GetFirstFlag() != 0;
    const bool contactless = profile != nullptr && profile->GetSecondFlag() != 0;
    std::size_t at = 0;
    for (const auto &[wanted, tag] : {std::pair{contact, kContactRules}, std::pair{contactless, kContactlessRules}})
        if (wanted)
            at += berEncodeTlv(tag, rules, static_cast<std::uint32_t>(length), out + at, 2 + length);
    return at;
}

// 0: absent, 1: present, else the error of the query.
ScStatus pinPresence(SCCard_IAS &card, std::uint8_t reference)
{
    const ScStatus rv = card.VerifyPin(reference, nullptr, 0);
    if (rv == SC_E_PIN_NOT_INITIALIZED || rv == SC_E_NO_REFERENCED_DATA)
        return 0;
    if (rv >= 0 || rv == SC_E_PIN_BLOCKED)
        return 1;
    return rv;
}

// The creation-only and update-only conditions of `flags`.
ScStatus checkExistence(SCCard_IAS &card, std::uint8_t reference, std::uint32_t flags)
{
    if ((flags & (SC_PIN_CREATE_ONLY | SC_PIN_UPDATE_ONLY)) == 0 || (flags & SC_PIN_RECORD_UPDATE_ONLY) != 0)
        return SC_OK;
    const ScStatus present = pinPresence(card, reference);
    if (present < 0)
        return present;
    if ((flags & SC_PIN_CREATE_ONLY) != 0 && present == 1)
        return SC_E_PIN_ALREADY_INITIALIZED;
    if ((flags & SC_PIN_UPDATE_ONLY) != 0 && present == 0)
        return SC_E_PIN_NOT_INITIALIZED;
    return SC_OK;
}

void recordLimits(const PinForm &form, SCPinLimits &limits)
{
    limits.maxTries = form.tries;
    limits.minLength = form.minLength;
    limits.maxLength = form.maxLength;
    limits.unblockCounter = form.unblockCounter;
    limits.padByte = form.padByte;
    limits.flags = form.flags;
}

}  // namespace

ScStatus SCCard_IAS::CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value, int length,
                               int)
{
    return CreatePinObjects(reference, params, value, length, nullptr);
}

ScStatus SCCard_IAS::CreatePinObjects(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value,
                                      int length, const SCCardProfile *rules)
{
    SCPinCreation defaults = scDefaultPinCreation();
    SCPinCreation &record = params != nullptr ? *params : defaults;
    SCCardInfo card{};
    ScStatus rv = GetCardInfo(&card);
    if (rv < 0)
        return rv;

    PinForm pin;
    rv = resolveLimits(record.pin, record.pin.unblockCounter, 254, card, pin);
    if (rv != SC_OK)
        return rv;
    pin.label = record.reserved1.label;
    pin.labelLength = textLength(pin.label, record.reserved1.labelLength);
    rv = takeValue(value, textLength(value, length), SC_E_PIN_TOO_SHORT, pin);
    if (rv != SC_OK)
        return rv;

    const std::int32_t pukReference = record.unblockReference;
    const bool withPuk = given(pukReference) && (pin.flags & SC_PIN_NO_UNBLOCKING_PIN) == 0;
    if (!withPuk)
        pin.flags |= SC_PIN_NO_UNBLOCKING_PIN;
    PinForm puk;
    bool pukValue = false;
    if (withPuk) {
        rv = resolveLimits(record.unblock, record.pin.unblockCounter, 255, card, puk);
        if (rv != SC_OK)
            return rv;
        puk.label = record.reserved2.label;
        puk.labelLength = textLength(puk.label, record.reserved2.labelLength);
        pukValue = record.unblockValue != nullptr && record.unblockValueLength != 0;
        if (pukValue) {
            rv = takeValue(record.unblockValue, record.unblockValueLength, SC_E_PUK_TOO_SHORT, puk);
            if (rv != SC_OK)
                return rv;
        }
    }

    // The access rules: F3 with the second, always, third, first and always
    // conditions, C0 with the third (else the second); the unblocking PIN's
    // F3 with itself, always, never, the first and always.
    const std::int32_t *access = record.accessReferences;
    const std::uint8_t first = given(access[0]) ? condition(access[0]) : kNever;
    const std::uint8_t second = (pin.flags & SC_PIN_NO_FIRST_ACCESS_REF) != 0 ? kNever
                                : given(access[1])                           ? condition(access[1])
                                                                             : condition(reference);
    const bool thirdGiven = given(access[2]);
    const std::uint8_t third = thirdGiven ? condition(access[2]) : kNever;
    if (!thirdGiven)
        pin.flags |= SC_PIN_NO_UNBLOCKING_PIN;
    const std::uint8_t pinRules[kPinTemplate] = {0xF3, second, 0x00, third, first, 0x00, 0xC0,
                                                 thirdGiven ? third : second};
    const std::uint8_t pukRules[kPukTemplate] = {0xF3, condition(pukReference), 0x00, kNever, first, 0x00};
    std::uint8_t pinAttributes[2 * (2 + kPinTemplate)];
    std::uint8_t pukAttributes[2 * (2 + kPukTemplate)];
    const std::size_t pinAttributesLength = securityAttributes(pinRules, sizeof pinRules, rules, pinAttributes);
    const std::size_t pukAttributesLength = securityAttributes(pukRules, sizeof pukRules, rules, pukAttributes);

    SCCardTransaction transaction(*this, true);
    rv = checkExistence(*this, reference, pin.flags);
    if (rv == SC_OK && withPuk && pukValue)
        rv = checkExistence(*this, static_cast<std::uint8_t>(pukReference), puk.flags);
    if (rv != SC_OK)
        return rv;

    const auto create = [&](std::uint8_t ref, const PinForm &form, const std::uint8_t *attributes,
                            std::size_t attributesLength) {
        const auto once = [&] {
            return CreatePinSdo(ref, form.tries, form.tries, form.maxLength, form.minLength, attributes,
                                static_cast<std::uint32_t>(attributesLength), form.value, form.valueLength,
                                form.label, form.labelLength, form.unblockCounter, form.unblockCounter);
        };
        ScStatus created = once();
        if (created == SC_IAS_SW_OBJECT_EXISTS) {
            created = DeleteSecurityObject(ref);
            if (created == SC_OK)
                created = once();
        }
        return created;
    };
    if ((pin.flags & SC_PIN_RECORD_UPDATE_ONLY) == 0) {
        rv = create(reference, pin, pinAttributes, pinAttributesLength);
        if (rv != SC_OK)
            return rv;
    }
    recordLimits(pin, record.pin);
    record.accessReferences[0] = first;

    if (withPuk && pukValue && (pin.flags & SC_PIN_RECORD_UPDATE_ONLY) == 0) {
        rv = create(static_cast<std::uint8_t>(pukReference), puk, pukAttributes, pukAttributesLength);
        if (rv != SC_OK)
            return rv;
        recordLimits(puk, record.unblock);
    }
    return SC_OK;
}

ScStatus SCCard_IAS::CreatePinSdo(std::uint8_t reference, int tries, int remaining, int maxLength, int minLength,
                                  const std::uint8_t *attributes, std::uint32_t attributesLength,
                                  const std::uint8_t *value, std::uint32_t valueLength, const std::uint8_t *label,
                                  std::uint32_t labelLength, int unblockCounter, int remainingUnblock)
{
    if ((attributes == nullptr && attributesLength != 0) || (value == nullptr && valueLength != 0) ||
        attributesLength > 0xFF || valueLength > 0xFFFF)
        return SC_E_BAD_PARAMS;
    const std::uint32_t sdoTag = scIasSdoTag(SC_IAS_SDO_PIN, reference & 0x7F);

    // A0: 84 label, 9A tries, 9B remaining, 9C/9D the unblock counters, A1 attributes.
    std::uint8_t headerPart[2 + kMaxLabel + 4 * 3 + 3 + 0xFF];
    std::size_t at = 0;
    labelLength = label != nullptr ? std::min(labelLength, kMaxLabel) : 0;
    if (labelLength != 0)
        at += berEncodeTlv(0x84, label, labelLength, headerPart + at, sizeof headerPart - at);
    const auto counter = [&](std::uint32_t tag, int count) {
        const std::uint8_t byte = static_cast<std::uint8_t>(count);
        at += berEncodeTlv(tag, &byte, 1, headerPart + at, sizeof headerPart - at);
    };
    counter(0x9A, tries);
    counter(0x9B, remaining);
    if (unblockCounter > 0)
        counter(0x9C, unblockCounter);
    if (remainingUnblock > 0)
        counter(0x9D, remainingUnblock);
    at += berEncodeTlv(0xA1, attributes, attributesLength, headerPart + at, sizeof headerPart - at);

    // 7F41: 80 maximum length, 81 minimum length, 82 the value (its
    // cryptogram while a channel personalises the card). The PIN stays in
    // wiped work areas.
    const bool withValue = value != nullptr && valueLength != 0;
    SCIasWorkArea<kPinCipherArea> plain(kPinCipherArea);
    SCIasWorkArea<kPinCipherArea + 32> cryptogram(kPinCipherArea + 32);
    SCSmCtx *context = GetSmCtx();
    if (withValue && context != nullptr && GetAppletState() == kStatePersonalisation) {
        if (valueLength > kMaxEncryptedPin)
            return SC_E_BAD_PARAMS;
        std::memcpy(plain.Data(), value, valueLength);
        plain.Data()[valueLength] = 0x80;
        std::uint32_t encrypted = static_cast<std::uint32_t>(cryptogram.Size());
        const ScStatus rv =
            context->EncryptData(plain.Data(), (valueLength + 9) / 8 * 8, cryptogram.Data(), &encrypted);
        if (rv != SC_OK)
            return rv;
        value = cryptogram.Data();
        valueLength = encrypted;
    }
    SCIasWorkArea<512> dataPart(3 + 3 + berTlvSize(0x82, valueLength));
    std::size_t dataLength = 0;
    if (withValue) {
        if (dataPart.Data() == nullptr)
            return SC_E_NO_MEMORY;
        const std::uint8_t lengths[2] = {static_cast<std::uint8_t>(maxLength), static_cast<std::uint8_t>(minLength)};
        dataLength += berEncodeTlv(0x80, lengths, 1, dataPart.Data(), dataPart.Size());
        dataLength += berEncodeTlv(0x81, lengths + 1, 1, dataPart.Data() + dataLength, dataPart.Size() - dataLength);
        dataLength +=
            berEncodeTlv(0x82, value, valueLength, dataPart.Data() + dataLength, dataPart.Size() - dataLength);
    }

    // As PutSdo of the header: the header part, then the data part.
    SCCardTransaction transaction(*this, withValue);
    ScStatus rv = PutSdoComponent(sdoTag, SC_IAS_TAG_SDO_HEADER, 0, headerPart, static_cast<std::uint32_t>(at), false);
    if (rv == SC_OK && withValue)
        rv = PutSdoComponent(sdoTag, SCFileHeader_IAS::GetSdoDataTag(SC_IAS_SDO_PIN), 0, dataPart.Data(),
                             static_cast<std::uint32_t>(dataLength), false);
    return rv;
}
