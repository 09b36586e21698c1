// Logging in and out of the token, the context-specific login of keys that
// ask for their PIN at every use, and PIN change, unblocking and setting.
#include <cstring>
#include <initializer_list>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15pinpolicy.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_secretbytes.h"
#include "scardmgr/card_result.h"
#include "scardmgr/card_state.h"
#include "scardmgr/qualified_part.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// A plain cast that keeps null as null. Login also compares references with the P15_AGENT_PIN
// constant, and such a reference is no record to be used.
ASNobject *recordOf(CPkcs11Object *object) { return reinterpret_cast<ASNobject *>(object); }

// Zero-terminated copies of PINs in one wiped buffer; a null PIN stays absent.
class PinCopies {
public:
    // Lays the PINs out one after another, each with a closing zero; an absent one takes just that
    // zero and keeps its index. PINs of 4 and 8 letters with an absent one between them need 5 + 1
    // + 9 = 15 bytes. There is room for three PINs.
    explicit PinCopies(std::initializer_list<std::pair<const CK_UTF8CHAR *, CK_ULONG>> pins)
    {
        std::uint64_t total = 0;
        for (const auto &pin : pins) total += (pin.first ? pin.second : 0) + 1;
        // Leaves m_ok false; callers must ask ok() before using a copy, as an absent PIN and a
        // failed allocation both read as null.
        if (!m_buffer.Resize(total, false)) return;
        std::uint8_t *at = m_buffer.Data();
        for (const auto &pin : pins) {
            if (pin.first) {
                std::memcpy(at, pin.first, pin.second);
                m_copies[m_count] = reinterpret_cast<const char *>(at);
                at += pin.second;
            }
            *at++ = 0;
            ++m_count;
        }
        m_ok = true;
    }
    bool ok() const { return m_ok; }
    // The pointers lead into the buffer and are valid as long as this object lives.
    const char *operator[](std::size_t i) const { return m_copies[i]; }

private:
    SCSecretBytes m_buffer;
    const char *m_copies[3] = {nullptr, nullptr, nullptr};
    std::size_t m_count = 0;
    bool m_ok = false;
};

// Used to pick the error codes that a caller may see unchanged.
bool oneOf(CK_RV rv, std::initializer_list<CK_RV> values)
{
    for (CK_RV v : values)
        if (rv == v) return true;
    return false;
}

// A failed read is replaced by a blank info, so that no half-filled fields are used. Callers get
// no error and must cope with the blank values.
SCCardInfo cardInfoOf(SCPkcs15App &application)
{
    SCCardInfo info{};
    if (SCCard *card = application.GetAppCard(); card && card->GetCardInfo(&info) < 0) info = SCCardInfo{};
    return info;
}

}  // namespace

// Serves two kinds of PIN: the agent's key, which opens a secure channel through loginAgent, and
// the application's PINs, which the card verifies. Both leave their status in `d`, and the user is
// noted only after SC_OK.
CK_RV CPkcs15Token::Login(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength)
{
    CPkcs11Object *reference = GetObjectOfHandle(pinHandle);
    if (!reference) return CKR_OBJECT_HANDLE_INVALID;
    const CK_USER_TYPE user = GetUserTypeOfPin(reference);
    if (user != CKU_SO && user != CKU_USER && user != CKU_KALVEX_PERSONALIZATION_AGENT) return CKR_USER_TYPE_INVALID;
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(&application, &record);
    // These two states are let through because the agent may log in on such a card; the other PINs
    // are refused for them further down.
    if (rv != CKR_OK && rv != CKR_P15_CARD_NOT_INITIALIZED && rv != CKR_P15_CARD_NOT_ACTIVATED) return rv;

    ScStatus d = SC_OK;
    // The agent's PIN is a constant in place of a record, so it is compared as a number and never
    // passed to the application.
    if (reinterpret_cast<std::intptr_t>(reference) == P15_AGENT_PIN) {
        const CK_RV agent = loginAgent(*record, pin, pinLength, d);
        if (agent != CKR_OK) return agent;
    } else {
        // An application PIN needs an application to verify it, and an activated card.
        if (rv == CKR_P15_CARD_NOT_ACTIVATED || !application) return CKR_USER_PIN_NOT_INITIALIZED;
        PinCopies copy({{pin, pinLength}});
        if (!copy.ok()) return CKR_HOST_MEMORY;
        // No PIN is presented as an empty one, never as the PIN-state query.
        // Only an upset that kept the PIN from the card is tried again.
        d = RetryWhileCardUpset(record ? record->Reader() : nullptr, CardStep::Commands, [&] {
            return application->VerifyPin(recordOf(reference), copy[0] ? copy[0] : "", true, nullptr);
        });
        // A PIN of impossible length is reported as a wrong one, not as a length error.
        if (d == SC_E_INVALID_DATA_LENGTH) return CKR_PIN_INCORRECT;
    }
    // Positive statuses are refused as well, so nothing but a plain SC_OK counts as a login.
    if (d != SC_OK) return MapScErrorToCkr(d);
    m_loggedInUser = user;
    return CKR_OK;
}

// Ends the application's login and the agent's channel. Handles are purged in either case, even if
// the card can no longer be reached.
CK_RV CPkcs15Token::Logout()
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    if (m_loggedInUser == kNoUser) return CKR_USER_NOT_LOGGED_IN;
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    CK_RV rv = CheckState(&application, &record);
    // With no usable card there is nothing to log out of, so just the module's own note of the
    // user is dropped, and the state's error is returned.
    if (rv != CKR_OK) {
        m_loggedInUser = kNoUser;
    } else {
        rv = MapScErrorToCkr(application->Logout(true));
        // Tried even if the application's logout failed. If the agent's channel cannot be closed,
        // the user stays noted, so that the token's state agrees with the card's.
        if (!endAgentLogin(*record)) m_loggedInUser = kNoUser;
    }
    PurgeHandles(true);
    return rv;
}

// Verifies the PIN that protects one key, for a key that asks for user consent. The noted user
// does not change. Errors outside a short list become CKR_OPERATION_NOT_INITIALIZED.
CK_RV CPkcs15Token::LoginContextSpecific(CK_OBJECT_HANDLE keyHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength)
{
    ASNobject *key = recordOf(GetObjectOfHandle(keyHandle));
    if (!key) return CKR_OBJECT_HANDLE_INVALID;
    SCPkcs15App *application = nullptr;
    const CK_RV rv = CheckState(&application, nullptr);
    if (rv != CKR_OK) return rv;
    const ScStatus type = application->GetObjectType(key);
    // Memory and device failures are passed on; any other failure to read the type is treated as a
    // key that needs no such login.
    if (type < 0) {
        const CK_RV mapped = MapScErrorToCkr(type);
        return oneOf(mapped, {CKR_HOST_MEMORY, CKR_GENERAL_ERROR, CKR_FUNCTION_FAILED, CKR_DEVICE_ERROR,
                              CKR_DEVICE_REMOVED, CKR_TOKEN_NOT_PRESENT})
                   ? mapped
                   : CKR_OPERATION_NOT_INITIALIZED;
    }
    // Compares bits 8 to 23 of the type and ignores the low byte: 0x010105 shifted by 8 gives
    // 0x0101 and passes.
    if (((static_cast<std::uint32_t>(type) >> 8) & 0xFFFF) != 0x0101) return CKR_OPERATION_NOT_INITIALIZED;
    SCPkcs15ObjectAttribute consent(static_cast<std::int32_t>(SC_PKCS15_ATTR_USER_CONSENT));
    std::uint32_t uses = 0;
    // A consent attribute that is missing, unreadable or zero means the key does not ask for its
    // PIN at every use.
    if (application->GetAttribute(key, &consent) < 0 || !consent.GetInt(uses) || uses == 0)
        return CKR_OPERATION_NOT_INITIALIZED;
    if (!pin) return CKR_HOST_MEMORY;
    PinCopies copy({{pin, pinLength}});
    if (!copy.ok()) return CKR_HOST_MEMORY;
    ASNobject *protecting = nullptr;
    ScStatus e = application->FindAuthObjectOf(key, &protecting, false);
    if (e >= 0 && protecting) {
        // On a Cosmopolic card the verification must be remembered for the operation that follows;
        // keyOperation forgets it again after using a key under the qualified PIN.
        const bool remember = cardInfoOf(*application).cardType == SC_CARD_TYPE_COSMOPOLIC;
        e = application->VerifyPin(protecting, copy[0], remember, nullptr);
    }
    if (e >= 0) return CKR_OK;
    const CK_RV mapped = MapScErrorToCkr(e);
    // Longer than the list above, since a wrong, locked or unset PIN is an answer the caller has
    // to see.
    return oneOf(mapped, {CKR_HOST_MEMORY, CKR_GENERAL_ERROR, CKR_FUNCTION_FAILED, CKR_DEVICE_ERROR, CKR_DEVICE_MEMORY,
                          CKR_DEVICE_REMOVED, CKR_PIN_INCORRECT, CKR_PIN_LOCKED, CKR_TOKEN_NOT_PRESENT,
                          CKR_USER_PIN_NOT_INITIALIZED})
               ? mapped
               : CKR_OPERATION_NOT_INITIALIZED;
}

// Common start of ChangePin and UnblockPin: finds the PIN's record and the application. A card not
// initialized or not activated counts as write protected here.
CK_RV CPkcs15Token::pinToChange(CK_OBJECT_HANDLE pinHandle, ASNobject *&pin, SCPkcs15App *&application)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    pin = recordOf(GetObjectOfHandle(pinHandle));
    if (!pin) return CKR_OBJECT_HANDLE_INVALID;
    const CK_RV rv = CheckState(&application, nullptr);
    if (rv == CKR_P15_CARD_NOT_INITIALIZED || rv == CKR_P15_CARD_NOT_ACTIVATED) return CKR_TOKEN_WRITE_PROTECTED;
    return rv;
}

CK_RV CPkcs15Token::ChangePin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *oldPin, CK_ULONG oldLength,
                              const CK_UTF8CHAR *newPin, CK_ULONG newLength)
{
    ASNobject *pin = nullptr;
    SCPkcs15App *application = nullptr;
    if (const CK_RV rv = pinToChange(pinHandle, pin, application); rv != CKR_OK) return rv;
    ScStatus r = SC_OK;
    {
        // The inner block ends the life of the copies, and so wipes them, before the card is asked
        // again below.
        PinCopies copy({{oldPin, oldLength}, {newPin, newLength}});
        if (!copy.ok()) return CKR_HOST_MEMORY;
        r = application->ChangePin(pin, copy[0], copy[1]);
    }
    // On a Classic card this status may mean an expired PIN. The null PIN asks for the PIN's
    // state: an error there is returned, and otherwise the PIN is reported as expired.
    if (r == SC_E_PIN_NOT_INITIALIZED && cardInfoOf(*application).cardType == SC_CARD_TYPE_CLASSIC) {
        const ScStatus c = application->VerifyPin(pin, nullptr, false, nullptr);
        return c < 0 ? MapScErrorToCkr(c) : CKR_PIN_EXPIRED;
    }
    // A refusal after no old PIN was given is reported as a wrong PIN and not as a missing right.
    if (r == SC_E_ACCESS_DENIED && (!oldPin || oldLength == 0)) return CKR_PIN_INCORRECT;
    return MapScErrorToCkr(r);
}

CK_RV CPkcs15Token::UnblockPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *puk, CK_ULONG pukLength,
                               const CK_UTF8CHAR *newPin, CK_ULONG newLength)
{
    ASNobject *pin = nullptr;
    SCPkcs15App *application = nullptr;
    if (const CK_RV rv = pinToChange(pinHandle, pin, application); rv != CKR_OK) return rv;
    PinCopies copy({{puk, pukLength}, {newPin, newLength}});
    if (!copy.ok()) return CKR_HOST_MEMORY;
    return MapScErrorToCkr(application->UnblockPin(pin, copy[0], copy[1]));
}

// Sets a PIN, with an optional protecting PIN to authorize it and an optional PUK. Lengths are
// checked first; then the authorization and the setting run under one card transaction.
CK_RV CPkcs15Token::InitPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *protectingPin, CK_ULONG protectingLength,
                            const CK_UTF8CHAR *newPin, CK_ULONG newLength, const CK_UTF8CHAR *puk,
                            CK_ULONG pukLength)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    if (!newPin || newLength == 0) return CKR_ARGUMENTS_BAD;
    CPkcs11Object *reference = GetObjectOfHandle(pinHandle);
    if (!reference) return CKR_OBJECT_HANDLE_INVALID;
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(&application, &record);
    if (rv == CKR_P15_CARD_NOT_INITIALIZED) return CKR_TOKEN_WRITE_PROTECTED;
    // Before activation, setting a PIN is reported as needing a login first.
    if (rv == CKR_P15_CARD_NOT_ACTIVATED && record && record->TestFlags(RI_NOT_ACTIVATED))
        return CKR_USER_NOT_LOGGED_IN;
    if (rv != CKR_OK) return rv;
    if (!application) return CKR_TOKEN_NOT_RECOGNIZED;
    // From here on a length of 0 alone means absent, whatever the pointer was.
    if (!protectingPin) protectingLength = 0;
    if (!puk) pukLength = 0;

    const SCCardInfo info = cardInfoOf(*application);
    const auto outside = [&info](CK_ULONG length) {
        return length < info.minPinLength || length > info.maxPinLength;
    };
    // A missing PUK is no length error at this point; the qualified PIN below is stricter.
    if (outside(newLength) || (pukLength != 0 && outside(pukLength))) return CKR_PIN_LEN_RANGE;
    ASNobject *pin = recordOf(reference);
    const bool qualified = IsQualifiedPin(*application, pin);
    // A qualified PIN needs at least 6 letters and a PUK of at least 8, so leaving the PUK out is
    // refused as well.
    if (qualified && (newLength < 6 || pukLength < 8)) return CKR_PIN_LEN_RANGE;

    SCCard *card = application->GetAppCard();
    // Opened before the verification and kept through SetPin, so that both steps belong to one
    // transaction.
    SCCardTransaction transaction(*card, true);
    PinCopies copy({{protectingPin, protectingLength}, {newPin, newLength}, {puk, pukLength}});
    if (!copy.ok()) return CKR_HOST_MEMORY;
    // An empty protecting PIN is passed on as none at all, not as an empty text.
    const char *auth = protectingLength > 0 ? copy[0] : nullptr;

    ScStatus r = SC_OK;
    if (ASNobject *user = applicationPin(*application, CKU_USER)) {
        // For a qualified PIN the protecting PIN is the user's. It is verified here and then
        // cleared, so that SetPin does not present it a second time.
        if (qualified && auth) {
            r = application->VerifyPin(user, auth, false, nullptr);
            auth = nullptr;
        } else if (!auth && info.cardType == SC_CARD_TYPE_COSMOPOLIC) {
            // Without a protecting PIN, a Cosmopolic card gets the SO PIN verified again from what
            // the application remembers. Having none remembered is no error here; SetPin is then
            // tried without it.
            r = application->ReverifyPin(applicationPin(*application, CKU_SO), nullptr);
            if (r == SC_E_PKCS15_NOT_LOGGED_IN || r == SC_E_PKCS15_PIN_UNKNOWN) r = SC_OK;
        }
    }
    // A failed authorization skips the setting and is returned as the result.
    if (r >= 0) {
        SCPkcs15PinPolicy policy;
        const bool so = GetUserTypeOfPin(reference) == CKU_SO;
        const bool withPuk = pukLength > 0;
        // Three tries for a qualified or user PIN, ten for an SO PIN that is not qualified.
        policy.pin.maxTries = qualified ? 3 : so ? 10 : 3;
        policy.pin.unblockCounter = qualified ? 1 : -1;
        policy.pin.flags = qualified ? SC_PIN_CREATE_ONLY : 0;
        // Points into `copy`, which must therefore outlive the call of SetPin.
        policy.unblockValue = withPuk ? reinterpret_cast<const std::uint8_t *>(copy[2]) : nullptr;
        policy.unblockValueLength = withPuk ? static_cast<std::uint32_t>(pukLength) : 0;
        // Without a PUK there is nothing to unblock with, so its tries are 0. A qualified PIN has
        // a PUK by the length check above.
        policy.unblock.maxTries = qualified || withPuk ? 3 : 0;
        policy.unblock.unblockCounter = qualified ? 10 : 0;
        policy.accessReferences[0] = application->GetSecurityReferences()->GetSoOrSysKeyRef();
        r = application->SetPin(pin, auth, copy[1], policy, nullptr);
    }
    return MapScErrorToCkr(r);
}
