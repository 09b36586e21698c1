// SCCard_QVX: recognition, card information and life cycle, the card's
// clock, card record and identity, card data and serial number.
#include "libsmartcard/sc_card_qvx.h"
#include "libsmartcard/sc_cardfactory.h"

#include "libsmartcard/sc_reader.h"

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

namespace {

constexpr std::uint8_t kCla = 0xA0;
constexpr std::uint8_t kInsCardData = 0x12;
constexpr std::uint8_t kInsSerialFirst = 0x26;
constexpr std::uint8_t kInsSerialSecond = 0x28;
constexpr std::uint8_t kInsCardRecord = 0x3E;
constexpr std::uint8_t kInsClock = 0x40;
constexpr std::uint8_t kInsCardState = 0x42;
constexpr std::uint8_t kInsCardIdentity = 0x4A;
constexpr std::uint8_t kInsChangePin = 0x58;
constexpr std::uint8_t kInsVerifyPin = 0x74;
constexpr std::uint8_t kInsErase = 0x80;

constexpr std::uint32_t kCardRecordLength = 17;
constexpr std::uint32_t kCardIdentityLength = 152;
constexpr std::uint32_t kCardDataLength = 64;
constexpr std::uint32_t kSerialHalf = 8;

constexpr int kStateErased = 2;
constexpr int kStateInitialised = 3;

// ATRs of exactly ten bytes; a byte matches when (ATR AND mask) equals
// (pattern AND mask).
constexpr std::size_t kAtrLength = 10;
constexpr std::size_t kMaxAtr = 33;
constexpr std::uint8_t kAtrMask[kAtrLength] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFE};
// Row 0 "QVX 4.0", row 1 "QVX 4.0 (Alfa)".
constexpr std::uint8_t kAtrRows[][kAtrLength] = {
    {0x3B, 0x75, 0x11, 0x00, 0xFF, 0x14, 0x02, 0x04, 0xA5, 0x00},
    {0x3B, 0x75, 0x11, 0x00, 0xFF, 0x14, 0x02, 0x04, 0x2D, 0x00},
};
constexpr std::size_t kAtrChunkSize = 5;
constexpr std::size_t kAtrLifeCycle = 6;

constexpr std::uint8_t kClockTag[4] = {'P', 'C', 'C', 'T'};

int matchAtr(const std::uint8_t *atr, std::uint32_t length)
{
    if (length != kAtrLength)
        return -1;
    for (std::size_t row = 0; row < std::size(kAtrRows); ++row) {
        bool same = true;
        for (std::size_t i = 0; i < kAtrLength && same; ++i)
            same = (atr[i] & kAtrMask[i]) == (kAtrRows[row][i] & kAtrMask[i]);
        if (same)
            return static_cast<int>(row);
    }
    return -1;
}

constexpr ScStatus swStatus(std::uint16_t sw)
{
    return scStatusFromSw(sw);
}

}  // namespace

std::uint8_t qvxAccessByte(std::uint32_t accessTemplate)
{
    const auto condition = [accessTemplate](int always, int userPin, int systemKey) -> std::uint8_t {
        if (accessTemplate & (1u << always))
            return 0;
        if (accessTemplate & (1u << userPin))
            return 1;
        if (accessTemplate & (1u << systemKey))
            return 2;
        return 3;
    };
    return static_cast<std::uint8_t>(condition(0, 4, 12) | condition(1, 5, 13) << 2);
}

ScStatus DetectQvxCard(SCReader &reader, SCCard **pNewCard)
{
    VIDID_ASSERT_TEXT(pNewCard != nullptr, "reader && pNewCard");
    std::uint8_t atr[kMaxAtr];
    std::uint32_t atrLength = sizeof atr;
    const ScStatus atrResult = scDetectionAtr(reader, atr, &atrLength);
    if (atrResult != SC_OK)
        return atrResult;
    const int row = matchAtr(atr, atrLength);
    if (row < 0)
        return SC_E_CARD_UNSUPPORTED;

    std::unique_ptr<SCCard_QVX> card(new (std::nothrow) SCCard_QVX());
    if (!card)
        return SC_E_NO_MEMORY;
    card->AttachReader(&reader, false);
    const ScStatus clock = card->SetCardClock();
    card->DetachReader();
    // The clock may fail on a card that works; not on one that is gone.
    if (clock == SC_E_NO_SMARTCARD || clock == SC_E_NO_READER_SUBSYSTEM)
        return clock;
    card->m_currentNumber = SC_QVX_MASTER_FILE;
    card->m_directory.Clear();
    card->m_chunkSize = atr[kAtrChunkSize];
    card->m_cardState = atr[kAtrLifeCycle] == 0x02 ? kStateInitialised : -1;
    card->m_atrRow = row;
    *pNewCard = card.release();
    return SC_OK;
}

SCCard_QVX::SCCard_QVX() = default;

ScStatus SCCard_QVX::OnReconnect(std::uint32_t flags)
{
    const ScStatus rv = SCCard::OnReconnect(flags);
    SetCardClock();
    return rv;
}

SCFileHeader *SCCard_QVX::CreateFileHeader(bool fcp)
{
    return SCFileHeader_QVX::Create(fcp);
}

const char *SCCard_QVX::GetCardName()
{
    return "QVX 4.0";
}

ScStatus SCCard_QVX::GetOsVersion()
{
    return 0x04000000;
}

ScStatus SCCard_QVX::GetChipVersion()
{
    return static_cast<ScStatus>(0x8916160Au);
}

ScStatus SCCard_QVX::GetCardInfo(SCCardInfo *info)
{
    VIDID_ASSERT(info);
    wipeMemory(info, sizeof *info);
    info->minPinLength = 8;
    info->maxPinLength = 8;
    info->pinPadByte = 0x00;
    info->reserved0 = 0xFF;
    info->memorySize = 4096;
    info->flags = 0x00023001;
    info->reserved2 = 1;
    info->cardType = SC_CARD_TYPE_QVX;
    info->variant = -1;
    return SC_OK;
}

ScStatus SCCard_QVX::GetCardType(int *variant)
{
    if (variant != nullptr)
        *variant = -1;
    return static_cast<ScStatus>(SC_CARD_TYPE_QVX);
}

ScStatus SCCard_QVX::GetLifeCycleState()
{
    if (m_cardState == -1) {
        std::uint8_t state = 0;
        const ScStatus rv = readByte(kInsCardState, &state);
        if (rv != SC_OK)
            return rv;
        m_cardState = state;
    }
    return m_cardState >= 1 && m_cardState <= 3 ? m_cardState : -1;
}

ScStatus SCCard_QVX::GetFreeMemory()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::InstallApplet(const std::uint8_t *block, std::uint32_t length)
{
    if (length != kCardRecordLength)
        return SC_E_INVALID_DATA_LENGTH;
    if (block == nullptr)
        return SC_E_BAD_PARAMS;
    const ScStatus rv = writeChunked(kInsCardRecord, block, length, 0x00, 0x00);
    if (rv == SC_OK)
        m_cardState = kStateInitialised;
    else if (rv == swStatus(0x6985))
        return SC_E_ALREADY_INITIALIZED;
    else if (rv == swStatus(0x6B0B))
        return SC_E_INVALID_DATA_VALUE;
    return rv;
}

ScStatus SCCard_QVX::EraseCard()
{
    const ScStatus rv = SendCommand(kCla, kInsErase, 0x00, 0x00, nullptr, 0);
    if (rv == swStatus(0x6985))
        return SC_E_ALREADY_INITIALIZED;
    if (rv != SC_OK)
        return rv;
    const ScStatus clock = SetCardClock();
    m_cardState = clock == SC_OK ? kStateErased : -1;
    m_directory.Clear();
    return clock;
}

ScStatus SCCard_QVX::WriteCardId(const std::uint8_t *id, std::uint32_t length)
{
    if (length != kCardIdentityLength)
        return SC_E_INVALID_DATA_LENGTH;
    if (id == nullptr)
        return SC_E_BAD_PARAMS;
    if (id[16] < 3 || id[16] > 7)
        return SC_E_INVALID_DATA_VALUE;
    const ScStatus rv = writeChunked(kInsCardIdentity, id, length, 0x00, 0x00);
    switch (rv) {
    case SC_OK:
        m_cardState = kStateInitialised;
        return SC_OK;
    case swStatus(0x6985):
        return SC_E_ALREADY_INITIALIZED;
    case swStatus(0x6B02):
        return SC_E_VERIFY_FAILED;
    case swStatus(0x6B0B):
        return SC_E_INVALID_DATA_VALUE;
    case swStatus(0x6B0C):
        return SC_E_PIN_BLOCKED;
    default:
        return rv;
    }
}

ScStatus SCCard_QVX::GetCardData(std::uint8_t *buffer, std::uint32_t length)
{
    if (buffer == nullptr)
        return static_cast<ScStatus>(kCardDataLength);
    if (length < kCardDataLength)
        return SC_E_INSUFFICIENT_BUFFER;
    std::uint8_t data[kCardDataLength] = {};
    const ScStatus rv = readWithContinuation(kInsCardData, data, sizeof data, 0x00, 0x00);
    if (rv < 0 && rv != SC_E_INSUFFICIENT_BUFFER)
        return rv;
    std::memcpy(buffer, data, sizeof data);
    return static_cast<ScStatus>(kCardDataLength);
}

ScStatus SCCard_QVX::GetSerialNumber(std::uint8_t *buffer, std::uint32_t length)
{
    std::uint8_t serial[2 * kSerialHalf] = {};
    ScStatus rv = readWithContinuation(kInsSerialFirst, serial, kSerialHalf, 0x00, 0x00);
    if (rv < 0 && rv != SC_E_INSUFFICIENT_BUFFER)
        return rv;
    std::uint32_t total = sizeof serial;
    rv = readWithContinuation(kInsSerialSecond, serial + kSerialHalf, kSerialHalf, 0x00, 0x00);
    if (rv == swStatus(0x6985))
        total = kSerialHalf;
    else if (rv < 0 && rv != SC_E_INSUFFICIENT_BUFFER)
        return rv;
    if (buffer == nullptr)
        return static_cast<ScStatus>(total);
    if (length < total)
        return SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, serial, total);
    return static_cast<ScStatus>(total);
}

bool SCCard_QVX::IsSensitiveCommand(const std::uint8_t *header, std::size_t length)
{
    if (SCCard::IsSensitiveCommand(header, length))
        return true;
    return header != nullptr && length >= 2 && header[0] == kCla &&
           (header[1] == kInsVerifyPin || header[1] == kInsChangePin);
}

ScStatus SCCard_QVX::SetCardClock(const std::uint32_t *time, const std::uint8_t *tag)
{
    const std::uint32_t seconds =
        time != nullptr ? *time : static_cast<std::uint32_t>(std::time(nullptr)) - SC_QVX_CLOCK_EPOCH;
    std::uint8_t body[8] = {static_cast<std::uint8_t>(seconds >> 24), static_cast<std::uint8_t>(seconds >> 16),
                            static_cast<std::uint8_t>(seconds >> 8), static_cast<std::uint8_t>(seconds)};
    std::memcpy(body + 4, tag != nullptr ? tag : kClockTag, 4);
    return SendCommand(kCla, kInsClock, 0x00, 0x00, body, sizeof body);
}
