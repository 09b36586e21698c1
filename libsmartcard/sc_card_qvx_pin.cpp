// SCCard_QVX: PIN verification, its try counter and PIN change.
#include "libsmartcard/sc_card_qvx.h"

#include "labasic/lasecure.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kCla = 0xA0;
constexpr std::uint8_t kInsTriesLeft = 0x24;
constexpr std::uint8_t kInsChangePin = 0x58;
constexpr std::uint8_t kInsVerifyPin = 0x74;
constexpr std::size_t kPinBlock = 8;

// PINs of the card: 8 bytes, zero-padded or cut; wiped when released.
class PinBlocks {
public:
    PinBlocks() = default;
    PinBlocks(const PinBlocks &) = delete;
    PinBlocks &operator=(const PinBlocks &) = delete;
    ~PinBlocks() { laSecureZero(m_bytes, sizeof m_bytes); }

    // Puts the PIN (length -1: NUL-terminated) into block `index`.
    bool Put(std::size_t index, const std::uint8_t *pin, int length)
    {
        if (pin == nullptr)
            return length <= 0;
        if (length == -1)
            length = static_cast<int>(std::strlen(reinterpret_cast<const char *>(pin)));
        if (length < 0)
            return false;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), kPinBlock);
        std::memcpy(m_bytes + index * kPinBlock, pin, n);
        return true;
    }
    const std::uint8_t *Data() const { return m_bytes; }

private:
    std::uint8_t m_bytes[2 * kPinBlock] = {};
};

ScStatus pinResult(std::uint16_t sw)
{
    switch (sw) {
    case 0x6B03:
        return SC_E_PIN_BLOCKED;
    case 0x6B04:
        return SC_E_VERIFY_FAILED;
    default:
        return scStatusFromSw(sw);
    }
}

}  // namespace

ScStatus SCCard_QVX::VerifyPin(std::uint8_t, const std::uint8_t *pin, int length)
{
    if (pin == nullptr) {
        std::uint8_t tries = 0;
        const ScStatus rv = readByte(kInsTriesLeft, &tries);
        if (rv == scStatusFromSw(0x6B03))
            return SC_E_PIN_BLOCKED;
        if (rv != SC_OK)
            return rv;
        return tries == 0 ? SC_E_PIN_BLOCKED : tries;
    }
    PinBlocks block;
    if (!block.Put(0, pin, length))
        return SC_E_BAD_PARAMS;
    const ScStatus rv = ExchangeApdu(kCla, kInsVerifyPin, 0x00, 0x00, block.Data(), kPinBlock, nullptr, nullptr);
    return rv != SC_OK ? rv : pinResult(GetLastSw());
}

ScStatus SCCard_QVX::ChangePin(std::uint8_t, const std::uint8_t *oldPin, int oldLength, const std::uint8_t *newPin,
                               int newLength)
{
    PinBlocks blocks;
    if (newPin == nullptr || !blocks.Put(0, oldPin, oldLength) || !blocks.Put(1, newPin, newLength))
        return SC_E_BAD_PARAMS;
    const ScStatus rv =
        ExchangeApdu(kCla, kInsChangePin, 0x00, 0x00, blocks.Data(), 2 * kPinBlock, nullptr, nullptr);
    return rv != SC_OK ? rv : pinResult(GetLastSw());
}
