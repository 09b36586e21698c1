// SCCard_GlobalPlatform: card identity, application selection, the card
// manager's FCI and recognition data, the chip serial and the choice of
// the announced secure channel; the card factory's detection.
#include "libsmartcard/sc_card_globalplatform.h"

#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_tlv.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace {

constexpr const char *kCardName = "Global Platform Card";
constexpr std::uint32_t kCardFlags = 0x03000000;
constexpr std::uint16_t kRecognitionTag = 0x0066;
constexpr std::uint32_t kDfNameTag = 0x84;
constexpr std::uint16_t kResponseLength = 256;
constexpr std::uint32_t kCplcTag = 0x9F7F;
constexpr std::uint32_t kCplcAlternativeTag = 0x9F6E;
constexpr std::uint32_t kCplcLength = 42;
constexpr std::uint32_t kSerialLength = 8;

bool isKnown(const std::uint8_t *aid, std::uint16_t length)
{
    return aid != nullptr && length != 0 && std::any_of(aid, aid + length, [](std::uint8_t b) { return b != 0; });
}

bool sameAid(const std::uint8_t *a, std::uint16_t aLength, const std::uint8_t *b, std::uint16_t bLength)
{
    return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
}

// (scp << 8) | i of the announced protocol, 0 without one.
int announcedVariant(const SCFileHeader_GlobalPlatform *recognition)
{
    int scp = 0, option = 0;
    if (recognition == nullptr || !recognition->GetSecureChannelProtocol(&scp, &option))
        return 0;
    return (scp << 8) | option;
}

} // namespace

SCFileHeader_GlobalPlatform *const SCCard_GlobalPlatform::kAbsent =
    reinterpret_cast<SCFileHeader_GlobalPlatform *>(~std::uintptr_t{0});

SCCard_GlobalPlatform::SCCard_GlobalPlatform()
    : m_selectedAid{}, m_selectedAidLen(0), m_defaultAid{}, m_defaultAidLen(0), m_pIsdHeader(nullptr),
      m_pCardRecognitionData(nullptr)
{
}

SCCard_GlobalPlatform::~SCCard_GlobalPlatform()
{
    replace(m_pIsdHeader, nullptr);
    replace(m_pCardRecognitionData, nullptr);
}

void SCCard_GlobalPlatform::replace(SCFileHeader_GlobalPlatform *&slot, SCFileHeader_GlobalPlatform *object)
{
    if (slot == object)
        return;
    if (IsPresent(slot))
        slot->Release();
    slot = object;
}

const char *SCCard_GlobalPlatform::GetCardName()
{
    return kCardName;
}

ScStatus SCCard_GlobalPlatform::GetOsVersion()
{
    const SCFileHeader_GlobalPlatform *recognition = CardRecognitionObject();
    return recognition != nullptr ? static_cast<ScStatus>(recognition->GetCardManagementVersion()) : 0;
}

ScStatus SCCard_GlobalPlatform::GetChipVersion()
{
    return static_cast<ScStatus>(static_cast<std::uint32_t>(announcedVariant(CardRecognitionObject())) << 16);
}

ScStatus SCCard_GlobalPlatform::GetCardInfo(SCCardInfo *info)
{
    VIDID_ASSERT(info);
    std::memset(info, 0, sizeof *info);
    info->cardType = SC_CARD_TYPE_GLOBALPLATFORM;
    info->flags = kCardFlags;
    info->variant = announcedVariant(CardRecognitionObject());
    return SC_OK;
}

ScStatus SCCard_GlobalPlatform::GetCardType(int *variant)
{
    if (variant != nullptr)
        *variant = announcedVariant(CardRecognitionObject());
    return static_cast<ScStatus>(SC_CARD_TYPE_GLOBALPLATFORM);
}

ScStatus SCCard_GlobalPlatform::SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                                                  SCFileHeader **header)
{
    // The AID may point into a header this selection replaces.
    std::uint8_t requested[255];
    if (aid == nullptr)
        length = 0;
    if (length != 0)
        std::memcpy(requested, aid, length);
    if (header != nullptr)
        *header = nullptr;
    std::uint8_t response[kResponseLength];
    std::uint16_t received = kResponseLength;
    const ScStatus rv =
        TransmitApdu(0x00, 0xA4, 0x04, p2, length != 0 ? requested : nullptr, length, response, &received);
    if (rv != SC_OK)
        return rv;
    ScStatus parsed = SC_OK;
    if (received > 0 && header != nullptr)
        parsed = DecodeFileHeader(header, response, received);
    const std::uint16_t sw = GetLastSw();
    if (sw != 0x9000 && (sw >> 8) != 0x61)
        return scStatusFromSw(sw);
    if (parsed != SC_OK)
        return parsed;

    if (received > 0) {
        // The DF name at the top or inside the FCI template.
        std::size_t nameHeader = 0, nameLength = 0;
        int form = 0;
        const std::uint8_t *name = berFindTlv(response, received, kDfNameTag, &nameHeader, &nameLength, &form, 1);
        if (name != nullptr) {
            m_selectedAidLen = static_cast<std::uint16_t>(std::min<std::size_t>(nameLength, kMaxAid));
            std::memset(m_selectedAid, 0, sizeof m_selectedAid);
            std::memcpy(m_selectedAid, name + nameHeader, m_selectedAidLen);
        }
        if (length == 0 || sameAid(requested, length, GetIsdAid(), GetIsdAidLength())) {
            std::unique_ptr<SCFileHeader_GlobalPlatform> fci(new (std::nothrow) SCFileHeader_GlobalPlatform());
            if (fci != nullptr && fci->Decode(response, received) == SC_OK)
                replace(m_pIsdHeader, fci.release());
        }
        if (name != nullptr)
            return SC_OK;
    }
    m_selectedAidLen = std::min<std::uint16_t>(length, kMaxAid);
    std::memset(m_selectedAid, 0, sizeof m_selectedAid);
    if (m_selectedAidLen != 0)
        std::memcpy(m_selectedAid, requested, m_selectedAidLen);
    return SC_OK;
}

const std::uint8_t *SCCard_GlobalPlatform::GetIsdAid()
{
    std::uint16_t length = 0;
    const std::uint8_t *aid = IsPresent(m_pIsdHeader) ? m_pIsdHeader->GetDfName(&length) : nullptr;
    return length != 0 ? aid : nullptr;
}

std::uint16_t SCCard_GlobalPlatform::GetIsdAidLength()
{
    std::uint16_t length = 0;
    const std::uint8_t *aid = IsPresent(m_pIsdHeader) ? m_pIsdHeader->GetDfName(&length) : nullptr;
    return aid != nullptr ? length : 0;
}

bool SCCard_GlobalPlatform::IsIsdSelected()
{
    if (IsDefaultApplicationSelected())
        return false;
    const std::uint8_t *isd = GetIsdAid();
    const std::uint16_t isdLength = GetIsdAidLength();
    if (!isKnown(m_selectedAid, m_selectedAidLen) || !isKnown(isd, isdLength))
        return true;
    return sameAid(m_selectedAid, m_selectedAidLen, isd, isdLength);
}

bool SCCard_GlobalPlatform::IsDefaultApplicationSelected()
{
    return isKnown(m_defaultAid, m_defaultAidLen) && isKnown(m_selectedAid, m_selectedAidLen) &&
           sameAid(m_defaultAid, m_defaultAidLen, m_selectedAid, m_selectedAidLen);
}

const std::uint8_t *SCCard_GlobalPlatform::GetDefaultApplicationAid(std::uint16_t *length)
{
    if (length != nullptr)
        *length = m_defaultAidLen;
    return m_defaultAidLen != 0 ? m_defaultAid : nullptr;
}

ScStatus SCCard_GlobalPlatform::SelectDefaultApplication(SCFileHeader **header)
{
    if (!isKnown(m_defaultAid, m_defaultAidLen))
        return SC_E_UNSUPPORTED_FEATURE;
    return SelectApplication(m_defaultAid, static_cast<std::uint8_t>(m_defaultAidLen), 0x00, header);
}

ScStatus SCCard_GlobalPlatform::SelectIsd(SCFileHeader **header)
{
    return SelectApplication(nullptr, 0, 0x00, header);
}

ScStatus SCCard_GlobalPlatform::ReadCardRecognitionData(SCFileHeader_GlobalPlatform *header)
{
    VIDID_ASSERT(header);
    std::uint8_t data[kResponseLength];
    const ScStatus length = GetData(kRecognitionTag, data, sizeof data);
    if (length < 0)
        return length;
    return header->Decode(data, static_cast<std::uint32_t>(length));
}

ScStatus SCCard_GlobalPlatform::accessCardManager(ScStatus *reselected)
{
    *reselected = SC_OK;
    std::uint8_t previous[kMaxAid];
    const std::uint16_t previousLength = m_selectedAidLen;
    std::memcpy(previous, m_selectedAid, sizeof previous);

    SCFileHeader *fci = nullptr;
    const ScStatus rv = SelectIsd(&fci);
    std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)> held(fci, ReleaseHeader);
    if (rv != SC_OK)
        return rv;
    if (previousLength != 0 && !sameAid(previous, previousLength, m_selectedAid, m_selectedAidLen))
        *reselected = SelectApplication(previous, static_cast<std::uint8_t>(previousLength), 0x00, nullptr);

    if (fci == nullptr) {
        replace(m_pIsdHeader, kAbsent);
        return SC_OK;
    }
    if (!IsPresent(m_pIsdHeader)) {
        SCFileHeader_GlobalPlatform *fresh = new (std::nothrow) SCFileHeader_GlobalPlatform();
        if (fresh == nullptr)
            return SC_E_NO_MEMORY;
        replace(m_pIsdHeader, fresh);
    }
    return m_pIsdHeader->Assign(*fci);
}

SCFileHeader_GlobalPlatform *SCCard_GlobalPlatform::GetIsdHeader()
{
    if (m_pIsdHeader == nullptr) {
        ScStatus reselected = SC_OK;
        // A card that refuses the selection is not asked again.
        const ScStatus rv = accessCardManager(&reselected);
        if (scCarriesCardSw(rv) && m_pIsdHeader == nullptr)
            m_pIsdHeader = kAbsent;
    }
    return IsPresent(m_pIsdHeader) ? m_pIsdHeader : nullptr;
}

ScStatus SCCard_GlobalPlatform::RefreshIsdHeader()
{
    ScStatus reselected = SC_OK;
    const ScStatus rv = accessCardManager(&reselected);
    if (rv != SC_OK)
        return rv;
    return reselected == SC_E_FILE_NOT_FOUND ? SC_OK : reselected;
}

ScStatus SCCard_GlobalPlatform::RefreshCardRecognitionData(SCFileHeader_GlobalPlatform **object)
{
    if (object != nullptr)
        *object = nullptr;
    ScStatus reselected = SC_OK;
    ScStatus rv = accessCardManager(&reselected);
    if (rv != SC_OK)
        return rv;
    if (IsPresent(m_pIsdHeader) && m_pIsdHeader->GetCardManagementVersion() != 0) {
        SCFileHeader *copy = m_pIsdHeader->Clone();
        if (copy == nullptr)
            return SC_E_NO_MEMORY;
        replace(m_pCardRecognitionData, static_cast<SCFileHeader_GlobalPlatform *>(copy));
    } else {
        std::unique_ptr<SCFileHeader_GlobalPlatform> read(new (std::nothrow) SCFileHeader_GlobalPlatform());
        if (read == nullptr)
            return SC_E_NO_MEMORY;
        rv = ReadCardRecognitionData(read.get());
        if (rv != SC_OK) {
            replace(m_pCardRecognitionData, kAbsent);
            return rv;
        }
        replace(m_pCardRecognitionData, read.release());
    }
    if (object != nullptr)
        *object = m_pCardRecognitionData;
    return SC_OK;
}

SCFileHeader_GlobalPlatform *SCCard_GlobalPlatform::CardRecognitionObject()
{
    if (m_pCardRecognitionData == kAbsent)
        return nullptr;
    if (m_pCardRecognitionData != nullptr)
        return m_pCardRecognitionData;
    if (SCFileHeader_GlobalPlatform *fci = GetIsdHeader())
        return fci;
    std::unique_ptr<SCFileHeader_GlobalPlatform> read(new (std::nothrow) SCFileHeader_GlobalPlatform());
    if (read == nullptr || ReadCardRecognitionData(read.get()) != SC_OK) {
        replace(m_pCardRecognitionData, kAbsent);
        return nullptr;
    }
    replace(m_pCardRecognitionData, read.release());
    return m_pCardRecognitionData;
}

ScStatus SCCard_GlobalPlatform::GetCardData(std::uint8_t *buffer, std::uint32_t length)
{
    SCFileHeader_GlobalPlatform *recognition = nullptr;
    const ScStatus rv = RefreshCardRecognitionData(&recognition);
    if (rv != SC_OK)
        return rv;
    std::uint16_t dataLength = 0;
    const std::uint8_t *data = recognition != nullptr ? recognition->GetCardRecognitionData(&dataLength) : nullptr;
    if (data == nullptr)
        return SC_E_NO_REFERENCED_DATA;
    if (buffer == nullptr)
        return dataLength;
    if (length < dataLength)
        return SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, data, dataLength);
    return dataLength;
}

ScStatus SCCard_GlobalPlatform::GetSerialNumber(std::uint8_t *buffer, std::uint32_t length)
{
    SCFileHeader_GlobalPlatform *recognition = nullptr;
    ScStatus rv = RefreshCardRecognitionData(&recognition);
    if (rv != SC_OK)
        return rv;
    std::uint16_t cplcLength = 0;
    const std::uint8_t *cplc = nullptr;
    if (recognition != nullptr) {
        cplc = recognition->FindTag(kCplcAlternativeTag, &cplcLength);
        if (cplc == nullptr)
            cplc = recognition->FindTag(kCplcTag, &cplcLength);
    }
    SCFileHeader_GlobalPlatform read;
    if (cplc == nullptr) {
        std::uint8_t data[kResponseLength];
        rv = GetData(static_cast<std::uint16_t>(kCplcTag), data, sizeof data);
        if (rv < 0)
            return rv;
        rv = read.Decode(data, static_cast<std::uint32_t>(rv));
        if (rv != SC_OK)
            return rv;
        std::uint32_t contentLength = 0;
        cplc = read.GetContent(&contentLength);
        cplcLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(contentLength, 0xFFFF));
    }
    return cplc != nullptr ? ChipSerialFromCplc(cplc, cplcLength, buffer, length) : SC_E_NO_REFERENCED_DATA;
}

ScStatus SCCard_GlobalPlatform::ChipSerialFromCplc(const std::uint8_t *cplc, std::uint32_t cplcLength,
                                                  std::uint8_t *buffer, std::uint32_t length)
{
    if (cplcLength != kCplcLength)
        return SC_E_NO_REFERENCED_DATA;
    if (buffer == nullptr)
        return kSerialLength;
    if (length < kSerialLength)
        return SC_E_INSUFFICIENT_BUFFER;
    // IC fabrication date, IC batch identifier, IC serial number.
    std::memcpy(buffer, cplc + 10, 2);
    std::memcpy(buffer + 2, cplc + 16, 2);
    std::memcpy(buffer + 4, cplc + 12, 4);
    return kSerialLength;
}

bool SCCard_GlobalPlatform::OpenSecureChannel(int mode, int impl)
{
    if (mode == SCSmCtx::mode_default || impl == SCSmCtx::impl_default) {
        const SCFileHeader_GlobalPlatform *recognition = CardRecognitionObject();
        int scp = 0, option = 0;
        if (recognition == nullptr || !recognition->GetSecureChannelProtocol(&scp, &option))
            return false;
        const int announced = scSmModeOfGpProtocol(scp);
        if (announced == 0)
            return false;
        if (mode == SCSmCtx::mode_default)
            mode = announced;
        if (impl == SCSmCtx::impl_default)
            impl = option;
    }
    try {
        return SCCard::OpenSecureChannel(mode, impl);
    } catch (const std::exception &) {
        return false;
    }
}

ScStatus DetectGlobalPlatformCard(SCReader &reader, SCCard **pNewCard)
{
    VIDID_ASSERT_TEXT(pNewCard != nullptr, "reader && pNewCard");
    std::unique_ptr<SCCard_GlobalPlatform> card(new (std::nothrow) SCCard_GlobalPlatform());
    if (card == nullptr)
        return SC_E_NO_MEMORY;
    card->AttachReader(&reader, true);
    SCFileHeader_GlobalPlatform *recognition = nullptr;
    const ScStatus rv = card->RefreshCardRecognitionData(&recognition);
    const bool accepted = rv == SC_OK && recognition != nullptr && recognition->IsGlobalPlatformRecognitionData();
    card->DetachReader();
    if (!accepted)
        return rv != SC_OK ? rv : SC_E_CARD_UNSUPPORTED;
    *pNewCard = card.release();
    return SC_OK;
}

ScStatus SCCard_GlobalPlatform::stateLost()
{
    if (GetTraceFlags() & SC_TRACE_APDU)
        TraceError(SC_E_CARD_NEEDED_REINIT, "COMMAND WARNING: current card state is not known: ");
    return SC_E_CARD_NEEDED_REINIT;
}
