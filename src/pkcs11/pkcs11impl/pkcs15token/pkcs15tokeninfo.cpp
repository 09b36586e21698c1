#include <cctype>
#include <cstring>
#include <string>

#include "app/tokendesk.h"
#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/scpkcs15app.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_reader.h"
#include "libutils/src/hexcodec.h"
#include "scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/smartcarddb.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"
#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

namespace {

constexpr const char *kMaker = "Quenzel Sp. z o.o.";
constexpr std::uint32_t kPinInitialized = 16;  // pinFlags bit 4
constexpr std::int32_t kPinFlagsType = 0x01000701;

void pad(CK_UTF8CHAR *field, std::size_t size, const char *text)
{
    PadBlankField(field, static_cast<CK_ULONG>(size), text, -1);
}

void padBytes(CK_UTF8CHAR *field, std::size_t size, const std::uint8_t *text, std::int32_t length)
{
    PadBlankField(field, static_cast<CK_ULONG>(size), reinterpret_cast<const char *>(text), length);
}

// The card's serial number as the serialNumber field; false when it has none.
bool cardSerial(SCReaderInfo &record, CK_CHAR *field)
{
    std::uint8_t serial[256];
    const ScStatus length = STokenDesk::Instance().GetCardSerial(&record, serial, sizeof serial, false);
    if (length <= 0) return false;
    FormatSerialField(field, serial, static_cast<CK_ULONG>(length));
    return true;
}

// The master file's header as the reader record keeps it; none when the
// card has no master file.
const SCFileHeader *masterFileHeader(SCReaderInfo &record)
{
    if (STokenDesk::Instance().LoadMfHeader(&record, false) != SC_OK) return nullptr;
    return record.CardInfoHeader();
}

bool dfNameIs(const SCFileHeader *header, const char *name)
{
    if (!header) return false;
    std::uint16_t length = 0;
    const std::uint8_t *dfName = header->GetDfName(&length);
    return dfName && length == std::strlen(name) && std::memcmp(dfName, name, length) == 0;
}

ASNPkcs15TokenInfo *tokenInfoOf(SCPkcs15App &application)
{
    ASNPkcs15TokenInfo *tokenInfo = nullptr;
    if (application.TokenInfo().GetTokenInfo(&tokenInfo) < 0) return nullptr;
    return tokenInfo;
}

bool userPinInitialized(SCPkcs15App &application)
{
    ASNobject *pin = nullptr;
    if (application.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin) < 0 || !pin) return false;
    SCPkcs15ObjectAttribute flags(kPinFlagsType);
    if (application.GetAttribute(pin, &flags) < 0) return false;
    std::uint32_t value = 0;
    return flags.GetFlags(&value, nullptr) && (value & kPinInitialized) != 0;
}

CK_FLAGS rngFlag(const SCCardInfo &cardInfo) { return (cardInfo.flags & 0x10) ? CKF_RNG : 0; }

}  // namespace

void CPkcs15Token::fillSessionCounts(CK_TOKEN_INFO &info) const
{
    info.ulMaxSessionCount = maxSessions;
    info.ulSessionCount = openSessions;
    info.ulMaxRwSessionCount = maxRwSessions;
    info.ulRwSessionCount = openRwSessions;
}

void CPkcs15Token::fillUnrecognised(CK_TOKEN_INFO &info, SCReaderInfo &record, SCPkcs15App *application,
                                    const SCCardInfo &cardInfo)
{
    SCCard *card = cardOf(&record);
    bool labelSet = false, makerSet = false, serialSet = false;
    if (application) {
        if ((application->GetState() & SC_PKCS15_APP_PATHS_SET) == 0) application->Refresh(false);
        if (ASNPkcs15TokenInfo *tokenInfo = tokenInfoOf(*application)) {
            if (tokenInfo->wasSerialNumber && tokenInfo->serialNumber.length > 0) {
                FormatSerialField(info.serialNumber, tokenInfo->serialNumber.valueData(),
                                  static_cast<CK_ULONG>(tokenInfo->serialNumber.length));
                serialSet = true;
            }
            if (tokenInfo->wasManufacturerID) {
                padBytes(info.manufacturerID, sizeof info.manufacturerID, tokenInfo->manufacturerID.valueData(),
                         tokenInfo->manufacturerID.length);
                makerSet = true;
            }
        }
        std::uint8_t label[256];
        const int length = application->GetLabel(label, sizeof label);
        const int used = length < 0 ? -length : length;
        if (used > 0) {
            padBytes(info.label, sizeof info.label, label, used > static_cast<int>(sizeof label) ? sizeof label : used);
            labelSet = true;
        }
    }
    if (cardInfo.cardType != SC_CARD_TYPE_GENERIC && card) pad(info.model, sizeof info.model, card->GetCardName());
    if (!serialSet && card) serialSet = cardSerial(record, info.serialNumber);

    const SCFileHeader *header = card ? masterFileHeader(record) : nullptr;
    if (!header && cardInfo.cardType == SC_CARD_TYPE_SETCOS441) {
        pad(info.label, sizeof info.label, "KALVEX empty");
        pad(info.manufacturerID, sizeof info.manufacturerID, kMaker);
        labelSet = makerSet = true;
    } else if (dfNameIs(header, "KALVEX MASTER")) {
        pad(info.label, sizeof info.label, "KALVEX master");
        pad(info.manufacturerID, sizeof info.manufacturerID, kMaker);
        labelSet = makerSet = true;
    } else if (dfNameIs(header, "KALVEX")) {
        if (!labelSet) pad(info.label, sizeof info.label, "KALVEX");
        if (!makerSet) pad(info.manufacturerID, sizeof info.manufacturerID, kMaker);
        labelSet = makerSet = true;
    } else if (!makerSet && cardInfo.cardType == SC_CARD_TYPE_COSMOPOLIC) {
        if (cardInfo.variant == 0 || cardInfo.variant == 1) {
            pad(info.manufacturerID, sizeof info.manufacturerID, kMaker);
            makerSet = true;
        } else if (cardInfo.variant == 50 || cardInfo.variant == 51) {
            pad(info.manufacturerID, sizeof info.manufacturerID, "Oberthur Card Systems");
            makerSet = true;
        }
    }

    std::uint8_t atr[40];
    std::uint32_t atrLength = sizeof atr;
    if (!record.Reader() || record.Reader()->GetAtr(atr, &atrLength) < 0 || atrLength > sizeof atr) atrLength = 0;
    if ((!labelSet || !makerSet) &&
        FindSmartCardType(atr, atrLength, labelSet ? nullptr : info.label, makerSet ? nullptr : info.manufacturerID))
        labelSet = makerSet = true;
    if (!labelSet) {
        char text[33];
        std::memcpy(text, "ATR:", 4);
        // The label holds 32 characters: the prefix and 14 bytes.
        const std::uint32_t shown = atrLength < 14 ? atrLength : 14;
        std::size_t n = 4 + static_cast<std::size_t>(binaryToHex(atr, static_cast<std::int32_t>(shown), text + 4, nullptr));
        if (atrLength >= 16) {
            n = 32;
            std::memcpy(text + 29, "...", 3);
        }
        text[n] = 0;
        pad(info.label, sizeof info.label, text);
    }
    info.flags = CKF_WRITE_PROTECTED | rngFlag(cardInfo);
}

CK_RV CPkcs15Token::fillUsable(CK_TOKEN_INFO &info, SCReaderInfo &record, SCPkcs15App &application,
                               const SCCardInfo &cardInfo)
{
    SCCard *card = cardOf(&record);
    ASNPkcs15TokenInfo *tokenInfo = tokenInfoOf(application);
    std::uint8_t label[256];
    const int length = application.GetLabel(label, sizeof label);
    const int used = length < 0 ? -length : length;
    if (used > 0)
        padBytes(info.label, sizeof info.label, label, used > static_cast<int>(sizeof label) ? sizeof label : used);
    else
        pad(info.label, sizeof info.label, application.IsOwnProfile() ? "KALVEX" : "Generic PKCS#15 R/O Token");
    if (tokenInfo && tokenInfo->wasManufacturerID)
        padBytes(info.manufacturerID, sizeof info.manufacturerID, tokenInfo->manufacturerID.valueData(),
                 tokenInfo->manufacturerID.length);
    else
        pad(info.manufacturerID, sizeof info.manufacturerID, application.IsOwnProfile() ? "Quenzel" : "unknown");
    if (card) pad(info.model, sizeof info.model, card->GetCardName());
    if (tokenInfo && tokenInfo->wasSerialNumber && tokenInfo->serialNumber.length > 0)
        FormatSerialField(info.serialNumber, tokenInfo->serialNumber.valueData(),
                          static_cast<CK_ULONG>(tokenInfo->serialNumber.length));
    else if (card)
        cardSerial(record, info.serialNumber);

    info.flags = CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED;
    if (m_loggedInUser == CKU_KALVEX_PERSONALIZATION_AGENT && agentActivating(record)) info.flags &= ~CKF_LOGIN_REQUIRED;
    const bool readOnly = tokenInfo && tokenInfo->tokenflags.bitCount() > 0 && tokenInfo->tokenflags.getBit(0) != 0;
    if ((cardInfo.flags & 0x01) == 0 || (application.GetState() & SC_PKCS15_APP_MODIFIABLE) == 0 || readOnly)
        info.flags |= CKF_WRITE_PROTECTED;
    info.flags |= rngFlag(cardInfo);
    if (userPinInitialized(application)) info.flags |= CKF_USER_PIN_INITIALIZED;
    fillSessionCounts(info);
    return CKR_OK;
}

CK_RV CPkcs15Token::GetTokenInfo(CK_TOKEN_INFO *info)
{
    if (!info) return CKR_ARGUMENTS_BAD;
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    CK_RV rv = CheckState(&application, &record);
    if (rv != CKR_OK && rv != CKR_TOKEN_NOT_RECOGNIZED && rv != CKR_P15_CARD_NOT_INITIALIZED &&
        rv != CKR_P15_CARD_NOT_ACTIVATED)
        return rv;
    SCCard *card = cardOf(record);
    if (!card) return CKR_TOKEN_NOT_RECOGNIZED;

    std::memset(info, 0, sizeof *info);
    pad(info->label, sizeof info->label, "");
    pad(info->manufacturerID, sizeof info->manufacturerID, "");
    pad(info->model, sizeof info->model, "");
    FormatSerialField(info->serialNumber, nullptr, 0);
    SCCardInfo cardInfo;
    readCardInfo(record, cardInfo);
    const auto hardware = static_cast<std::uint32_t>(card->GetChipVersion());
    const auto firmware = static_cast<std::uint32_t>(card->GetOsVersion());
    info->hardwareVersion.major = static_cast<CK_BYTE>(hardware >> 24);
    info->hardwareVersion.minor = static_cast<CK_BYTE>(hardware >> 16);
    info->firmwareVersion.major = static_cast<CK_BYTE>(firmware >> 24);
    info->firmwareVersion.minor = static_cast<CK_BYTE>(10 * ((firmware >> 16) & 0xFF) + ((firmware >> 8) & 0xFF));
    std::memset(info->utcTime, ' ', sizeof info->utcTime);
    info->ulMaxSessionCount = info->ulSessionCount = CK_UNAVAILABLE_INFORMATION;
    info->ulMaxRwSessionCount = info->ulRwSessionCount = CK_UNAVAILABLE_INFORMATION;
    info->ulMaxPinLen = cardInfo.maxPinLength;
    info->ulMinPinLen = cardInfo.minPinLength;
    const ScStatus freeMemory = card->GetFreeMemory();
    info->ulFreePublicMemory = info->ulFreePrivateMemory =
        freeMemory < 0 ? CK_UNAVAILABLE_INFORMATION : static_cast<CK_ULONG>(freeMemory);
    info->ulTotalPublicMemory = info->ulTotalPrivateMemory =
        cardInfo.memorySize == 0 ? CK_UNAVAILABLE_INFORMATION : cardInfo.memorySize;

    const ScStatus status = record->Status(m_applicationIndex);
    if (status == SC_E_CARD_UNSUPPORTED) {
        rv = CKR_TOKEN_NOT_RECOGNIZED;
    } else if (status == SC_E_PKCS15_CARD_NOT_INITIALIZED || rv == CKR_P15_CARD_NOT_INITIALIZED ||
               status == SC_E_PKCS15_CARD_NOT_ACTIVATED || rv == CKR_P15_CARD_NOT_ACTIVATED) {
        const bool notActivated = !(status == SC_E_PKCS15_CARD_NOT_INITIALIZED || rv == CKR_P15_CARD_NOT_INITIALIZED);
        pad(info->label, sizeof info->label, "KALVEX");
        pad(info->manufacturerID, sizeof info->manufacturerID, kMaker);
        pad(info->model, sizeof info->model, card->GetCardName());
        cardSerial(*record, info->serialNumber);
        info->flags = (notActivated ? CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED : 0) | CKF_WRITE_PROTECTED |
                      rngFlag(cardInfo);
        fillSessionCounts(*info);
        return CKR_OK;
    }
    if (rv == CKR_OK && !application) rv = CKR_TOKEN_NOT_RECOGNIZED;
    if (rv == CKR_TOKEN_NOT_RECOGNIZED) {
        fillUnrecognised(*info, *record, application, cardInfo);
        return CKR_TOKEN_NOT_RECOGNIZED;
    }
    return fillUsable(*info, *record, *application, cardInfo);
}
