// The PINs of the token: which PIN stands for which user, the PIN list, the
// description and status of a PIN.
#include <cstring>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libsmartcard/sc_card.h"
#include "libutils/src/vidid.h"
#include "scardmgr/card_result.h"
#include "scardmgr/qualified_part.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"
#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

namespace {

// GetPinInfo demands this exact structSize from the caller before pinInfo fills the structure.
constexpr std::size_t kPinInfoSize = sizeof(CK_KALVEX_PIN_INFO);
// Stands in pinId and protectedBy for a PIN that is absent or whose authId can't be read.
constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

// A reference is the record's own address under another type, but the negative P15_ values travel
// in the same pointer type. So a reference is compared through pseudoOf or passes IsAuthObject
// before it is used as a record.
ASNobject *recordOf(CPkcs11Object *object) { return reinterpret_cast<ASNobject *>(object); }
CPkcs11Object *referenceOf(ASNobject *record) { return reinterpret_cast<CPkcs11Object *>(record); }
std::intptr_t pseudoOf(const CPkcs11Object *object) { return reinterpret_cast<std::intptr_t>(object); }

// The authId of a PIN as a big-endian number of its first four bytes.
std::uint32_t pinIdOf(SCPkcs15App &application, const ASNobject *pin)
{
    if (!pin) return kNoId;
    SCPkcs15ObjectAttribute id(static_cast<std::int32_t>(SC_PKCS15_ATTR_AUTH_OBJECT_ID));
    if (application.GetAttribute(pin, &id) < 0) return kNoId;
    std::uint32_t length = 0;
    const std::uint8_t *bytes = id.GetData(length);
    if (!bytes || length == 0) return kNoId;
    std::uint32_t value = 0;
    // Shorter ids are not padded: the bytes 01 02 give 0x0102, that is 258, while 01 02 03 04 05
    // give 0x01020304. Ids that share their first four bytes therefore get the same number.
    for (std::uint32_t i = 0; i < length && i < 4; ++i) value = (value << 8) | bytes[i];
    return value;
}

// One attribute of a PIN; attribute not found and invalid attribute leave it unread.
CK_RV readPinAttribute(SCPkcs15App &application, const ASNobject *pin, SCPkcs15ObjectAttribute &attribute,
                       bool &found)
{
    const ScStatus r = application.GetAttribute(pin, &attribute);
    // The caller must look at found and not just at the result: a missing attribute also returns
    // CKR_OK, so that pinInfo can go on with a default.
    found = r >= 0;
    if (r >= 0 || r == SC_E_PKCS15_ATTR_NOT_FOUND || r == SC_E_PKCS15_INVALID_ATTR) return CKR_OK;
    return MapScErrorToCkr(r);
}

}  // namespace

ASNobject *CPkcs15Token::applicationPin(SCPkcs15App &application, CK_USER_TYPE userType)
{
    ASNobject *pin = nullptr;
    // Every type other than CKU_SO selects the user PIN here, so callers sort out other user types
    // beforehand.
    const int kind = userType == CKU_SO ? SC_PKCS15_SO_PIN : SC_PKCS15_USER_PIN;
    if (application.GetAuthObjectInfo(kind, &pin) < 0) return nullptr;
    return pin;
}

CPkcs11Object *CPkcs15Token::GetPinObject(CK_USER_TYPE userType)
{
    if (!IsBound()) return nullptr;
    if (userType != CKU_SO && userType != CKU_USER && userType != CKU_KALVEX_PERSONALIZATION_AGENT) return nullptr;
    SCReaderInfo *record = GetReaderRecord();
    if (!record) return nullptr;
    // The agent has no PKCS#15 record, so this case is settled from the card type before an
    // application is looked for.
    if (userType == CKU_KALVEX_PERSONALIZATION_AGENT) {
        SCCardInfo info;
        return readCardInfo(record, info) && info.cardType == SC_CARD_TYPE_IAS_ECC ? Pkcs15PinReference(P15_AGENT_PIN)
                                                                                  : nullptr;
    }
    // An application object takes precedence; the card's own PINs are tried only when the record
    // holds none for this index.
    if (SCPkcs15App *application = record->ApplicationObject(m_applicationIndex))
        return referenceOf(applicationPin(*application, userType));
    Pkcs15CardPins pins;
    return cardPins(record, pins) ? cardPinOfUser(pins, userType) : nullptr;
}

CK_USER_TYPE CPkcs15Token::GetUserTypeOfPin(CPkcs11Object *pinObject)
{
    if (!pinObject) return kNoUser;
    VIDID_ASSERT_TEXT(IsBound(), "IsInitialized()");
    SCReaderInfo *record = GetReaderRecord();
    if (!record) return kNoUser;
    // This test comes before the reference is treated as a record, because -7 is no address.
    if (pseudoOf(pinObject) == P15_AGENT_PIN) {
        SCCardInfo info;
        return readCardInfo(record, info) && info.cardType == SC_CARD_TYPE_IAS_ECC ? CKU_KALVEX_PERSONALIZATION_AGENT
                                                                                  : kNoUser;
    }
    if (SCPkcs15App *application = record->ApplicationObject(m_applicationIndex)) {
        ASNobject *pin = recordOf(pinObject);
        if (!application->IsAuthObject(pin)) return kNoUser;
        // The user PIN is compared first, so a record that serves as both user and SO PIN is
        // reported as CKU_USER. pinInfo keeps the same order.
        if (pin == applicationPin(*application, CKU_USER)) return CKU_USER;
        if (pin == applicationPin(*application, CKU_SO)) return CKU_SO;
        // A genuine authentication object that is neither of the two login PINs, such as a
        // signature PIN, ends up here.
        return CKU_CONTEXT_SPECIFIC;
    }
    Pkcs15CardPins pins;
    if (!cardPins(record, pins)) return kNoUser;
    // The reference alone is not enough: the profile of the card type must also give this PIN a
    // reference byte from 0x01 to 0x7F.
    if (pseudoOf(pinObject) == P15_CARD_SO_PIN && validCardReference(pins.refs.GetSoPinRef())) return CKU_SO;
    if (pseudoOf(pinObject) == P15_CARD_USER_PIN && validCardReference(pins.refs.GetUserPinRef())) return CKU_USER;
    return kNoUser;
}

CK_RV CPkcs15Token::GetPinList(PointerList &pins)
{
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(&application, &record);
    // These two states are no failure here, since such a card can still offer its own SO and user
    // PINs. CheckState has set record by then, which cardPins needs below.
    if (rv != CKR_OK && rv != CKR_P15_CARD_NOT_INITIALIZED && rv != CKR_P15_CARD_NOT_ACTIVATED) return rv;
    if (application) {
        SCPkcs15ObjectAttributeList templ;
        SCPkcs15ObjectAttribute *type = templ.AddInt(static_cast<std::int32_t>(SC_PKCS15_ATTR_CLASS), SC_PKCS15_CLASS_PIN);
        SCPkcs15ObjectAttribute *flags = templ.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_PIN_FLAGS));
        if (!type || !flags || !flags->SetFlagsValue(0, PKCS15_PIN_UNBLOCKING_PIN)) return CKR_HOST_MEMORY;
        TypedPointerList<ASNobject> found(0);
        const ScStatus r = application->FindObjects(&templ, found, true);
        if (r < 0) return MapScErrorToCkr(r);
        // GetNext also moves pos on, and the loop ends when it becomes null. If AddTail fails, the
        // entries added so far stay in the caller's list.
        for (ListPosition pos = found.GetHeadPosition(); pos;)
            if (!pins.AddTail(found.GetNext(pos))) return CKR_HOST_MEMORY;
        return CKR_OK;
    }
    Pkcs15CardPins card;
    if (!cardPins(record, card)) return CKR_TOKEN_NOT_RECOGNIZED;
    // The SO PIN goes in before the user PIN; one that the card type lacks comes back null and is
    // skipped.
    for (CPkcs11Object *pin : {cardPinOfUser(card, CKU_SO), cardPinOfUser(card, CKU_USER)})
        if (pin && !pins.AddTail(pin)) return CKR_HOST_MEMORY;
    return CKR_OK;
}

CK_RV CPkcs15Token::GetPinInfo(CK_OBJECT_HANDLE pinHandle, CK_KALVEX_PIN_INFO *info)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    CPkcs11Object *reference = GetObjectOfHandle(pinHandle);
    if (!reference) return CKR_OBJECT_HANDLE_INVALID;
    if (!info) return CKR_ARGUMENTS_BAD;
    SCReaderInfo *record = GetReaderRecord();
    if (!record) return CKR_GENERAL_ERROR;
    SCPkcs15App *application = record->ApplicationObject(m_applicationIndex);
    if (!application) {
        Pkcs15CardPins pins;
        if (!cardPins(record, pins)) return CKR_TOKEN_NOT_RECOGNIZED;
        return cardPinInfo(pins, pseudoOf(reference), *info);
    }
    ASNobject *pin = recordOf(reference);
    // The handle table may hold a reference that this application doesn't know, so membership is
    // checked before pinInfo reads attributes through it.
    if (!application->IsAuthObject(pin)) return CKR_OBJECT_HANDLE_INVALID;
    if (info->structSize != kPinInfoSize) return CKR_ARGUMENTS_BAD;
    return pinInfo(*application, pin, *info);
}

CK_RV CPkcs15Token::pinInfo(SCPkcs15App &application, const ASNobject *q, CK_KALVEX_PIN_INFO &info)
{
    SCCardInfo cardInfo;
    // The result can be ignored because readCardInfo zeroes the structure first. Without card data
    // the type and both length limits are 0, and maxLen then also comes out as 0.
    readCardInfo(GetReaderRecord(), cardInfo);
    SCPkcs15ObjectAttribute label(static_cast<std::int32_t>(SC_PKCS15_ATTR_LABEL));
    SCPkcs15ObjectAttribute pinFlags(static_cast<std::int32_t>(SC_PKCS15_ATTR_PIN_FLAGS));
    SCPkcs15ObjectAttribute minLength(static_cast<std::int32_t>(SC_PKCS15_ATTR_PIN_MIN_LENGTH));
    SCPkcs15ObjectAttribute storedLength(static_cast<std::int32_t>(SC_PKCS15_ATTR_PIN_STORED_LENGTH));
    SCPkcs15ObjectAttribute maxLength(static_cast<std::int32_t>(SC_PKCS15_ATTR_PIN_MAX_LENGTH));
    bool hasLabel = false, hasFlags = false, hasMin = false, hasStored = false, hasMax = false;
    // The attributes are read before anything is written to info, so an error return from this
    // loop leaves the caller's structure untouched.
    for (auto [attribute, found] : {std::pair{&label, &hasLabel}, {&pinFlags, &hasFlags}, {&minLength, &hasMin},
                                    {&storedLength, &hasStored}, {&maxLength, &hasMax}}) {
        const CK_RV rv = readPinAttribute(application, q, *attribute, *found);
        if (rv != CKR_OK) return rv;
    }

    ASNobject *user = applicationPin(application, CKU_USER);
    ASNobject *so = applicationPin(application, CKU_SO);
    const bool qualified = IsQualifiedPin(application, q);
    const bool own = application.IsOwnProfile();
    ASNobject *unblocking = nullptr;
    // A failed search counts as having no unblocking object; it doesn't fail the whole call.
    if (application.FindAuthObjectOf(q, &unblocking, true) < 0) unblocking = nullptr;

    std::uint32_t flags = 0;
    const ASNobject *protecting = nullptr;
    // Only a qualified PIN in the application's own profile skips the search and takes the user
    // PIN as its protector. Other PINs ask the application first.
    if (!qualified || !own) {
        ASNobject *found = nullptr;
        if (application.FindAuthObjectOf(q, &found, false) >= 0) protecting = found;
        // The fallback by card type is for the user PIN alone. CosmopolIC names the SO PIN and
        // ClassIC the user PIN itself, both marked as protecting for initialisation only; on other
        // card types protecting stays null.
        if (!protecting && q == user) {
            if (cardInfo.cardType == SC_CARD_TYPE_COSMOPOLIC) {
                protecting = so;
                flags |= CKF_KALVEX_PIN_PROTECTS_FOR_INIT_ONLY;
            } else if (cardInfo.cardType == SC_CARD_TYPE_CLASSIC) {
                protecting = q;
                flags |= CKF_KALVEX_PIN_PROTECTS_FOR_INIT_ONLY;
            }
        }
    } else {
        protecting = user;
    }

    std::string text;
    if (hasLabel) {
        std::uint32_t length = 0;
        const std::uint8_t *bytes = label.GetData(length);
        if (bytes) text.assign(reinterpret_cast<const char *>(bytes), length < 32 ? length : 32);
    }
    // The field is blank-padded and gets no terminating zero. Blanks go in first, so a missing
    // label leaves it entirely blank and a short one keeps its padding.
    std::memset(info.label, ' ', sizeof info.label);
    std::memcpy(info.label, text.data(), text.size());

    // This case comes first, so a qualified PIN of the own profile is context-specific even if it
    // is also the application's user PIN.
    if (qualified && own) info.pinType = CKU_CONTEXT_SPECIFIC;
    else info.pinType = static_cast<std::uint32_t>(q == user ? CKU_USER : q == so ? CKU_SO : CKU_CONTEXT_SPECIFIC);

    std::uint32_t value = 0;
    // A stored minimum of 256 or more is treated as absent, and the card's limit then raises the
    // result. With a card minimum of 6, stored values of 4 and 300 both give 6, while 8 stays 8.
    std::uint32_t minimum = hasMin && minLength.GetInt(value) && value < 256 ? value : 0;
    if (minimum < cardInfo.minPinLength) minimum = cardInfo.minPinLength;
    std::uint32_t maximum = 0;
    if (hasMax && maxLength.GetInt(value)) maximum = value;
    // The stored length steps in only when the maximum is missing or 0. With no maximum, a stored
    // length of 16 and a card limit of 12, the result is 12.
    if (maximum == 0 && hasStored && storedLength.GetInt(value)) maximum = value;
    // Capping at 255 keeps the value within the CK_BYTE field; a plain cast would turn 260 into 4.
    if (maximum >= 256) maximum = 255;
    if (maximum == 0 || maximum > cardInfo.maxPinLength) maximum = cardInfo.maxPinLength;
    info.minLen = static_cast<CK_BYTE>(minimum);
    info.maxLen = static_cast<CK_BYTE>(maximum);

    info.pinId = pinIdOf(application, q);
    // A null protecting is allowed here and yields kNoId.
    info.protectedBy = pinIdOf(application, protecting);

    std::uint32_t p15Flags = 0;
    // Without a flags attribute p15Flags stays 0, and the PIN is then classed as a user PIN by the
    // last branch below.
    if (hasFlags) pinFlags.GetFlags(&p15Flags, nullptr);
    if (qualified) {
        flags |= CKF_KALVEX_PIN_CAN_BE_UNBLOCKED | CKF_KALVEX_PIN_FOR_SIGNING_ONLY | CKF_KALVEX_PIN_QUALIFIED_SIGN_PIN |
                 CKF_KALVEX_PIN_INIT_REQUIRE_RANDOM_PUK;
        // For the own profile the protector is the user PIN set above, and this flag limits that
        // protection to initialisation.
        if (own) flags |= CKF_KALVEX_PIN_PROTECTS_FOR_INIT_ONLY;
    }
    if (unblocking) flags |= CKF_KALVEX_PIN_CAN_BE_UNBLOCKED;
    if (p15Flags & PKCS15_PIN_SO_PIN) {
        flags |= CKF_KALVEX_PIN_IS_SO_PIN;
        if (q == so) flags |= CKF_KALVEX_PIN_USED_FOR_LOG_IN;
        // Only SO PINs of the own profile can get the global flag; user PINs never receive it
        // here.
        if (own && (p15Flags & PKCS15_PIN_LOCAL) == 0) flags |= CKF_KALVEX_PIN_GLOBAL;
    } else if ((p15Flags & PKCS15_PIN_UNBLOCKING_PIN) == 0) {
        // An unblocking PIN that isn't an SO PIN skips this branch and so carries neither the user
        // nor the SO mark.
        flags |= CKF_KALVEX_PIN_IS_USER_PIN;
        if (q == user) flags |= CKF_KALVEX_PIN_USED_FOR_LOG_IN;
    }
    info.flags = flags;
    return CKR_OK;
}

CK_RV CPkcs15Token::GetPinStatus(CK_OBJECT_HANDLE pinHandle, CK_ULONG *status)
{
    CPkcs11Object *reference = GetObjectOfHandle(pinHandle);
    if (!reference) return CKR_OBJECT_HANDLE_INVALID;
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(&application, &record);
    bool expired = false;
    ScStatus c = SC_OK;
    if (rv == CKR_OK) {
        ASNobject *q = recordOf(reference);
        // The reference was fetched before CheckState refreshed the record, so it must be checked
        // against the application in hand before it is used.
        if (!application->IsAuthObject(q)) return CKR_OBJECT_HANDLE_INVALID;
        ASNobject *unblocking = nullptr;
        SCCardInfo info;
        readCardInfo(record, info);
        // On ClassIC the user PIN counts as expired when its unblocking PIN turns out to be
        // uninitialised or without data. Other answers to this query, errors included, are
        // ignored.
        if (info.cardType == SC_CARD_TYPE_CLASSIC && q == applicationPin(*application, CKU_USER) &&
            application->FindAuthObjectOf(q, &unblocking, true) >= 0 && unblocking) {
            const ScStatus u = application->VerifyPin(unblocking, nullptr, false, nullptr);
            if (u == SC_E_PIN_NOT_INITIALIZED || u == SC_E_NO_REFERENCED_DATA) expired = true;
        }
        // Called without a PIN value, VerifyPin serves as a status query; a result of 0 or more is
        // handed to the caller as the status.
        c = application->VerifyPin(q, nullptr, false, nullptr);
    } else if (rv == CKR_P15_CARD_NOT_INITIALIZED || rv == CKR_P15_CARD_NOT_ACTIVATED) {
        Pkcs15CardPins pins;
        if (!cardPins(record, pins)) return CKR_TOKEN_NOT_RECOGNIZED;
        bool invalid = false;
        c = cardPinStatus(pins, pseudoOf(reference), expired, invalid);
        if (invalid) return CKR_OBJECT_HANDLE_INVALID;
    } else {
        return rv;
    }

    // status may be null, in which case only the return code tells the outcome. The 32-bit cast
    // makes -1 arrive as 0xFFFFFFFF even where CK_ULONG has 64 bits.
    const auto report = [status](std::int32_t value) {
        if (status) *status = static_cast<std::uint32_t>(value);
    };
    if (c >= 0) {
        report(c);
        // Expiry shows only when the query itself succeeded, so a blocked or uninitialised PIN is
        // reported as such instead.
        return expired ? CKR_PIN_EXPIRED : CKR_OK;
    }
    report(-1);
    if (c == SC_E_PIN_BLOCKED) return CKR_PIN_LOCKED;
    if (c == SC_E_PIN_NOT_INITIALIZED || c == SC_E_NO_REFERENCED_DATA) return CKR_USER_PIN_NOT_INITIALIZED;
    return MapScErrorToCkr(c);
}
