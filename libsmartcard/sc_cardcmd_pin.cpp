// PIN and security-object commands of SCCard.
#include "libsmartcard/sc_card.h"

#include "labasic/lawiped.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kMaxPinLength = 0xFFFF;

// Only -1 marks a NUL-terminated PIN here; other negative lengths are refused.
constexpr ScPinLengthForm kLengthForm = ScPinLengthForm::MinusOneTerminated;

// Two PINs joined into one command body; wiped when released.
class JoinedPins {
public:
    JoinedPins(const std::uint8_t *first, int firstLength, const std::uint8_t *second, int secondLength)
        : m_bytes(static_cast<std::size_t>(firstLength + secondLength))
    {
        if (firstLength > 0)
            std::memcpy(m_bytes.data(), first, static_cast<std::size_t>(firstLength));
        if (secondLength > 0)
            std::memcpy(m_bytes.data() + firstLength, second, static_cast<std::size_t>(secondLength));
    }

    const std::uint8_t *data() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    std::uint16_t size() const { return static_cast<std::uint16_t>(m_bytes.size()); }

private:
    LaWipedBytes m_bytes;
};

bool validLengths(int a, int b)
{
    return a >= 0 && b >= 0 && a + b <= kMaxPinLength;
}

// The lengths BlockPin tries after a wrong-length answer, most likely first.
constexpr int kBlockLengths[] = {4, 8, 16, 64, 5, 6, 7, 24, 32, 40, 48, 56, 9, 10, 11, 12, 13, 14, 15, 20};

bool isListedLength(int length)
{
    for (int listed : kBlockLengths)
        if (listed == length)
            return true;
    return false;
}

// The candidate after position `index` (list first, then 1, 2, 3 ... not
// in it), within the limits (0: none); 0 past 255.
int nextBlockLength(int &index, int minimum, int maximum)
{
    constexpr int listed = static_cast<int>(sizeof kBlockLengths / sizeof kBlockLengths[0]);
    for (++index;; ++index) {
        int length;
        if (index < listed) {
            length = kBlockLengths[index];
        } else {
            length = index - listed + 1;
            if (length > 255)
                return 0;
            if (isListedLength(length))
                continue;
        }
        if ((minimum == 0 || length >= minimum) && (maximum == 0 || length <= maximum))
            return length;
    }
}

}  // namespace

int scPinLength(const std::uint8_t *pin, int length, ScPinLengthForm form)
{
    if (pin == nullptr)
        return 0;
    const bool terminated = form == ScPinLengthForm::NegativeTerminated ? length < 0 : length == -1;
    return terminated ? static_cast<int>(std::strlen(reinterpret_cast<const char *>(pin))) : length;
}

bool scIsTriesStatus(std::uint16_t sw, ScTriesStatus form)
{
    if ((sw & 0xFFF0) == 0x63C0)
        return true;
    switch (form) {
    case ScTriesStatus::With6300:
        return sw == 0x6300;
    case ScTriesStatus::With630x:
        return sw >= 0x6301 && sw <= 0x630F;
    default:
        return false;
    }
}

ScStatus scPinTriesLeft(std::uint16_t sw)
{
    const int tries = sw & 0x0F;
    return tries == 0 ? SC_E_PIN_BLOCKED : tries;
}

ScStatus scPinTriesAnswer(std::uint16_t sw, bool valueSent)
{
    return valueSent ? SC_E_VERIFY_FAILED : scPinTriesLeft(sw);
}

ScStatus SCCard::VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length)
{
    const int n = scPinLength(pin, length, kLengthForm);
    if (!validLengths(n, 0))
        return SC_E_BAD_PARAMS;
    const ScStatus rv =
        ExchangeApdu(0x00, 0x20, 0x00, reference, pin, static_cast<std::uint16_t>(n), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (scIsTriesStatus(sw, ScTriesStatus::With630x))
        return scPinTriesAnswer(sw, pin != nullptr);
    if (sw == 0x6300)
        return SC_E_VERIFY_FAILED;
    return scStatusFromSw(sw);
}

ScStatus SCCard::ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength,
                           const std::uint8_t *newPin, int newLength)
{
    if (newPin == nullptr)
        return SC_E_BAD_PARAMS;
    const int oldN = scPinLength(oldPin, oldLength, kLengthForm);
    const int newN = scPinLength(newPin, newLength, kLengthForm);
    if (!validLengths(oldN, newN))
        return SC_E_BAD_PARAMS;
    const JoinedPins body(oldPin, oldN, newPin, newN);
    const ScStatus rv =
        ExchangeApdu(0x00, 0x24, oldPin != nullptr ? 0x00 : 0x01, reference, body.data(), body.size(), nullptr,
                     nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (sw == 0x6300 || scIsTriesStatus(sw, ScTriesStatus::With630x))
        return SC_E_VERIFY_FAILED;
    return scStatusFromSw(sw);
}

ScStatus SCCard::UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength,
                            const std::uint8_t *newPin, int newLength)
{
    const int pukN = scPinLength(puk, pukLength, kLengthForm);
    const int newN = scPinLength(newPin, newLength, kLengthForm);
    if (!validLengths(pukN, newN))
        return SC_E_BAD_PARAMS;
    std::uint8_t p1 = 0x03;
    if (puk != nullptr && newPin != nullptr)
        p1 = 0x00;
    else if (puk != nullptr)
        p1 = 0x01;
    else if (newPin != nullptr)
        p1 = 0x02;
    const JoinedPins body(puk, pukN, newPin, newN);
    const ScStatus rv = ExchangeApdu(0x00, 0x2C, p1, reference, body.data(), body.size(), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (scIsTriesStatus(sw, ScTriesStatus::With630x))
        return scPinTriesAnswer(sw, puk != nullptr);
    if (sw == 0x6300)
        return SC_E_VERIFY_FAILED;
    return scStatusFromSw(sw);
}

ScStatus SCCard::BlockPin(std::uint8_t reference)
{
    SCCardInfo info;
    const ScStatus infoResult = GetCardInfo(&info);
    if (infoResult < 0)
        return infoResult;
    const int minimum = info.minPinLength;
    const int maximum = info.maxPinLength;
    std::uint8_t filler[256];
    std::memset(filler, 0x20, sizeof filler);

    int index = -1;
    int length = minimum;
    if (length == 0)
        length = nextBlockLength(index, minimum, maximum);
    bool fillerChanged = false;
    int attempts = 32;
    while (attempts > 0) {
        const ScStatus rv = ExchangeApdu(0x00, 0x20, 0x00, reference, filler, static_cast<std::uint16_t>(length),
                                         nullptr, nullptr);
        if (rv != SC_OK)
            return rv;
        const std::uint16_t sw = GetLastSw();
        if (sw == 0x6300) {
            --attempts;
        } else if ((sw & 0xFFF0) == 0x63C0) {
            // No try left is a blocked PIN.
            attempts = sw & 0x0F;
            if (attempts == 0)
                return SC_OK;
        } else if (sw == 0x6983) {
            return SC_OK;
        } else if (sw == 0x6700) {
            length = nextBlockLength(index, minimum, maximum);
            if (length == 0)
                return SC_E_PIN_NOT_BLOCKED;
        } else if (sw == 0x9000) {
            if (fillerChanged)
                return SC_E_PIN_NOT_BLOCKED;
            filler[0] = 0x21;
            fillerChanged = true;
        } else {
            return scStatusFromSw(sw);
        }
    }
    return SC_E_PIN_NOT_BLOCKED;
}

ScStatus SCCard::GetChallengeLengths(int *largest, int *preferred)
{
    if (largest != nullptr)
        *largest = 16;
    if (preferred != nullptr)
        *preferred = 8;
    return SC_OK;
}

ScStatus SCCard::CreatePin(std::uint8_t, SCPinCreation *, const std::uint8_t *, int, int)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::DeleteSecurityObject(std::uint8_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::ResetPinStatus(std::uint8_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::WriteSymmetricKey(std::uint8_t, const std::uint8_t *, std::uint32_t, int)
{
    return SC_E_UNSUPPORTED_FEATURE;
}
