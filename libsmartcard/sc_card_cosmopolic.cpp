// SCCard_CosmopolIC: detection, the variant table, card information, the
// applet kept selected and the card data of the card manager.
#include "libsmartcard/sc_card_cosmopolic.h"
#include "libsmartcard/sc_cardfactory.h"

#include "libsmartcard/sc_filehdr_cosmopolic.h"
#include "libsmartcard/sc_tlv.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::size_t kMaxAtr = 36;
constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint16_t kCurrentFile = 0xFFFF;
constexpr ScStatus kAppletLost = scStatusFromSw(0x6A86);
constexpr std::uint32_t kChipVersion = 0x050E1100;
constexpr std::uint32_t kCardDataSize = 128;
constexpr std::uint16_t kResponseLength = 256;
constexpr std::uint16_t kCardWordLength = 5;

struct VariantRow {
    const char *name;
    std::uint8_t atr[20];
    std::uint8_t mask[20];
    std::size_t length;
    int number;
};

#define FF5 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
#define FF11 FF5, FF5, 0xFF
#define FF13 FF11, 0xFF, 0xFF
#define FF16 FF13, 0xFF, 0xFF, 0xFF

constexpr VariantRow kVariants[] = {
    {"CosmopolIC",
     {0x3B, 0x7B, 0x18, 0x00, 0x00, 0x00, 0x31, 0xE8, 0x54, 0x27, 0xE6, 0x00, 0x00, 0x01, 0x90, 0x00},
     {FF13, 0x70, 0x00, 0x00},
     16,
     1},
    {"CosmopolIC-32",
     {0x3B, 0x7F, 0x18, 0x00, 0x00, 0x00, 0x31, 0xE8, 0x53, 0x27, 0xE6, 0x00, 0x64, 0x90, 0xE3, 0x11, 0x00, 0x82,
      0x90, 0x00},
     {FF11, 0xF0, FF5, 0x70, 0x00, 0x00},
     20,
     0},
    {"CosmopolIC-64",
     {0x3B, 0x7F, 0x18, 0x00, 0x00, 0x00, 0x31, 0xE8, 0x53, 0x27, 0xE6, 0x00, 0x64, 0x77, 0xE9, 0x10, 0x00, 0x01,
      0x90, 0x00},
     {FF11, 0xF0, FF5, 0xF9, 0xFF, 0xFF},
     20,
     1},
    {"CosmopolIC-32(2)",
     {0x3B, 0x7B, 0x18, 0x00, 0x00, 0x00, 0x31, 0xC0, 0x64, 0x90, 0xE3, 0x11, 0x00, 0x82, 0x90, 0x00},
     {FF13, 0x70, 0x00, 0x00},
     16,
     50},
    {"CosmopolIC-64(2)",
     {0x3B, 0x7B, 0x18, 0x00, 0x00, 0x00, 0x31, 0xC0, 0x64, 0x77, 0xE9, 0x10, 0x00, 0x01, 0x90, 0x00},
     {FF16},
     16,
     51},
};
constexpr int kVariantCount = sizeof kVariants / sizeof kVariants[0];
// Rows accepted on their ATR alone; the others answer the applet's SELECT.
constexpr int kFirstSelectedVariant = 3;
constexpr int kIssuerVariant = 0;
constexpr int kSecondVariant = 4;

#undef FF16
#undef FF13
#undef FF11
#undef FF5

// Historical compact-TLV tag 5 whose issuer data begin 27 E6 00.
constexpr std::uint8_t kIssuerData[4] = {0x54, 0x27, 0xE6, 0x00};

bool rowMatches(const VariantRow &row, const std::uint8_t *atr, std::size_t length)
{
    if (row.length != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if ((atr[i] & row.mask[i]) != (row.atr[i] & row.mask[i]))
            return false;
    return true;
}

bool hasIssuerData(const std::uint8_t *atr, std::size_t length)
{
    for (std::size_t i = 2; i + 6 <= length; ++i)
        if (std::memcmp(atr + i, kIssuerData, sizeof kIssuerData) == 0)
            return true;
    return false;
}

// The SELECT of the applet while detecting, sent through the reader.
bool probeApplet(SCReader &reader)
{
    const bool trace = (defaultCardTraceFlags() & SC_TRACE_APDU) != 0;
    const std::uint8_t *aid = SCCard_CosmopolIC::kAppletAid;
    std::uint8_t response[kResponseLength];
    std::uint32_t received = std::min<std::uint32_t>(reader.GetMaxResponseLength(), kResponseLength);
    SCCardTransaction transaction(&reader, true);
    if (trace)
        scTraceCommand(reader.GetName(), 0x00, 0xA4, 0x04, 0x00, aid, 16, static_cast<int>(received),
                       "COMMAND SENT: ");
    const ScStatus rv = reader.TransmitApdu(0x00, 0xA4, 0x04, 0x00, aid, 16, response, &received);
    if (rv != SC_OK) {
        if (trace)
            scTraceError(reader.GetName(), rv, "COMMAND RESPONSE: ");
        return false;
    }
    const std::uint16_t sw = reader.GetLastSw();
    if (trace)
        scTraceResponse(reader.GetName(), sw, response, static_cast<int>(received), "COMMAND RESPONSE: ");
    return sw == 0x9000 || sw == 0x6282 || (sw >> 8) == 0x61 || (sw >> 8) == 0x6C;
}

}  // namespace

SCCard_CosmopolIC::SCCard_CosmopolIC(int variant) : m_variant(variant)
{
    std::memcpy(m_defaultAid, kAppletAid, sizeof kAppletAid);
    m_defaultAidLen = sizeof kAppletAid;
}

ScStatus DetectCosmopolicCard(SCReader &reader, SCCard **pNewCard)
{
    VIDID_ASSERT_TEXT(pNewCard != nullptr, "reader && pNewCard");
    std::uint8_t atr[kMaxAtr];
    std::uint32_t atrLength = sizeof atr;
    const ScStatus rv = scDetectionAtr(reader, atr, &atrLength);
    if (rv != SC_OK)
        return rv;
    int variant = 0;
    while (variant < kVariantCount && !rowMatches(kVariants[variant], atr, atrLength))
        ++variant;
    if (variant >= kFirstSelectedVariant) {
        if (!probeApplet(reader))
            return SC_E_CARD_UNSUPPORTED;
        variant = hasIssuerData(atr, atrLength) ? kIssuerVariant : kSecondVariant;
    }
    *pNewCard = new (std::nothrow) SCCard_CosmopolIC(variant);
    return *pNewCard != nullptr ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCCard_CosmopolIC::OnReconnect(std::uint32_t flags)
{
    const ScStatus rv = SCCard_GlobalPlatform::OnReconnect(flags);
    if (rv != SC_OK || m_variant < kFirstSelectedVariant)
        return rv;
    // These cards do not keep the applet as their default selection.
    return SelectDefaultApplication(nullptr);
}

SCFileHeader *SCCard_CosmopolIC::CreateFileHeader(bool fcp)
{
    return SCFileHeader_CosmopolIC::Create(fcp);
}

const char *SCCard_CosmopolIC::GetCardName()
{
    return m_variant >= 0 && m_variant < kVariantCount ? kVariants[m_variant].name : "Unknown";
}

ScStatus SCCard_CosmopolIC::readCardWord(std::uint8_t p2, std::uint16_t *value)
{
    std::uint8_t response[kCardWordLength];
    std::uint16_t received = kCardWordLength;
    const ScStatus rv = ExchangeApdu(0x80, 0xCA, 0xDF, p2, nullptr, 0, response, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000 || received < kCardWordLength)
        return SC_E_UNSUPPORTED_FEATURE;
    *value = static_cast<std::uint16_t>(response[3] << 8 | response[4]);
    return SC_OK;
}

ScStatus SCCard_CosmopolIC::GetOsVersion()
{
    if (m_osVersion == 0xFFFFFFFF) {
        std::uint16_t word = 0;
        m_osVersion = 0;
        if (readCardWord(0x65, &word) == SC_OK) {
            const std::uint32_t b3 = word >> 8, b4 = word & 0xFF;
            m_osVersion = b3 << 20 | (b4 >> 4) << 16 | (b4 & 0x0F) << 8;
        }
    }
    return static_cast<ScStatus>(m_osVersion);
}

ScStatus SCCard_CosmopolIC::GetChipVersion()
{
    if (m_chipVersion == 0xFFFFFFFF)
        m_chipVersion = kChipVersion;
    return static_cast<ScStatus>(m_chipVersion);
}

ScStatus SCCard_CosmopolIC::GetCardInfo(SCCardInfo *info)
{
    if (info == nullptr)
        return SC_OK;
    std::memset(info, 0, sizeof *info);
    info->cardType = SC_CARD_TYPE_COSMOPOLIC;
    info->variant = -1;
    if (m_variant < 0 || m_variant >= kVariantCount)
        return SC_OK;
    const int number = kVariants[m_variant].number;
    const bool large = number == 1 || number == 51;
    info->minPinLength = 4;
    info->maxPinLength = 64;
    info->pinPadByte = 0xFF;
    info->memorySize = large ? 0x00010000 : 0x00008000;
    info->flags = 0x03001111;
    info->algorithms = 0x000300FF;
    info->minRsaBits = large ? 1024 : 512;
    info->maxRsaBits = 2048;
    info->driverWord1 = 2;
    info->driverWord2 = 256;
    info->curveAlgorithms = 60;
    info->minCurveBits = 512;
    info->maxCurveBits = 1024;
    info->thirdAlgorithms = 12850;
    info->variant = number;
    return SC_OK;
}

ScStatus SCCard_CosmopolIC::GetCardType(int *variant)
{
    if (variant != nullptr)
        *variant = m_variant >= 0 && m_variant < kVariantCount ? kVariants[m_variant].number : -1;
    return static_cast<ScStatus>(SC_CARD_TYPE_COSMOPOLIC);
}

ScStatus SCCard_CosmopolIC::GetFreeMemory()
{
    if (m_freeMemory >= 0)
        return m_freeMemory;
    std::uint16_t free = 0;
    const ScStatus rv = readCardWord(0x64, &free);
    if (rv != SC_OK)
        return rv;
    m_freeMemory = free;
    return m_freeMemory;
}

ScStatus SCCard_CosmopolIC::InitializeCard(int, const SCCardProfile *, int, const std::uint8_t *, std::uint32_t,
                                           const std::uint8_t *, std::uint32_t, const std::uint8_t *, SCPinCreation *,
                                           const std::uint8_t *, SCPinCreation *)
{
    if (m_variant >= kFirstSelectedVariant && m_variant < kVariantCount)
        return SC_E_ALREADY_INITIALIZED;
    if (m_variant < 0 || m_variant >= kVariantCount)
        return SC_E_UNSUPPORTED_FEATURE;
    static const std::uint16_t kDirectory[2] = {kMasterFile, 0x2F00};
    const ScStatus rv = SelectEfByPath(kDirectory, 2, nullptr);
    if (rv == SC_E_FILE_NOT_FOUND)
        return SC_OK;
    if (rv != SC_OK)
        return rv;
    const ScStatus selected = SelectMasterFile(nullptr);
    return selected != SC_OK ? selected : SC_E_ALREADY_INITIALIZED;
}

ScStatus SCCard_CosmopolIC::restoreApplet(ScStatus lost)
{
    const bool trace = (GetTraceFlags() & SC_TRACE_APDU) != 0;
    if (trace)
        TraceError(lost, "COMMAND WARNING: Probably other application deselected AuthentIC applet - re-selecting it "
                         "again: ");
    const ScStatus rv = SelectDefaultApplication(nullptr);
    if (rv != SC_OK && trace)
        TraceError(rv, "COMMAND WARNING: Could't select AuthentIC applet: ");
    return rv;
}

ScStatus SCCard_CosmopolIC::SelectFileById(std::uint16_t fileId, SCFileHeader **header)
{
    if (fileId == kCurrentFile) {
        if (GetTraceFlags() & SC_TRACE_APDU)
            TraceMessage("Implementation ERROR: Select Current File not available on AuthentIC card");
        return SC_E_UNSUPPORTED_FEATURE;
    }
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = SCCard_GlobalPlatform::SelectFileById(fileId, header);
    if (rv != kAppletLost)
        return rv;
    const ScStatus restored = restoreApplet(rv);
    if (restored != SC_OK)
        return restored;
    if (fileId == kMasterFile)
        return SCCard_GlobalPlatform::SelectFileById(fileId, header);
    return stateLost();
}

ScStatus SCCard_CosmopolIC::SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header)
{
    SCCardTransaction transaction(*this, true);
    const ScStatus rv = SCCard_GlobalPlatform::SelectFileByPath(ids, count, header);
    if (rv != kAppletLost)
        return rv;
    const ScStatus restored = restoreApplet(rv);
    if (restored != SC_OK)
        return restored;
    if (ids != nullptr && count > 1 && ids[0] == kMasterFile)
        return SCCard_GlobalPlatform::SelectFileByPath(ids, count, header);
    return stateLost();
}

const std::uint8_t *SCCard_CosmopolIC::GetDefaultApplicationAid(std::uint16_t *length)
{
    const std::uint16_t own = std::min(m_defaultAidLen, kMaxAid);
    const bool usable = own != 0 && std::any_of(m_defaultAid, m_defaultAid + own, [](std::uint8_t b) { return b; });
    if (length != nullptr)
        *length = usable ? own : sizeof kAppletAid;
    return usable ? m_defaultAid : kAppletAid;
}

bool SCCard_CosmopolIC::IsSensitiveCommand(const std::uint8_t *header, std::size_t length)
{
    // PUT KEY carries key components.
    if (header != nullptr && length >= 2 && (header[0] == 0x80 || header[0] == 0x90) && header[1] == 0xD8)
        return true;
    return SCCard_GlobalPlatform::IsSensitiveCommand(header, length);
}

ScStatus SCCard_CosmopolIC::GetCardData(std::uint8_t *buffer, std::uint32_t length)
{
    SCFileHeader *fci = nullptr;
    ScStatus rv = SelectIsd(&fci);
    std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)> held(fci, ReleaseHeader);
    if (rv != SC_OK)
        return rv;
    const auto deliver = [&](const std::uint8_t *value, std::size_t valueLength) -> ScStatus {
        if (buffer == nullptr)
            return static_cast<ScStatus>(valueLength);
        if (valueLength > length)
            return SC_E_INSUFFICIENT_BUFFER;
        std::memcpy(buffer, value, valueLength);
        return static_cast<ScStatus>(valueLength);
    };

    const std::uint8_t *value = nullptr;
    std::size_t valueLength = 0;
    if (fci != nullptr) {
        std::uint16_t found = 0;
        if (const std::uint8_t *proprietary = fci->FindTag(0xA5, &found)) {
            for (std::uint32_t tag : {0x9F6Eu, 0x9F7Fu}) {
                std::size_t header = 0;
                int form = 0;
                const std::uint8_t *tlv = berFindTlv(proprietary, found, tag, &header, &valueLength, &form, 0);
                if (tlv != nullptr) {
                    value = tlv + header;
                    break;
                }
            }
        } else {
            value = fci->FindTag(0x9F6E, &found);
            if (value == nullptr)
                value = fci->FindTag(0x9F7F, &found);
            valueLength = found;
        }
    }
    if (value != nullptr) {
        rv = deliver(value, valueLength);
    } else {
        std::uint8_t response[kResponseLength];
        std::uint16_t received = kResponseLength;
        rv = ExchangeApdu(0x80, 0xCA, 0x9F, 0x7F, nullptr, 0, response, &received);
        if (rv == SC_OK && GetLastSw() == 0x9000) {
            std::uint32_t tag = 0;
            const std::uint8_t *cplc = nullptr;
            const std::size_t total = berGetValue(response, received, &tag, &cplc, &valueLength);
            rv = total != 0 && total == received && tag == 0x9F7F ? deliver(cplc, valueLength)
                                                                  : SC_E_NO_REFERENCED_DATA;
        } else if (rv == SC_OK) {
            rv = received != 0 ? deliver(response, received) : scStatusFromSw(GetLastSw());
        }
    }
    const ScStatus reselected = SelectDefaultApplication(nullptr);
    return rv >= 0 && reselected != SC_OK ? reselected : rv;
}

ScStatus SCCard_CosmopolIC::GetSerialNumber(std::uint8_t *buffer, std::uint32_t length)
{
    std::uint8_t cplc[kCardDataSize];
    const ScStatus rv = GetCardData(cplc, sizeof cplc);
    if (rv < 0)
        return rv;
    return ChipSerialFromCplc(cplc, static_cast<std::uint32_t>(rv), buffer, length);
}
