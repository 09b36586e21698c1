// The PIN commands of SCCard_CosmopolIC. The applet takes PINs in blocks
// padded with FF to a length it fixed when the PIN was made; the driver
// tries the usual lengths in turn while the card answers 6700.
#include "libsmartcard/sc_card_cosmopolic.h"

#include "labasic/lawiped.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxPin = 64;
constexpr int kPukBlock = 16;
constexpr int kMaxPinTries = 15;
constexpr int kMaxPukBlocks = 8;
constexpr std::uint8_t kPad = 0xFF;
constexpr std::uint8_t kNone = 0xFF;
constexpr std::uint8_t kOneTimePin = 2;
constexpr std::uint8_t kSoPin = 4;
constexpr std::uint32_t kSoBlockOf16 = 0x100;

// The lengths tried after the PIN's own length rounded up to 8.
constexpr int kBlockLengths[] = {64, 16, 8, 24, 32, 40, 48, 56};

int roundUp8(int length)
{
    return (length + 7) & ~7;
}

// Sends the command for each block length in turn, from the PIN's own
// length rounded up, while the card answers 6700 or the exchange fails.
template <class Send>
ScStatus overBlockLengths(SCCard &card, int pinLength, Send send)
{
    const int first = roundUp8(pinLength);
    ScStatus rv = send(first);
    for (int length : kBlockLengths) {
        if (rv == SC_OK && card.GetLastSw() != 0x6700)
            break;
        if (length > first)
            rv = send(length);
    }
    return rv;
}

// The status of a PIN command whose card answered `sw` (transport errors
// are passed on before).
ScStatus pinStatus(std::uint16_t sw)
{
    switch (sw) {
    case 0x9000:
        return SC_OK;
    case 0x6A86:
        return SC_E_NO_REFERENCED_DATA;
    case 0x6A88:
        return SC_E_PIN_NOT_INITIALIZED;
    default:
        return scStatusFromSw(sw);
    }
}

// The record's value for a PIN's tries: -2 or above 15 give 15, other
// negative values 3.
int triesOf(std::int32_t tries)
{
    if (tries == SC_PIN_CARD_DEFAULT || tries > kMaxPinTries)
        return kMaxPinTries;
    return tries < 0 ? 3 : tries;
}

}  // namespace

ScStatus SCCard_CosmopolIC::CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value,
                                      int length, int)
{
    SCPinCreation defaults = scDefaultPinCreation();
    SCPinCreation &record = params != nullptr ? *params : defaults;
    SCPinLimits &pin = record.pin;
    SCPinLimits &puk = record.unblock;
    SCCardInfo card;
    ScStatus rv = GetCardInfo(&card);
    if (rv < 0)
        return rv;
    const std::uint8_t own = reference & 0x7F;

    // The PIN's limits.
    const int minLength = std::max<int>(pin.minLength, card.minPinLength);
    if (minLength > card.maxPinLength)
        return SC_E_BAD_PARAMS;
    int maxLength = pin.maxLength;
    if (maxLength == SC_PIN_CARD_DEFAULT || maxLength == SC_PIN_NOT_GIVEN || maxLength > card.maxPinLength)
        maxLength = card.maxPinLength;
    else if (maxLength < 0)
        return SC_E_BAD_PARAMS;
    const bool soBlockOf16 = (pin.flags & kSoBlockOf16) != 0 && own == kSoPin;
    const int block = soBlockOf16 ? kPukBlock : roundUp8(maxLength);
    int tries = triesOf(pin.maxTries);
    const int pad = pin.padByte < 0 ? card.pinPadByte : pin.padByte & 0xFF;
    std::uint32_t flags = pin.flags;

    const int valueLength = scPinLength(value, length);
    const bool withValue = valueLength > 0 && (flags & SC_PIN_CREATE_WITHOUT_VALUE) == 0 && tries != 0;
    if (!withValue) {
        tries = 0;
        flags |= SC_PIN_CREATE_WITHOUT_VALUE;
    } else if (valueLength < 4) {
        return SC_E_PIN_TOO_SHORT;
    }

    // The unblocking PIN.
    const bool withPuk = record.unblockValue != nullptr && record.unblockValueLength != 0;
    const int pukLength = static_cast<int>(std::min<std::uint32_t>(record.unblockValueLength, kPukBlock));
    const int pukTries = triesOf(puk.maxTries);
    const std::int32_t counter = puk.unblockCounter;
    const int clamped = counter == SC_PIN_CARD_DEFAULT || counter > kMaxPukBlocks ? kMaxPukBlocks
                        : counter < 0                                             ? 0
                                                                                  : counter;
    int pukBlocks = clamped;
    if (withPuk && pukBlocks < 2)
        ++pukBlocks;
    if (withPuk && pukLength < 4 && clamped != 0)
        return SC_E_PUK_TOO_SHORT;
    const int pukMinLength = puk.minLength < 0 ? card.minPinLength : puk.minLength;
    if (pukMinLength > card.maxPinLength)
        return SC_E_BAD_PARAMS;
    const int pukPad = puk.padByte < 0 || pin.padByte < 0 ? card.pinPadByte : puk.padByte & 0xFF;

    // Tries, block length and block; then the unblocking PIN's tries and blocks.
    LaWipedArray<2 + kMaxPin + 2 + kMaxPukBlocks * kPukBlock> data;
    std::uint8_t *at = data.bytes;
    *at++ = static_cast<std::uint8_t>(tries == 0 ? 1 : tries);
    *at++ = static_cast<std::uint8_t>(block);
    std::memset(at, pad, static_cast<std::size_t>(block));
    if (withValue)
        std::memcpy(at, value, static_cast<std::size_t>(std::min(valueLength, block)));
    std::uint8_t *pinBlock = at;
    at += block;
    if (withPuk) {
        *at++ = static_cast<std::uint8_t>(pukTries);
        *at++ = static_cast<std::uint8_t>(pukBlocks);
        for (int i = 0; i < pukBlocks; ++i, at += kPukBlock) {
            std::memset(at, pukPad, kPukBlock);
            std::memcpy(at, record.unblockValue, static_cast<std::size_t>(pukLength));
        }
    }
    if ((flags & SC_PIN_RECORD_UPDATE_ONLY) == 0) {
        rv = ExchangeApdu(0x00, 0x24, 0x01, own, data.bytes, static_cast<std::uint16_t>(at - data.bytes), nullptr,
                          nullptr);
        if (rv != SC_OK)
            return rv;
        switch (GetLastSw()) {
        case 0x9000:
            break;
        case 0x6A80:
            return SC_E_INVALID_DATA_VALUE;
        case 0x6A81:
            return SC_E_PIN_ALREADY_INITIALIZED;
        case 0x6A86:
            return SC_E_NO_REFERENCED_DATA;
        default:
            return scStatusFromSw(GetLastSw());
        }
    }

    pin.maxTries = tries;
    pin.minLength = minLength;
    pin.maxLength = block;
    pin.unblockCounter = own == kOneTimePin ? 1 : 0;
    pin.padByte = pad;
    pin.flags = withPuk ? (flags & ~SC_PIN_NO_UNBLOCKING_PIN) | 0x3008 : (flags & ~0x2000u) | 0x100A;
    record.accessReferences[0] = kNone;
    record.unblockReference = withPuk ? reference : kNone;
    puk.maxTries = pukTries;
    puk.minLength = pukMinLength;
    puk.maxLength = kPukBlock;
    puk.unblockCounter = clamped;
    puk.padByte = pukPad;
    puk.flags = 0x10B;

    if (withValue || (flags & SC_PIN_RECORD_UPDATE_ONLY) != 0)
        return SC_OK;
    // A value that cannot match uses up the single try of a PIN made without one.
    ++pinBlock[0];
    rv = ExchangeApdu(0x00, 0x20, 0x00, reference, block != 0 ? pinBlock : nullptr,
                      static_cast<std::uint16_t>(block), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    if (scIsTriesStatus(GetLastSw(), ScTriesStatus::Only63Cx))
        return SC_OK;
    if (GetLastSw() == 0x9000) {
        pin.flags &= ~SC_PIN_CREATE_WITHOUT_VALUE;
        return SC_E_PIN_NOT_BLOCKED;
    }
    return scStatusFromSw(GetLastSw());
}

ScStatus SCCard_CosmopolIC::VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length)
{
    const int n = std::min(scPinLength(pin, length), kMaxPin);
    ScStatus rv;
    if (n == 0) {
        rv = ExchangeApdu(0x00, 0x20, 0x00, reference, nullptr, 0, nullptr, nullptr);
    } else {
        LaWipedArray<kMaxPin> block;
        rv = overBlockLengths(*this, n, [&](int blockLength) {
            std::memset(block.bytes, kPad, sizeof block.bytes);
            std::memcpy(block.bytes, pin, static_cast<std::size_t>(std::min(n, blockLength)));
            return ExchangeApdu(0x00, 0x20, 0x00, reference, block.bytes, static_cast<std::uint16_t>(blockLength),
                                nullptr, nullptr);
        });
    }
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (sw == 0x6700)
        return SC_E_VERIFY_FAILED;
    if (scIsTriesStatus(sw, ScTriesStatus::With6300))
        return scPinTriesAnswer(sw, n > 0);
    return pinStatus(sw);
}

ScStatus SCCard_CosmopolIC::ResetPinStatus(std::uint8_t reference)
{
    return SendCommand(0x80, 0x2E, 0x00, static_cast<std::uint8_t>((reference & 0x1F) | 0x20), nullptr, 0);
}

ScStatus SCCard_CosmopolIC::ResetSecurityStatus(std::uint8_t reference)
{
    return ResetPinStatus(reference);
}

ScStatus SCCard_CosmopolIC::ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength,
                                      const std::uint8_t *newPin, int newLength)
{
    const int oldN = std::min(scPinLength(oldPin, oldLength), kMaxPin);
    const int newN = std::min(scPinLength(newPin, newLength), kMaxPin);
    // Without a new value the PIN would become a block of padding.
    if (newN == 0)
        return SC_E_BAD_PARAMS;
    LaWipedArray<2 * kMaxPin> blocks;
    const ScStatus rv = overBlockLengths(*this, std::max(oldN, newN), [&](int blockLength) {
        std::memset(blocks.bytes, kPad, sizeof blocks.bytes);
        if (oldN > 0)
            std::memcpy(blocks.bytes, oldPin, static_cast<std::size_t>(oldN));
        std::memcpy(blocks.bytes + blockLength, newPin, static_cast<std::size_t>(newN));
        return ExchangeApdu(0x00, 0x24, 0x00, reference & 0x7F, blocks.bytes,
                            static_cast<std::uint16_t>(2 * blockLength), nullptr, nullptr);
    });
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    return sw == 0x6700 || scIsTriesStatus(sw, ScTriesStatus::With6300) ? SC_E_VERIFY_FAILED : pinStatus(sw);
}

ScStatus SCCard_CosmopolIC::UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength,
                                       const std::uint8_t *newPin, int newLength)
{
    const int pukN = std::min(scPinLength(puk, pukLength), kPukBlock);
    if (pukN == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    const int newN = std::min(scPinLength(newPin, newLength), kMaxPin);
    LaWipedArray<kPukBlock + kMaxPin> blocks;
    const auto send = [&](int blockLength) {
        std::memset(blocks.bytes, kPad, sizeof blocks.bytes);
        std::memcpy(blocks.bytes, puk, static_cast<std::size_t>(pukN));
        if (newN > 0)
            std::memcpy(blocks.bytes + kPukBlock, newPin, static_cast<std::size_t>(newN));
        return ExchangeApdu(0x00, 0x2C, newN > 0 ? 0x00 : 0x01, reference & 0x7F, blocks.bytes,
                            static_cast<std::uint16_t>(kPukBlock + blockLength), nullptr, nullptr);
    };
    const ScStatus rv = newN > 0 ? overBlockLengths(*this, newN, send) : send(0);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (sw == 0x6985)
        return SC_E_PIN_NOT_BLOCKED;
    return scIsTriesStatus(sw, ScTriesStatus::With6300) ? SC_E_VERIFY_FAILED : pinStatus(sw);
}
