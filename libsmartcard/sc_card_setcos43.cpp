// SCCard_SetCOS43: recognition by ATR, identification, application
// selection and the PIN commands with eight-byte values.
#include "libsmartcard/sc_card_setcos43.h"

#include "libsmartcard/sc_card_setcos441.h"
#include "libsmartcard/sc_filehdr_setcos43.h"

#include "labasic/lasecure.h"
#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kAtrBuffer = 100;
constexpr std::size_t kMaxAtr = 20;

struct AtrRow {
    std::size_t length;
    std::uint8_t atr[kMaxAtr];
    std::uint8_t mask[kMaxAtr];
    const char *name;
    std::uint32_t osVersion;
    std::uint32_t chipVersion;
};

constexpr AtrRow kAtrTable[] = {
    {19,
     {0x3B, 0x6F, 0x00, 0x00, 0x00, 0x67, 0x20, 0x43, 0x46, 0x49, 0x53, 0x45, 0x12, 0x52, 0x66, 0xFF, 0x81, 0x90,
      0x00},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF},
     "SetCOS 4.3.2", 0x04030200, 0x01020000},
    {20,
     {0x3B, 0x9F, 0x94, 0x40, 0x1E, 0x00, 0x67, 0x16, 0x43, 0x46, 0x49, 0x53, 0x45, 0x10, 0x52, 0x66, 0xFF, 0x81,
      0x90, 0x00},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF},
     "SetCOS 4.3.1", 0x04030100, 0x01000000},
    {18,
     {0x3B, 0x6E, 0x00, 0x00, 0x00, 0x62, 0x00, 0x43, 0x57, 0x41, 0x56, 0x41, 0x4E, 0x54, 0x10, 0x81, 0x90, 0x00},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     "SetCOS 4.3.0", 0x04030000, 0x01000000},
};

// Row 2 with an ATR byte 8 above 11 is the 4.3.1b card.
constexpr std::size_t kRow431 = 1;
constexpr std::size_t kVersionByte = 7;
constexpr std::uint8_t kLastPlain431 = 0x11;
constexpr const char *kName431b = "SetCOS 4.3.1b";
constexpr std::uint32_t kVersion431b = 0x0B;

constexpr std::size_t kPinLength = 8;
constexpr std::size_t kMaxAid = 12;

const AtrRow *matchAtr(const std::uint8_t *atr, std::size_t length)
{
    for (const AtrRow &row : kAtrTable) {
        if (length != row.length)
            continue;
        bool equal = true;
        for (std::size_t i = 0; i < length && equal; ++i)
            equal = (atr[i] & row.mask[i]) == (row.atr[i] & row.mask[i]);
        if (equal)
            return &row;
    }
    return nullptr;
}

int textLength(const std::uint8_t *value, int length)
{
    if (value == nullptr)
        return 0;
    return length == -1 ? static_cast<int>(std::strlen(reinterpret_cast<const char *>(value))) : std::max(length, 0);
}

// One or two PIN values of eight bytes each: cut, or padded with 00.
class PinBlock {
public:
    void Append(const std::uint8_t *value, int length)
    {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(textLength(value, length)), kPinLength);
        if (n != 0)
            std::memcpy(m_bytes + m_length, value, n);
        m_length += kPinLength;
    }
    PinBlock() = default;
    PinBlock(const PinBlock &) = delete;
    PinBlock &operator=(const PinBlock &) = delete;
    ~PinBlock() { laSecureZero(m_bytes, sizeof m_bytes); }

    const std::uint8_t *Data() const { return m_length != 0 ? m_bytes : nullptr; }
    std::uint16_t Length() const { return static_cast<std::uint16_t>(m_length); }

private:
    std::uint8_t m_bytes[2 * kPinLength] = {};
    std::size_t m_length = 0;
};

}  // namespace

SCCard_SetCOS43::SCCard_SetCOS43(const char *name, std::uint32_t osVersion, std::uint32_t chipVersion)
    : m_cardName(name), m_osVersion(osVersion), m_chipVersion(chipVersion)
{
}

ScStatus DetectSetCOS43Card(SCReader &reader, SCCard **pNewCard)
{
    VIDID_ASSERT_TEXT(pNewCard != nullptr, "reader && pNewCard");
    std::uint8_t atr[kAtrBuffer];
    std::uint32_t length = sizeof atr;
    const ScStatus rv = reader.GetAtr(atr, &length);
    if (rv == SC_E_INSUFFICIENT_BUFFER)
        return SC_E_CARD_UNSUPPORTED;
    if (rv != SC_OK)
        return rv;
    const AtrRow *row = matchAtr(atr, std::min<std::size_t>(length, sizeof atr));
    if (row == nullptr)
        return SC_E_CARD_UNSUPPORTED;
    const char *name = row->name;
    std::uint32_t osVersion = row->osVersion;
    if (row == &kAtrTable[kRow431] && atr[kVersionByte] > kLastPlain431) {
        name = kName431b;
        osVersion |= kVersion431b;
    }
    *pNewCard = new (std::nothrow) SCCard_SetCOS43(name, osVersion, row->chipVersion);
    return *pNewCard != nullptr ? SC_OK : SC_E_NO_MEMORY;
}

SCFileHeader *SCCard_SetCOS43::CreateFileHeader(bool fcp)
{
    return SCFileHeader_SetCOS43::Create(fcp);
}

const char *SCCard_SetCOS43::GetCardName()
{
    return m_cardName;
}

ScStatus SCCard_SetCOS43::GetOsVersion()
{
    return static_cast<ScStatus>(m_osVersion);
}

ScStatus SCCard_SetCOS43::GetChipVersion()
{
    return static_cast<ScStatus>(m_chipVersion);
}

ScStatus SCCard_SetCOS43::GetCardInfo(SCCardInfo *info)
{
    VIDID_ASSERT(info);
    std::memset(info, 0, sizeof *info);
    info->minPinLength = 4;
    info->maxPinLength = 8;
    info->pinPadByte = 0xFF;
    info->memorySize = 0x00008000;
    info->flags = 0x00007110;
    info->algorithms = 0x00038054;
    info->minRsaBits = 512;
    info->maxRsaBits = 1056;
    info->driverWord1 = 2;
    info->driverWord2 = 183;
    info->cardType = SC_CARD_TYPE_SETCOS43;
    info->variant = static_cast<std::int32_t>(m_osVersion);
    return SC_OK;
}

ScStatus SCCard_SetCOS43::GetCardType(int *variant)
{
    if (variant != nullptr)
        *variant = static_cast<int>(m_osVersion);
    return static_cast<ScStatus>(SC_CARD_TYPE_SETCOS43);
}

ScStatus SCCard_SetCOS43::ListFiles(std::uint16_t *ids, int count)
{
    return scSetCosListFiles(*this, ids, count);
}

ScStatus SCCard_SetCOS43::SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                                            SCFileHeader **header)
{
    // The card knows no next or previous occurrence.
    if ((p2 & 0x03) == 0x01 || (p2 & 0x03) == 0x03)
        return SC_E_UNSUPPORTED_FEATURE;
    return SCCard::SelectApplication(aid, static_cast<std::uint8_t>(std::min<std::size_t>(length, kMaxAid)), p2,
                                     header);
}

ScStatus SCCard_SetCOS43::VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length)
{
    PinBlock block;
    if (pin != nullptr)
        block.Append(pin, length);
    const ScStatus rv = ExchangeApdu(0x00, 0x20, 0x00, reference, block.Data(), block.Length(), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (scIsTriesStatus(sw, ScTriesStatus::Only63Cx))
        return scPinTriesAnswer(sw, pin != nullptr);
    if (sw == 0x6300 && pin == nullptr)
        return SC_E_UNSUPPORTED_FEATURE;
    return scStatusFromSw(sw);
}

ScStatus SCCard_SetCOS43::ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength,
                                    const std::uint8_t *newPin, int newLength)
{
    PinBlock block;
    if (textLength(oldPin, oldLength) != 0 || textLength(newPin, newLength) != 0) {
        block.Append(oldPin, oldLength);
        block.Append(newPin, newLength);
    }
    const ScStatus rv = ExchangeApdu(0x00, 0x24, 0x00, reference, block.Data(), block.Length(), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    return scIsTriesStatus(GetLastSw(), ScTriesStatus::Only63Cx) ? SC_E_VERIFY_FAILED : scStatusFromSw(GetLastSw());
}

ScStatus SCCard_SetCOS43::UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength,
                                     const std::uint8_t *newPin, int newLength)
{
    if ((puk != nullptr) != (newPin != nullptr))
        return SC_E_UNSUPPORTED_FEATURE;
    PinBlock block;
    if (puk != nullptr) {
        block.Append(puk, pukLength);
        block.Append(newPin, newLength);
    }
    const ScStatus rv = ExchangeApdu(0x00, 0x2C, 0x00, reference, block.Data(), block.Length(), nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    const std::uint16_t sw = GetLastSw();
    if (scIsTriesStatus(sw, ScTriesStatus::Only63Cx))
        return scPinTriesAnswer(sw, puk != nullptr);
    return scStatusFromSw(sw);
}
