// SCCard_SetCOS441: recognition by ATR, identification, file listing,
// application selection and the card identifier.
#include "libsmartcard/sc_card_setcos441.h"

#include "libsmartcard/sc_filehdr_setcos441.h"
#include "libsmartcard/sc_tlv.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kAtrLength = 22;
constexpr std::uint32_t kAtrBuffer = 100;

struct AtrRow {
    const char *name;
    std::uint8_t atr[kAtrLength];
    std::uint8_t mask[kAtrLength];
    std::uint32_t osVersion;
    std::uint32_t chipVersion;
};

// TA1, the life-cycle byte and the check byte are masked; the BAD rows take
// either chip byte 10 or 11 and a status byte 6x in the historical bytes.
constexpr AtrRow kAtrTable[] = {
    {"SetCOS 4.4.1a",
     {0x3B, 0x9F, 0x00, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05, 0x01, 0x46, 0x49, 0x53, 0x45, 0x31, 0xC8,
      0x00, 0x90, 0x00, 0x00},
     {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0xFF, 0xFF, 0x00},
     0x040401A2, 0x01050000},
    {"SetCOS 4.4.1b",
     {0x3B, 0x9F, 0x00, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x11, 0x44, 0x05, 0x01, 0x46, 0x49, 0x53, 0x45, 0x31, 0xC8,
      0x00, 0x90, 0x00, 0x00},
     {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0xFF, 0xFF, 0x00},
     0x040401B1, 0x01050000},
    {"SetCOS 4.4.1BAD",
     {0x3B, 0x9F, 0x00, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05, 0x01, 0x46, 0x49, 0x53, 0x45, 0x31, 0xC8,
      0x00, 0x60, 0x00, 0x00},
     {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0xF0, 0x00, 0x00},
     0x040401A2, 0x01050000},
    {"SetCOS 4.4.1a Q",
     {0x3B, 0x9F, 0x00, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05, 0x01, 0x51, 0x4E, 0x5A, 0x4C, 0x31, 0xC8,
      0x60, 0x90, 0x00, 0x00},
     {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x60, 0xFF, 0xFF, 0x00},
     0x040401A2, 0x01050000},
    {"SetCOS 4.4.1b Q",
     {0x3B, 0x9F, 0x00, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x11, 0x44, 0x05, 0x01, 0x51, 0x4E, 0x5A, 0x4C, 0x31, 0xC8,
      0x60, 0x90, 0x00, 0x00},
     {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x60, 0xFF, 0xFF, 0x00},
     0x040401B1, 0x01050000},
    {"SetCOS 4.4.1BADQ",
     {0x3B, 0x9F, 0x00, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05, 0x01, 0x51, 0x4E, 0x5A, 0x4C, 0x31, 0xC8,
      0x60, 0x60, 0x00, 0x00},
     {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x60, 0x60, 0x00, 0x00},
     0x040401A2, 0x01050000},
};
constexpr int kRows = static_cast<int>(sizeof kAtrTable / sizeof kAtrTable[0]);

// Rows 2 and 5 (the BAD chips) and the b rows differ in their capabilities.
bool isBadChip(int variant)
{
    return variant == 2 || variant == 5;
}

bool isBRow(int variant)
{
    return variant == 1 || variant == 4;
}

int matchAtr(const std::uint8_t *atr, std::uint32_t length)
{
    if (length != kAtrLength)
        return -1;
    for (int row = 0; row < kRows; ++row) {
        const AtrRow &r = kAtrTable[row];
        bool equal = true;
        for (std::size_t i = 0; i < kAtrLength && equal; ++i)
            equal = (atr[i] & r.mask[i]) == (r.atr[i] & r.mask[i]);
        if (equal)
            return row;
    }
    return -1;
}

constexpr std::uint16_t kListResponse = 256;
constexpr std::uint32_t kCardIdLength = 16;
constexpr std::uint32_t kSerialSource = 128;
constexpr unsigned kIssuerDataTag = 5;
constexpr unsigned kPreIssuingTag = 6;
constexpr unsigned kSerialInIssuerTag = 0x0C;

}  // namespace

SCCard_SetCOS441::SCCard_SetCOS441(int variant) : m_variant(variant) {}

ScStatus DetectSetCos441Card(SCReader &reader, SCCard **pNewCard)
{
    VIDID_ASSERT_TEXT(pNewCard != nullptr, "reader && pNewCard");
    std::uint8_t atr[kAtrBuffer];
    std::uint32_t length = sizeof atr;
    const ScStatus rv = reader.GetAtr(atr, &length);
    if (rv == SC_E_INSUFFICIENT_BUFFER)
        return SC_E_CARD_UNSUPPORTED;
    if (rv != SC_OK)
        return rv;
    const int row = matchAtr(atr, std::min<std::uint32_t>(length, sizeof atr));
    if (row < 0)
        return SC_E_CARD_UNSUPPORTED;
    *pNewCard = new (std::nothrow) SCCard_SetCOS441(row);
    return *pNewCard != nullptr ? SC_OK : SC_E_NO_MEMORY;
}

SCFileHeader *SCCard_SetCOS441::CreateFileHeader(bool fcp)
{
    return SCFileHeader_SetCOS441::Create(fcp);
}

const char *SCCard_SetCOS441::GetCardName()
{
    return m_variant >= 0 && m_variant < kRows ? kAtrTable[m_variant].name : "Unknown";
}

ScStatus SCCard_SetCOS441::GetOsVersion()
{
    return m_variant >= 0 && m_variant < kRows ? static_cast<ScStatus>(kAtrTable[m_variant].osVersion) : 0;
}

ScStatus SCCard_SetCOS441::GetChipVersion()
{
    return m_variant >= 0 && m_variant < kRows ? static_cast<ScStatus>(kAtrTable[m_variant].chipVersion) : 0;
}

ScStatus SCCard_SetCOS441::GetCardInfo(SCCardInfo *info)
{
    VIDID_ASSERT(info);
    std::memset(info, 0, sizeof *info);
    info->minPinLength = 4;
    info->maxPinLength = 8;
    info->pinPadByte = 0x00;
    info->memorySize = 0x00008000;
    info->flags = isBadChip(m_variant) ? 0x00012310 : 0x00012311;
    // Bit 2: private keys can be imported (the b chips only).
    info->algorithms = isBRow(m_variant) ? 0x00038055 : 0x00038051;
    info->minRsaBits = 512;
    info->maxRsaBits = 1024;
    info->driverWord1 = 2;
    info->driverWord2 = 128;
    info->cardType = SC_CARD_TYPE_SETCOS441;
    info->variant = m_variant;
    return SC_OK;
}

ScStatus SCCard_SetCOS441::GetCardType(int *variant)
{
    if (variant != nullptr)
        *variant = m_variant;
    return static_cast<ScStatus>(SC_CARD_TYPE_SETCOS441);
}

ScStatus scSetCosListFiles(SCCard &card, std::uint16_t *ids, int count)
{
    SCReader *reader = card.GetConnectedReader();
    if (reader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    if (ids != nullptr && count < 0)
        return SC_E_BAD_PARAMS;
    std::uint32_t le = ids == nullptr || count >= 128 ? kListResponse : static_cast<std::uint32_t>(2 * count);
    le = std::min(le, reader->GetMaxResponseLength()) & ~1u;
    if (le == 0)
        le = 2;
    std::uint8_t response[kListResponse];
    std::uint16_t received = static_cast<std::uint16_t>(std::min<std::uint32_t>(le, sizeof response));
    const ScStatus rv = card.ExchangeApdu(0x80, 0xAA, 0x00, 0x00, nullptr, 0, response, &received);
    if (rv != SC_OK)
        return rv;
    if (card.GetLastSw() == 0x6A82)
        return 0;
    if (card.GetLastSw() != 0x9000)
        return scStatusFromSw(card.GetLastSw());
    int listed = received / 2;
    if (ids != nullptr) {
        listed = std::min(listed, count);
        for (int i = 0; i < listed; ++i)
            ids[i] = static_cast<std::uint16_t>(response[2 * i] << 8 | response[2 * i + 1]);
    }
    return listed;
}

ScStatus SCCard_SetCOS441::ListFiles(std::uint16_t *ids, int count)
{
    return scSetCosListFiles(*this, ids, count);
}

ScStatus SCCard_SetCOS441::SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                                             SCFileHeader **header)
{
    const std::uint8_t occurrence = p2 & 0x03;
    return SCCard::SelectApplication(aid, length,
                                     header != nullptr ? occurrence : static_cast<std::uint8_t>(occurrence | 0x0C),
                                     header);
}

ScStatus SCCard_SetCOS441::ActivateCard()
{
    return SC_E_ALREADY_INITIALIZED;
}

ScStatus SCCard_SetCOS441::WriteCardId(const std::uint8_t *id, std::uint32_t length)
{
    VIDID_ASSERT_TEXT(id != nullptr, "cardId != NULL");
    if (length > kCardIdLength)
        return SC_E_TOO_MUCH_DATA;
    std::uint8_t padded[kCardIdLength] = {};
    std::memcpy(padded, id, length);
    const ScStatus rv = PutData(0x01, 0x11, padded, sizeof padded);
    return rv == scStatusFromSw(0x6A85) ? SC_E_ALREADY_INITIALIZED : rv;
}

ScStatus SCCard_SetCOS441::GetCardData(std::uint8_t *buffer, std::uint32_t length)
{
    if (buffer == nullptr)
        return static_cast<ScStatus>(kCardIdLength);
    if (length < kCardIdLength)
        return SC_E_INSUFFICIENT_BUFFER;
    std::uint8_t response[kCardIdLength];
    std::uint16_t received = sizeof response;
    const ScStatus rv = ExchangeApdu(0x00, 0xCA, 0x01, 0x81, nullptr, 0, response, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    received = std::min<std::uint16_t>(received, sizeof response);
    if (std::all_of(response, response + received, [](std::uint8_t b) { return b == 0; }))
        return SC_E_NO_REFERENCED_DATA;
    std::memcpy(buffer, response, received);
    return received;
}

ScStatus SCCard_SetCOS441::GetSerialNumber(std::uint8_t *buffer, std::uint32_t length)
{
    std::uint8_t data[kSerialSource];
    const ScStatus rv = GetCardData(data, sizeof data);
    if (rv < 0)
        return rv;
    const std::size_t dataLength = static_cast<std::size_t>(rv);
    const std::uint8_t *value = nullptr;
    std::size_t valueLength = 0;
    unsigned firstTag = 0;
    if (compactTlvHeader(data, dataLength, &firstTag, nullptr) && firstTag == kIssuerDataTag)
        value = compactTlvFind(data + 1, dataLength - 1, kSerialInIssuerTag, &valueLength);
    if (value == nullptr)
        value = compactTlvFind(data, dataLength, kPreIssuingTag, &valueLength);
    if (value == nullptr)
        value = compactTlvFind(data, dataLength, kIssuerDataTag, &valueLength);
    if (value == nullptr) {
        value = data;
        valueLength = dataLength;
    }
    if (buffer == nullptr)
        return static_cast<ScStatus>(valueLength);
    if (valueLength > length)
        return SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, value, valueLength);
    return static_cast<ScStatus>(valueLength);
}
