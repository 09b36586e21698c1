// IAS-ECC security environments and secret-key headers: the SDO headers
// that seInfo (or the card type's defaults) names, read from the card in
// the application that holds them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libpkcs15/scpkcs15secinfo.h"
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_trace.h"

namespace {

constexpr const char *kEnvironmentOwner = "1.3.6.1.4.1.32473.2.9.1.2";
constexpr const char *kKeyOwner = "1.3.6.1.4.1.32473.2.9.3.4";
constexpr std::uint32_t kRangeMask = 0xFFFF80;

bool isDefaultAid(const std::uint8_t *aid, std::size_t length)
{
    return aid == nullptr || length == 0 ||
           (length == sizeof SCCard_IAS::kAppletAid && std::memcmp(aid, SCCard_IAS::kAppletAid, length) == 0);
}

const char *labelOf(std::uint32_t reference)
{
    switch (reference & kRangeMask) {
    case SC_IAS_SDO_SECURITY_ENV: return "SSE";
    case SC_IAS_SDO_SYMMETRIC: return "DES key";
    case SC_IAS_SDO_SYMMETRIC2: return "AES key";
    default: return nullptr;
    }
}

// The secure channel opened again by mutual authentication when it runs in a GlobalPlatform mode.
bool reauthenticate(SCCard_IAS &card)
{
    const SCSmCtx *ctx = card.GetSmCtx();
    if (ctx == nullptr || !ctx->HasKeys())
        return false;
    const int mode = ctx->GetMode();
    if (mode < SC_SM_MODE_SCP01 || mode > SC_SM_MODE_SCP10)
        return false;
    return card.ReestablishSecureChannel(-2, 0, -1, nullptr, 0) == SC_OK;
}

ScStatus readHeader(SCCard_IAS &card, SCFileHeader_IAS &header, std::uint32_t reference)
{
    header.Clear();
    if (!header.SetTemplateTag(reference))
        return SC_E_NO_MEMORY;
    return card.ReadSdo(&header, SC_IAS_TAG_SDO_HEADER, false);
}

// Empties `to`, then moves every header of `from` there.
void takeOver(SCFileHeaderList &to, SCFileHeaderList &from)
{
    to.Clear();
    while (!from.IsEmpty()) {
        SCFileHeader *header = from.RemoveHead();
        try {
            to.AddTail(header);
        } catch (const std::bad_alloc &) {
            delete header;
        }
    }
}

}  // namespace

std::int32_t iasLifeCycleValue(SCCard_IAS &card)
{
    if (card.GetAppletState() == SCCard_IAS::kStateUnknown)
        card.GetLifeCycleState();
    return card.GetAppletState();
}

std::uint32_t iasSdoReferenceOf(const SCFileHeader &header)
{
    if (const auto *ias = dynamic_cast<const SCFileHeader_IAS *>(&header))
        return ias->GetEffectiveTag();
    std::uint32_t length = 0;
    const std::uint8_t *content = header.GetContent(&length);
    if (content == nullptr || length < 3 || content[0] != 0xBF)
        return 0;
    return static_cast<std::uint32_t>(content[0]) << 16 | static_cast<std::uint32_t>(content[1]) << 8 | content[2];
}

bool SCPkcs15App::ReadSecurityInfoEnvListFromCard(SCCard &card, SCFileHeaderList &list, std::uint32_t reference,
                                                  const std::uint8_t *aid, std::size_t aidLength, bool sameApp)
{
    auto *ias = dynamic_cast<SCCard_IAS *>(&card);
    std::unique_ptr<SCFileHeader_IAS> header(new (std::nothrow) SCFileHeader_IAS());
    aidLength = std::min<std::size_t>(aidLength, 0xFFFF);
    const std::uint8_t *selectAid = aid;
    std::size_t selectLength = aidLength;
    if (selectAid == nullptr || selectLength == 0) {
        selectAid = SCCard_IAS::kAppletAid;
        selectLength = sizeof SCCard_IAS::kAppletAid;
    }
    ScStatus rv = SC_OK;
    if (header == nullptr)
        rv = SC_E_NO_MEMORY;
    else if (ias == nullptr)
        rv = SC_E_UNSUPPORTED_FEATURE;
    else if (!sameApp)
        rv = selectLength > 0xFF ? SC_E_INVALID_DATA_FORMAT
                                 : card.SelectApplication(selectAid, static_cast<std::uint8_t>(selectLength), 0x0C,
                                                          nullptr);
    if (rv == SC_OK)
        rv = readHeader(*ias, *header, reference);
    if (rv == SC_E_ACCESS_DENIED && ias != nullptr) {
        const std::int32_t state = iasLifeCycleValue(*ias);
        if (state >= SCCard_IAS::kStateNoApplet && state <= SCCard_IAS::kStatePersonalisation &&
            reauthenticate(*ias)) {
            char name[64];
            writeCardTraceFormat("PKCS#15: SCPkcs15App::ReadSecurityInfoEnvListFromCard: failed to read %06x from IAS "
                                 "Card: %s (0x%08lx), Re-Authenticate and trying again",
                                 static_cast<unsigned>(reference), scStatusName(rv, name, sizeof name),
                                 static_cast<unsigned long>(static_cast<std::uint32_t>(rv)));
            rv = readHeader(*ias, *header, reference);
        }
    }
    if (rv == SC_OK) {
        if (!isDefaultAid(aid, aidLength) && !header->SetAid(aid, aidLength))
            rv = SC_E_NO_MEMORY;
        else {
            try {
                list.AddTail(header.get());
                header.release();
                return true;
            } catch (const std::bad_alloc &) {
                rv = SC_E_NO_MEMORY;
            }
        }
    }
    const char *label = labelOf(reference);
    char name[64];
    writeCardTraceFormat("PKCS#15: SCPkcs15App::ReadSecurityInfoEnvListFromCard: failed to read %s %02x from IAS "
                         "Card: %s (0x%08lx)",
                         label != nullptr ? label : "SDO", static_cast<unsigned>(label != nullptr ? reference & 0x7F : reference),
                         scStatusName(rv, name, sizeof name), static_cast<unsigned long>(static_cast<std::uint32_t>(rv)));
    return false;
}

bool ReadIasSecurityInfo(SCPkcs15App &app, SCCardProfile &refs, ASNPkcs15TokenInfo *tokenInfo)
{
    SCCard *card = app.GetAppCard();
    if (card == nullptr || card->GetCardType(nullptr) != static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC))
        return true;
    SCFileHeaderList environments;
    SCFileHeaderList keys;
    bool result = true;
    bool previousKnown = false;
    const std::uint8_t *previousAid = nullptr;
    std::size_t previousLength = 0;

    if (tokenInfo != nullptr && tokenInfo->wasSeInfo) {
        for (ListPosition at = tokenInfo->seInfo.GetHeadPosition(); at != nullptr;) {
            ASNPkcs15SecEnvInfo *entry = tokenInfo->seInfo.GetNext(at);
            const bool keyEntry = entry->wasOwner && entry->owner == kKeyOwner;
            if (entry->wasOwner && !keyEntry && !(entry->owner == kEnvironmentOwner))
                continue;
            const std::uint8_t *aid = entry->wasAid ? entry->aid.valueData() : nullptr;
            const std::size_t aidLength = entry->wasAid ? entry->aid.length : 0;
            bool same = false;
            if (previousKnown) {
                const bool bothDefault = isDefaultAid(previousAid, previousLength) && isDefaultAid(aid, aidLength);
                const bool bothEqual = !isDefaultAid(previousAid, previousLength) && !isDefaultAid(aid, aidLength) &&
                                       previousLength == aidLength &&
                                       std::memcmp(previousAid, aid, aidLength) == 0;
                same = bothDefault || bothEqual;
            }
            const std::int64_t n = scPkcs15ReadInteger(entry->se, 255);
            const std::uint32_t number = n < 0 || n == 255 ? 0xFF : static_cast<std::uint32_t>(n) & 0x7F;
            bool read = false;
            if (keyEntry) {
                const bool aes = app.ReadSecurityInfoEnvListFromCard(*card, keys, SC_IAS_SDO_SYMMETRIC2 + number, aid,
                                                                     aidLength, same);
                const bool des = app.ReadSecurityInfoEnvListFromCard(*card, keys, SC_IAS_SDO_SYMMETRIC + number, aid,
                                                                     aidLength, same || aes);
                read = aes || des;
            } else {
                read = app.ReadSecurityInfoEnvListFromCard(*card, environments, SC_IAS_SDO_SECURITY_ENV + number, aid,
                                                           aidLength, same);
            }
            if (read) {
                previousKnown = true;
                previousAid = aid;
                previousLength = aidLength;
            } else {
                result = false;
                previousKnown = false;
            }
        }
    }
    if (!keys.IsEmpty())
        takeOver(refs.FurtherHeaders(), keys);
    if (environments.IsEmpty()) {
        SCCardProfile defaults;
        SetSecurityReferencesForCardType(SC_CARD_TYPE_IAS_ECC, defaults, app.GetApplicationIndex());
        const SCFileHeaderList &templates = defaults.SecurityEnvironments();
        for (ListPosition at = templates.GetHeadPosition(); at != nullptr;) {
            const SCFileHeader *header = templates.GetNext(at);
            const std::uint32_t reference = iasSdoReferenceOf(*header);
            if ((reference & kRangeMask) != SC_IAS_SDO_SECURITY_ENV)
                continue;
            std::size_t aidLength = 0;
            const auto *ias = dynamic_cast<const SCFileHeader_IAS *>(header);
            const std::uint8_t *aid = ias != nullptr ? ias->GetAid(&aidLength) : nullptr;
            if (!app.ReadSecurityInfoEnvListFromCard(*card, environments, reference, aid, aidLength, false))
                result = false;
        }
    }
    takeOver(refs.SecurityEnvironments(), environments);
    return result;
}
