// The card's own PINs on a card without usable application: the SO and user
// PIN of the card type's security references, their description and status.
#include <strings.h>

#include <cstring>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_reader.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"
#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

namespace {

// Lies outside the range validCardReference accepts, so a PIN without a reference ends as invalid.
constexpr std::uint8_t kNoReference = 0xFF;
// In any other state, Classic and IAS-ECC cards report their PINs as not initialized without the
// references being asked.
constexpr int kOperationalLifeCycle = 3;

// One PIN of one card type. cardPinInfo takes the first row that matches card type, reference and
// qualified configuration.
struct CardPinRow {
    std::uint32_t cardType;
    std::intptr_t reference;
    int qualified;  // 0 not qualified, 1 qualified, -1 either
    std::uint32_t pinId;
    CK_USER_TYPE pinType;
    CK_BYTE minLen, maxLen;
    // The pinId of the PIN that protects this one: user rows name 2, the SO PIN, except the
    // qualified Classic row, which names its own id 1.
    std::uint32_t protectedBy;
    std::uint32_t flags;
    // The flag added when the reference the row names has bit 7 clear.
    std::uint32_t globalFlag;
    bool userReference;  // the global flag follows the user PIN's reference
};

constexpr const char *kSoLabel = "PIN administratora";
constexpr const char *kUserLabel = "PIN użytkownika";
constexpr std::uint32_t kNone = CK_KALVEX_PIN_ID_NOT_PROTECTED;

// Only the Classic card tells the configurations apart. It has no qualified SO row, so asking for
// that PIN ends in CKR_OBJECT_HANDLE_INVALID, as does a card type without rows.
constexpr CardPinRow kCardPinRows[] = {
    {SC_CARD_TYPE_SETCOS441, P15_CARD_SO_PIN, -1, 2, CKU_SO, 4, 8, kNone, 0xA0, 0x8000, false},
    {SC_CARD_TYPE_COSMOPOLIC, P15_CARD_SO_PIN, -1, 2, CKU_SO, 4, 16, kNone, 0xA0, 0x8000, false},
    {SC_CARD_TYPE_COSMOPOLIC, P15_CARD_USER_PIN, -1, 1, CKU_USER, 4, 64, 2, 0x90, 0, false},
    {SC_CARD_TYPE_CLASSIC, P15_CARD_USER_PIN, 0, 1, CKU_USER, 4, 64, 2, 0x80, 0, false},
    {SC_CARD_TYPE_CLASSIC, P15_CARD_SO_PIN, 0, 2, CKU_SO, 4, 64, kNone, 0xA0, 0x8000, false},
    {SC_CARD_TYPE_CLASSIC, P15_CARD_USER_PIN, 1, 1, CKU_USER, 4, 64, 1, 0x81, 0x8000, true},
    {SC_CARD_TYPE_IAS_ECC, P15_CARD_SO_PIN, -1, 2, CKU_SO, 4, 64, kNone, 0xA0, 0x8000, false},
    {SC_CARD_TYPE_IAS_ECC, P15_CARD_USER_PIN, -1, 1, CKU_USER, 4, 64, 2, 0x90, 0, false},
};

// The status of reference `f` after selecting the master file.
ScStatus referenceStatus(SCCard &card, std::uint8_t f)
{
    // A failed selection is returned as it is, and the reference is not queried.
    const ScStatus selected = card.SelectMasterFile(nullptr);
    if (selected < 0) return selected;
    // The null PIN of length 0 asks for the state of the reference and presents nothing to the
    // card.
    return card.VerifyPin(f, nullptr, 0);
}

}  // namespace

// Accepts references that are not zero and have bit 7 clear: 0x01 and 0x7F pass, 0x00, 0x80 and
// 0xFF do not.
bool validCardReference(std::uint8_t reference) { return reference >= 0x01 && reference <= 0x7F; }

bool CPkcs15Token::IsQualifiedConfiguration()
{
    const char *profile = STokenDesk::Instance().GetInitProfile();
    // The profile name is compared without regard to case; no profile at all means not qualified.
    return profile && (strcasecmp(profile, "dalmoro") == 0 || strcasecmp(profile, "qualified") == 0);
}

// Collects the card, its type and its security references for the other cardPin methods. On false,
// `pins.card` may already be set but the remaining fields are not filled in, so they must not be
// used.
bool CPkcs15Token::cardPins(const SCReaderInfo *record, Pkcs15CardPins &pins)
{
    pins.card = cardOf(record);
    if (!pins.card || !record->TestFlags(RI_NOT_INITIALIZED | RI_NOT_ACTIVATED)) return false;
    SCCardInfo info;
    readCardInfo(record, info);
    pins.cardType = info.cardType;
    // The configuration counts only for a Classic card, where it also changes the references asked
    // for (-1 in place of 0). If the lookup fails, the references are reset so that no partial
    // result stays.
    pins.qualified = pins.cardType == SC_CARD_TYPE_CLASSIC && IsQualifiedConfiguration();
    if (!SetSecurityReferencesForCardType(pins.cardType, pins.refs, pins.qualified ? -1 : 0)) pins.refs.Reset();
    return true;
}

// Gives a reference made from a P15_CARD constant, or null if the card has no valid reference for
// the user. The SO PIN is withheld in the qualified configuration, in step with the table above.
CPkcs11Object *CPkcs15Token::cardPinOfUser(const Pkcs15CardPins &pins, CK_USER_TYPE userType)
{
    if (userType == CKU_SO && validCardReference(pins.refs.GetSoPinRef()) && !pins.qualified)
        return Pkcs15PinReference(P15_CARD_SO_PIN);
    if (userType == CKU_USER && validCardReference(pins.refs.GetUserPinRef())) return Pkcs15PinReference(P15_CARD_USER_PIN);
    return nullptr;
}

CK_RV CPkcs15Token::cardPinInfo(const Pkcs15CardPins &pins, std::intptr_t reference, CK_KALVEX_PIN_INFO &info)
{
    for (const CardPinRow &row : kCardPinRows) {
        if (row.cardType != pins.cardType || row.reference != reference) continue;
        // A row with -1 suits both configurations; 0 and 1 must agree with `pins.qualified`.
        if (row.qualified >= 0 && (row.qualified == 1) != pins.qualified) continue;
        info.pinId = row.pinId;
        info.pinType = static_cast<std::uint32_t>(row.pinType);
        PadBlankField(info.label, sizeof info.label, row.pinType == CKU_SO ? kSoLabel : kUserLabel, -1);
        info.minLen = row.minLen;
        info.maxLen = row.maxLen;
        info.protectedBy = row.protectedBy;
        const std::uint8_t own = row.userReference ? pins.refs.GetUserPinRef() : pins.refs.GetSoPinRef();
        // For an SO row with flags 0xA0, a reference of 0x02 gives 0x80A0, while 0x82 has bit 7
        // set and leaves 0xA0. User rows with a zero global flag are not affected by the
        // reference.
        info.flags = row.flags | ((own & 0x80) == 0 ? row.globalFlag : 0);
        return CKR_OK;
    }
    return CKR_OBJECT_HANDLE_INVALID;
}

// Reports a PIN without valid reference through `invalid` together with SC_OK, so the caller must
// look at `invalid` before the status. `expired` is only ever set to true here, so the caller must
// clear it first.
ScStatus CPkcs15Token::cardPinStatus(const Pkcs15CardPins &pins, std::intptr_t reference, bool &expired,
                                     bool &invalid)
{
    invalid = false;
    const std::uint8_t f = reference == P15_CARD_SO_PIN     ? pins.refs.GetSoPinRef()
                           : reference == P15_CARD_USER_PIN ? pins.refs.GetUserPinRef()
                                                            : kNoReference;
    if (!validCardReference(f)) {
        invalid = true;
        return SC_OK;
    }
    SCCard &card = *pins.card;
    switch (pins.cardType) {
    case SC_CARD_TYPE_CLASSIC: {
        if (card.GetLifeCycleState() != kOperationalLifeCycle) return SC_E_PIN_NOT_INITIALIZED;
        ScStatus c = referenceStatus(card, f);
        // The card's answer that the reference has no data is given the same meaning as a PIN not
        // yet set.
        if (c == SC_E_NO_REFERENCED_DATA) c = SC_E_PIN_NOT_INITIALIZED;
        const std::uint8_t third = pins.refs.GetOtPinRef();
        if (pins.qualified && third != kNoReference) {
            // Asked after referenceStatus, which has tried to select the master file. A third PIN
            // that is missing or not initialized marks the user or SO PIN as expired, but the
            // returned status stays that of the PIN itself.
            const ScStatus t = card.VerifyPin(third, nullptr, 0);
            if (t == SC_E_NO_REFERENCED_DATA || t == SC_E_PIN_NOT_INITIALIZED) expired = true;
        }
        return c;
    }
    case SC_CARD_TYPE_IAS_ECC:
        if (card.GetLifeCycleState() != kOperationalLifeCycle) return SC_E_PIN_NOT_INITIALIZED;
        return referenceStatus(card, f);
    default: return referenceStatus(card, f);
    }
}
