// SCCard_IAS: detection, the variant table, card identity and information,
// the applet's selection and the card manager's CPLC.
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_cardfactory.h"

#include "libsmartcard/sc_atr.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_tlv.h"

#include "libutils/src/vidid.h"

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kMaxAtr = 36;
constexpr std::size_t kAtrLength = 22;
constexpr std::uint32_t kChipVersion = 0x050E1100;
constexpr std::uint8_t kIsdPartialAid[7] = {0xA0, 0x00, 0x00, 0x01, 0x51, 0x00, 0x00};

struct VariantRow {
    const char *name;
    std::uint8_t atr[kAtrLength];
    std::size_t length;
    int value;
};

// The mask of the rows: any low nibble of the life-cycle byte, any TCK.
constexpr std::uint8_t kMask[kAtrLength] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x00};

constexpr VariantRow kVariants[] = {
    {"IAS-ECC",
     {0x3B, 0xDB, 0x96, 0x00, 0x80, 0xB1, 0xFE, 0x45, 0x1F, 0x83, 0x00,
      0x31, 0xE8, 0x54, 0x27, 0xE6, 0x04, 0x00, 0x07, 0x90, 0x00, 0x84},
     kAtrLength,
     0},
    {"IAS-ECC V8",
     {0x3B, 0xDB, 0x96, 0x00, 0x80, 0xB1, 0xFE, 0x45, 0x1F, 0x83, 0x00,
      0x31, 0xE8, 0x54, 0x27, 0xE6, 0x05, 0x00, 0x07, 0x90, 0x00, 0x85},
     kAtrLength,
     1},
    {"Oberthur IAS-ECC",
     {0x3B, 0xDB, 0x96, 0x00, 0x80, 0xB1, 0xFE, 0x45, 0x1F, 0x83, 0x00,
      0x31, 0xC0, 0x64, 0x1F, 0x18, 0x01, 0x00, 0x07, 0x90, 0x00, 0x5F},
     kAtrLength,
     50},
    {"ECC-IAS other", {}, 0, 200},
};
constexpr int kVariantCount = sizeof kVariants / sizeof kVariants[0];
constexpr int kOtherVariant = kVariantCount - 1;
constexpr int kVariantV8 = 1;
constexpr int kVariantOberthur = 2;

constexpr std::uint8_t kIssuerDataFirst[4] = {0x27, 0xE6, 0x04, 0x00};
constexpr std::uint8_t kIssuerDataV8[4] = {0x27, 0xE6, 0x05, 0x00};
constexpr std::uint8_t kPreIssuingOberthur[4] = {0x1F, 0x18, 0x01, 0x00};

bool rowMatches(const VariantRow &row, const std::uint8_t *atr, std::size_t length)
{
    if (row.length == 0 || row.length != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if ((atr[i] & kMask[i]) != (row.atr[i] & kMask[i]))
            return false;
    return true;
}

bool compactValueIs(const std::uint8_t *bytes, std::size_t count, unsigned tag, const std::uint8_t (&value)[4])
{
    std::size_t valueLength = 0;
    const std::uint8_t *found = compactTlvFind(bytes, count, tag, &valueLength);
    return found != nullptr && valueLength == 4 && std::memcmp(found, value, 4) == 0;
}

// The status indicator's life-cycle byte, three positions before the end of
// category-00 historical bytes; 0 when the ATR has none.
std::uint8_t lifeCycleOf(const std::uint8_t *atr, std::size_t length)
{
    const std::uint8_t *historical = nullptr;
    std::size_t count = 0;
    if (!parseAtr(atr, length, &historical, &count, nullptr, nullptr) || historical == nullptr || count <= 3 ||
        historical[0] != 0x00)
        return 0;
    return historical[count - 3];
}

}  // namespace

SCCard_IAS::SCCard_IAS() : m_freeMemory(-1), m_appletState(0), m_osVersion(0xFFFFFFFF), m_chipVersion(0xFFFFFFFF),
                           m_variant(-1)
{
    std::memcpy(m_defaultAid, kAppletAid, sizeof kAppletAid);
    m_defaultAidLen = sizeof kAppletAid;
}

ScStatus SCCard_IAS::DetectIasCard(SCReader &reader, SCCard **pNewCard)
{
    VIDID_ASSERT_TEXT(pNewCard != nullptr, "reader && pNewCard");
    *pNewCard = nullptr;
    std::uint8_t atr[kMaxAtr];
    std::uint32_t atrLength = sizeof atr;
    const ScStatus rv = scDetectionAtr(reader, atr, &atrLength);
    if (rv != SC_OK)
        return rv;

    int variant = 0;
    while (variant < kOtherVariant && !rowMatches(kVariants[variant], atr, atrLength))
        ++variant;
    const bool noRowMatched = variant == kOtherVariant;
    const std::uint8_t lifeCycle = lifeCycleOf(atr, atrLength);

    const std::uint8_t *historical = nullptr;
    std::size_t count = 0;
    if (variant == kOtherVariant && parseAtr(atr, atrLength, &historical, &count, nullptr, nullptr) &&
        historical != nullptr && count != 0) {
        const std::size_t skip = historical[0] == 0x00 ? 1 : 0;
        if (compactValueIs(historical + skip, count - skip, 5, kIssuerDataFirst))
            variant = 0;
        else if (compactValueIs(historical + skip, count - skip, 5, kIssuerDataV8))
            variant = kVariantV8;
        else if (compactValueIs(historical + skip, count - skip, 6, kPreIssuingOberthur))
            variant = kVariantOberthur;
    }
    bool selected = variant < kVariantOberthur;
    if (!selected) {
        selected = ProbeApplicationOnReader(reader, kAppletAid, sizeof kAppletAid);
        if (!selected && noRowMatched)
            return SC_E_CARD_UNSUPPORTED;
    }
    SCCard_IAS *card = new (std::nothrow) SCCard_IAS();
    if (card == nullptr)
        return SC_E_NO_MEMORY;
    card->m_variant = variant;
    if (selected) {
        std::memcpy(card->m_selectedAid, kAppletAid, sizeof kAppletAid);
        card->m_selectedAidLen = sizeof kAppletAid;
    }
    card->setLifeCycleByte(lifeCycle);
    *pNewCard = card;
    return SC_OK;
}

SCFileHeader *SCCard_IAS::CreateFileHeader(bool fcp)
{
    return SCFileHeader_IAS::Create(fcp);
}

const char *SCCard_IAS::GetCardName()
{
    return m_variant >= 0 && m_variant < kVariantCount ? kVariants[m_variant].name : "Unknown";
}

ScStatus SCCard_IAS::GetOsVersion()
{
    if (m_osVersion == 0xFFFFFFFF)
        m_osVersion = m_variant == kVariantV8 ? 0x08000100u
                                              : 0x07000000u | (static_cast<std::uint32_t>(m_variant) << 8);
    return static_cast<ScStatus>(m_osVersion);
}

ScStatus SCCard_IAS::GetChipVersion()
{
    if (m_chipVersion == 0xFFFFFFFF)
        m_chipVersion = kChipVersion;
    return static_cast<ScStatus>(m_chipVersion);
}

ScStatus SCCard_IAS::GetCardInfo(SCCardInfo *info)
{
    VIDID_ASSERT(info);
    std::memset(info, 0, sizeof *info);
    info->cardType = SC_CARD_TYPE_IAS_ECC;
    info->variant = -1;
    if (m_variant < 0 || m_variant >= kVariantCount)
        return SC_OK;
    info->minPinLength = 4;
    info->maxPinLength = 127;
    info->pinPadByte = 0xFF;
    info->memorySize = 0x00020000;
    info->flags = 0x03730111;
    info->algorithms = 0x0C01805D;
    info->minRsaBits = 1024;
    info->maxRsaBits = 2048;
    info->driverWord1 = 17;
    info->driverWord2 = 256;
    info->curveAlgorithms = 0x08000011;
    info->minCurveBits = 160;
    info->maxCurveBits = 521;
    info->thirdAlgorithms = 0x08000032;
    info->variant = kVariants[m_variant].value;
    return SC_OK;
}

ScStatus SCCard_IAS::GetCardType(int *variant)
{
    if (variant != nullptr)
        *variant = m_variant >= 0 && m_variant < kVariantCount ? kVariants[m_variant].value : -1;
    return static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC);
}

ScStatus SCCard_IAS::RefreshLifeCycleFromAtr()
{
    VIDID_ASSERT_TEXT(GetConnectedReader() != nullptr, "m_pConnectedReader");
    std::uint8_t atr[64];
    std::uint32_t atrLength = sizeof atr;
    const ScStatus rv = GetConnectedReader()->GetAtr(atr, &atrLength);
    if (rv != SC_OK)
        return rv;
    setLifeCycleByte(lifeCycleOf(atr, atrLength));
    return SC_OK;
}

std::int32_t SCCard_IAS::GetAtrLifeCycle() const
{
    const std::int32_t lifeCycle = (m_appletState >> 8) & 0xFF;
    return lifeCycle == 0x0F ? (lifeCycle << 8) | 1 : lifeCycle << 8;
}

ScStatus SCCard_IAS::SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                                       SCFileHeader **header)
{
    const ScStatus rv = SCCard_GlobalPlatform::SelectApplication(aid, length, p2, header);
    if (rv != scStatusFromSw(0x6A86) || p2 > 0x03)
        return rv;
    return SCCard_GlobalPlatform::SelectApplication(aid, length, header != nullptr ? 0x04 : 0x0C, header);
}

const std::uint8_t *SCCard_IAS::GetDefaultApplicationAid(std::uint16_t *length)
{
    const std::uint16_t own = m_defaultAidLen < kMaxAid ? m_defaultAidLen : kMaxAid;
    bool zero = true;
    for (std::uint16_t i = 0; i < own; ++i)
        zero = zero && m_defaultAid[i] == 0;
    const bool usable = own != 0 && !zero;
    if (length != nullptr)
        *length = usable ? own : sizeof kAppletAid;
    return usable ? m_defaultAid : kAppletAid;
}

ScStatus SCCard_IAS::SelectDefaultApplication(SCFileHeader **header)
{
    const ScStatus rv = SCCard_GlobalPlatform::SelectDefaultApplication(header);
    if (rv == SC_E_FILE_NOT_FOUND && GetAppletState() == kStateUnknown)
        setAppletState(kStateNoApplet);
    if (rv != SC_OK || !IsSecureMessagingAutoReopen())
        return rv;
    // Selecting the applet ended the channel: it is opened again and kept suspended.
    const ScStatus reopened = ReestablishSecureChannel(-2, 0, -1, nullptr, 0);
    if (SCSmCtx *ctx = GetSmCtx()) {
        ctx->SetActive(false);
        ctx->SetReopenPending(false);
    }
    return reopened;
}

ScStatus SCCard_IAS::SelectIsd(SCFileHeader **header)
{
    const ScStatus rv = SelectApplication(kIsdPartialAid, sizeof kIsdPartialAid, 0x00, header);
    if (rv != SC_E_FILE_NOT_FOUND)
        return rv;
    return SCCard_GlobalPlatform::SelectIsd(header);
}

ScStatus SCCard_IAS::GetCardData(std::uint8_t *buffer, std::uint32_t length)
{
    return ReadIsdCplc(buffer, length);
}

ScStatus SCCard_IAS::GetSerialNumber(std::uint8_t *buffer, std::uint32_t length)
{
    return SerialNumberFromIsdCplc(buffer, length);
}

bool SCCard_IAS::IsSensitiveCommand(const std::uint8_t *header, std::size_t length)
{
    if (length > 0 && header[0] == 0x0C && IsSecureMessagingActive() &&
        (GetSmCtx()->GetLevel() & SC_SM_LEVEL_CENC) != 0)
        return false;
    if (length >= 2 && header[1] == 0xDB)
        return true;
    return SCCard_GlobalPlatform::IsSensitiveCommand(header, length);
}
