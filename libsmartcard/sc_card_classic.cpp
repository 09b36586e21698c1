// SCCard_ClassIC: detection, the variant table, card information, keeping
// the applet selected and the card data of the card manager.
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_cardfactory.h"

#include "libsmartcard/sc_atr.h"
#include "libsmartcard/sc_filehdr_classic.h"
#include "libsmartcard/sc_tlv.h"

#include "libutils/src/vidid.h"

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kMaxAtr = 36;
constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint16_t kCurrentFile = 0xFFFF;
constexpr ScStatus kAppletLost = scStatusFromSw(0x6A86);
constexpr std::uint32_t kChipVersion = 0x050E1100;
constexpr std::uint16_t kResponseLength = 256;

// Applet states besides the life-cycle bytes of the ATR.
constexpr std::int32_t kAppletSelected = 1;
constexpr std::int32_t kAppletMissingInitialisation = 7;
constexpr std::int32_t kAppletMissingCreation = 0x82;

struct VariantRow {
    const char *name;
    std::uint8_t atr[kMaxAtr];
    std::uint8_t mask[kMaxAtr];
    std::size_t length;
    int value;
};

#define FF13 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
#define FF17 FF13, 0xFF, 0xFF, 0xFF, 0xFF

// Rows tried in order; the last is reached by every other ATR.
constexpr VariantRow kVariants[] = {
    {"ClassIC",
     {0x3B, 0x7B, 0x18, 0x00, 0x00, 0x00, 0x31, 0xE8, 0x54, 0x27, 0xE6, 0x01, 0x00, 0x07, 0x90, 0x00},
     {FF13, 0x70, 0x00, 0x00},
     16,
     0},
    {"ClassIC T=1",
     {0x3B, 0xFB, 0x96, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0x00, 0x31,
      0xE8, 0x54, 0x27, 0xE6, 0x01, 0x00, 0x0F, 0x90, 0x00, 0x8F},
     {FF17, 0x70, 0x00, 0x00, 0x00},
     21,
     0},
    {"ClassIC T=1 115k",
     {0x3B, 0xFB, 0x18, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0x00, 0x31,
      0xE8, 0x54, 0x27, 0xE6, 0x01, 0x00, 0x0F, 0x90, 0x00, 0x32},
     {FF17, 0x70, 0x00, 0x00, 0x00},
     21,
     0},
    {"ClassIC-O",
     {0x3B, 0x7B, 0x18, 0x00, 0x00, 0x00, 0x31, 0xC0, 0x64, 0x77, 0xE9, 0x10, 0x00, 0x01, 0x90, 0x00},
     {FF13, 0x70, 0x00, 0x00},
     16,
     50},
    {"ClassIC-O T=1",
     {0x3B, 0xFB, 0x96, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0x00, 0x31,
      0xC0, 0x64, 0x77, 0xE9, 0x10, 0x00, 0x0F, 0x90, 0x00, 0xE2},
     {FF17, 0x70, 0x00, 0x00, 0x00},
     21,
     50},
    {"ClassIC-any", {}, {}, 0, 200},
};
constexpr int kVariantCount = sizeof kVariants / sizeof kVariants[0];
constexpr int kAnyVariant = kVariantCount - 1;
constexpr int kVariantClassicO = 3;

#undef FF17
#undef FF13

constexpr std::uint8_t kIssuerData[4] = {0x27, 0xE6, 0x01, 0x00};
constexpr std::uint8_t kPreIssuingClassicO[4] = {0x77, 0xE9, 0x10, 0x00};

// The variant value of a row; -1 outside the table.
int variantValue(int row)
{
    return row >= 0 && row < kVariantCount ? kVariants[row].value : -1;
}

bool rowMatches(const VariantRow &row, const std::uint8_t *atr, std::size_t length)
{
    if (row.length != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if ((atr[i] & row.mask[i]) != (row.atr[i] & row.mask[i]))
            return false;
    return true;
}

// The historical bytes of category 00 (null when the ATR has others).
const std::uint8_t *categoryZeroBytes(const std::uint8_t *atr, std::size_t length, std::size_t *count)
{
    const std::uint8_t *historical = nullptr;
    if (!parseAtr(atr, length, &historical, count, nullptr, nullptr) || historical == nullptr || *count == 0 ||
        historical[0] != 0x00)
        return nullptr;
    return historical;
}

// The status indicator's first byte, three positions before the end.
std::uint8_t lifeCycleByte(const std::uint8_t *atr, std::size_t length)
{
    std::size_t count = 0;
    const std::uint8_t *historical = categoryZeroBytes(atr, length, &count);
    return historical != nullptr && count > 3 ? historical[count - 3] : 0;
}

bool compactValueIs(const std::uint8_t *historical, std::size_t count, unsigned tag, const std::uint8_t (&value)[4],
                    bool *present)
{
    std::size_t valueLength = 0;
    const std::uint8_t *found = compactTlvFind(historical + 1, count - 1, tag, &valueLength);
    *present = found != nullptr;
    return found != nullptr && valueLength == 4 && std::memcmp(found, value, 4) == 0;
}

}  // namespace

SCCard_ClassIC::SCCard_ClassIC(int variant, int appletState, bool appletSelected)
    : m_variant(variant), m_appletState(appletState)
{
    std::memcpy(m_defaultAid, kAppletAid, sizeof kAppletAid);
    m_defaultAidLen = sizeof kAppletAid;
    if (appletSelected) {
        std::memcpy(m_selectedAid, kAppletAid, sizeof kAppletAid);
        m_selectedAidLen = sizeof kAppletAid;
    }
}

ScStatus DetectClassIcCard(SCReader &reader, SCCard **pNewCard)
{
    VIDID_ASSERT_TEXT(pNewCard != nullptr, "reader && pNewCard");
    std::uint8_t atr[kMaxAtr];
    std::uint32_t atrLength = sizeof atr;
    const ScStatus rv = scDetectionAtr(reader, atr, &atrLength);
    if (rv != SC_OK)
        return rv;

    int variant = 0;
    while (variant < kAnyVariant && !rowMatches(kVariants[variant], atr, atrLength))
        ++variant;
    const bool conditional = variant == kAnyVariant;
    std::uint8_t lifeCycle = lifeCycleByte(atr, atrLength);

    bool probe = false;
    std::size_t count = 0;
    if (const std::uint8_t *historical = categoryZeroBytes(atr, atrLength, &count)) {
        bool present = false;
        if (conditional && compactValueIs(historical, count, 5, kIssuerData, &present))
            variant = 0;
        const bool classicO = compactValueIs(historical, count, 6, kPreIssuingClassicO, &present);
        if (present) {
            if (variant == kAnyVariant && classicO)
                variant = kVariantClassicO;
            probe = true;
        }
    }
    bool selected = false;
    if (!probe && variant < kVariantClassicO && lifeCycle == 0x01) {
        selected = true;
    } else if (ProbeApplicationOnReader(reader, SCCard_ClassIC::kAppletAid, sizeof SCCard_ClassIC::kAppletAid)) {
        selected = true;
        lifeCycle = 0x01;
    } else if (conditional) {
        return SC_E_CARD_UNSUPPORTED;
    }
    *pNewCard = new (std::nothrow) SCCard_ClassIC(variant, lifeCycle, selected);
    return *pNewCard != nullptr ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCCard_ClassIC::OnReconnect(std::uint32_t flags)
{
    const ScStatus rv = SCCard_GlobalPlatform::OnReconnect(flags);
    // The other variants keep the applet as the card's default selection.
    if (m_variant >= kVariantClassicO)
        SelectDefaultApplication(nullptr);
    return rv;
}

SCFileHeader *SCCard_ClassIC::CreateFileHeader(bool fcp)
{
    return SCFileHeader_ClassIC::Create(fcp);
}

const char *SCCard_ClassIC::GetCardName()
{
    return m_variant >= 0 && m_variant < kVariantCount ? kVariants[m_variant].name : "Unknown";
}

ScStatus SCCard_ClassIC::GetOsVersion()
{
    if (m_osVersion == 0xFFFFFFFF)
        m_osVersion = (0x050400u | static_cast<std::uint32_t>(m_variant)) << 8;
    return static_cast<ScStatus>(m_osVersion);
}

ScStatus SCCard_ClassIC::GetChipVersion()
{
    if (m_chipVersion == 0xFFFFFFFF)
        m_chipVersion = kChipVersion;
    return static_cast<ScStatus>(m_chipVersion);
}

ScStatus SCCard_ClassIC::GetCardInfo(SCCardInfo *info)
{
    if (info == nullptr)
        return SC_OK;
    std::memset(info, 0, sizeof *info);
    info->cardType = SC_CARD_TYPE_CLASSIC;
    info->variant = -1;
    if (m_variant < 0 || m_variant >= kVariantCount)
        return SC_OK;
    info->minPinLength = 4;
    info->maxPinLength = 127;
    info->pinPadByte = 0xFF;
    info->memorySize = 0x00010000;
    info->flags = 0x03070111;
    info->algorithms = 0x0803005F;
    info->minRsaBits = 1024;
    info->maxRsaBits = 2048;
    info->driverWord1 = 17;
    info->driverWord2 = 256;
    info->thirdAlgorithms = 0x08000032;
    info->variant = variantValue(m_variant);
    return SC_OK;
}

ScStatus SCCard_ClassIC::GetCardType(int *variant)
{
    if (variant != nullptr)
        *variant = variantValue(m_variant);
    return static_cast<ScStatus>(SC_CARD_TYPE_CLASSIC);
}

ScStatus SCCard_ClassIC::GetLifeCycleState()
{
    if (m_appletState == 0 && GetConnectedReader() != nullptr) {
        std::uint8_t atr[kMaxAtr];
        std::uint32_t atrLength = sizeof atr;
        if (GetConnectedReader()->GetAtr(atr, &atrLength) == SC_OK)
            m_appletState = lifeCycleByte(atr, atrLength);
    }
    switch (m_appletState) {
    case kAppletSelected:
        return SC_LIFE_CYCLE_ACTIVATED;
    case kAppletMissingInitialisation:
        return SC_LIFE_CYCLE_INITIALISATION;
    case kAppletMissingCreation:
        return SC_LIFE_CYCLE_CREATION;
    default:
        return SC_LIFE_CYCLE_UNKNOWN;
    }
}

ScStatus SCCard_ClassIC::ReadFreeMemory()
{
    std::uint8_t response[kResponseLength];
    std::uint16_t received = 5;
    ScStatus rv = ExchangeApdu(0x80, 0xCA, 0xDF, 0x64, nullptr, 0, response, &received);
    if (rv == SC_OK && (GetLastSw() >> 8) == 0x6C) {
        const std::uint16_t corrected = GetLastSw() & 0xFF;
        received = corrected != 0 ? corrected : kResponseLength;
        rv = ExchangeApdu(0x80, 0xCA, 0xDF, 0x64, nullptr, 0, response, &received);
    }
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return SC_E_UNSUPPORTED_FEATURE;
    std::uint32_t tag = 0;
    const std::uint8_t *value = nullptr;
    std::size_t valueLength = 0;
    if (berGetValue(response, received, &tag, &value, &valueLength) == 0 || valueLength > 4)
        return SC_E_UNSUPPORTED_FEATURE;
    std::uint32_t free = 0;
    for (std::size_t i = 0; i < valueLength; ++i)
        free = free << 8 | value[i];
    return static_cast<ScStatus>(free & 0x7FFFFFFF);
}

ScStatus SCCard_ClassIC::GetFreeMemory()
{
    if (m_freeMemory >= 0)
        return m_freeMemory;
    const ScStatus rv = ReadFreeMemory();
    if (rv >= 0)
        m_freeMemory = rv;
    return rv;
}

ScStatus SCCard_ClassIC::EraseCard()
{
    const ScStatus rv = DeleteApplication(kAppletAid, sizeof kAppletAid);
    return rv == scStatusFromSw(0x6985) ? SC_E_UNSUPPORTED_FEATURE : rv;
}

ScStatus SCCard_ClassIC::SelectFile(std::uint8_t p1, const std::uint16_t *ids, int count, SCFileHeader **header)
{
    if (p1 == 0x01 || p1 == 0x02)
        p1 = 0x00;
    return SCCard_GlobalPlatform::SelectFile(p1, ids, count, header);
}

ScStatus SCCard_ClassIC::restoreApplet(ScStatus lost, bool byPath)
{
    const bool trace = (GetTraceFlags() & SC_TRACE_APDU) != 0;
    if (trace)
        TraceError(lost, "COMMAND WARNING: Probably other application deselected ClassIC applet - re-selecting it "
                         "again: ");
    const ScStatus rv = SelectDefaultApplication(nullptr);
    if (rv == SC_OK)
        return SC_OK;
    if (byPath && rv == SC_E_FILE_NOT_FOUND)
        return lost;
    if (trace)
        TraceError(rv, "COMMAND WARNING: Could't select ClassIC applet: ");
    return rv;
}

ScStatus SCCard_ClassIC::SelectFileById(std::uint16_t fileId, SCFileHeader **header)
{
    if (fileId == kCurrentFile) {
        if (GetTraceFlags() & SC_TRACE_APDU)
            TraceMessage("Implementation ERROR: Select Current File not available on ClassIC card");
        return SC_E_UNSUPPORTED_FEATURE;
    }
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = SCCard_GlobalPlatform::SelectFileById(fileId, header);
    if (rv != kAppletLost)
        return rv;
    const ScStatus restored = restoreApplet(rv, false);
    if (restored != SC_OK)
        return restored;
    if (fileId == kMasterFile)
        return SCCard_GlobalPlatform::SelectFileById(fileId, header);
    return stateLost();
}

ScStatus SCCard_ClassIC::SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header)
{
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = SCCard_GlobalPlatform::SelectFileByPath(ids, count, header);
    if (rv != kAppletLost)
        return rv;
    const ScStatus restored = restoreApplet(rv, true);
    if (restored != SC_OK)
        return restored;
    if (ids != nullptr && count > 1 && ids[0] == kMasterFile)
        return SCCard_GlobalPlatform::SelectFileByPath(ids, count, header);
    return stateLost();
}

const std::uint8_t *SCCard_ClassIC::GetDefaultApplicationAid(std::uint16_t *length)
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

ScStatus SCCard_ClassIC::SelectDefaultApplication(SCFileHeader **header)
{
    const ScStatus rv = SCCard_GlobalPlatform::SelectDefaultApplication(header);
    if (rv == SC_OK)
        m_appletState = kAppletSelected;
    else if (rv == SC_E_FILE_NOT_FOUND)
        m_appletState = variantValue(m_variant) == 0 ? kAppletMissingInitialisation : kAppletMissingCreation;
    else
        m_appletState = 0;
    return rv;
}

ScStatus SCCard_ClassIC::GetCardData(std::uint8_t *buffer, std::uint32_t length)
{
    return ReadIsdCplc(buffer, length);
}

ScStatus SCCard_ClassIC::GetSerialNumber(std::uint8_t *buffer, std::uint32_t length)
{
    return SerialNumberFromIsdCplc(buffer, length);
}
