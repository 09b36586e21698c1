// The card line's vendor operations of a PKCS#15 token: token data items,
// the card's activation, the personalisation agent's authentication, the
// termination of a token and the characteristics of its qualified part.

#include <algorithm>

#include "app/tokendesk.h"
#include "libpkcs15/scpkcs15app.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smctx.h"
#include "scardmgr/card_result.h"
#include "scardmgr/card_state.h"
#include "scardmgr/qualified_part.h"
#include "scardmgr/token_lifecycle.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// The life-cycle state of a type-7 card before its activation.
constexpr ScStatus kNotActivatedState = 2;
// PKCS15Flags bit: the card activation of SetTokenData is the plain one.
constexpr CK_ULONG kPlainActivation = 0x100000;

CK_RV writeBool(bool value, CK_BYTE *buffer, CK_ULONG *length)
{
    if (!buffer) {
        *length = CK_UNAVAILABLE_INFORMATION;
        return CKR_OK;
    }
    if (*length < 1) {
        *length = 1;
        return CKR_BUFFER_TOO_SMALL;
    }
    *buffer = value ? CK_TRUE : CK_FALSE;
    *length = 1;
    return CKR_OK;
}

bool emptyOrZero(const SCSecretBytes &bytes)
{
    for (std::uint64_t i = 0; i < bytes.Length(); ++i)
        if (bytes.Data()[i] != 0) return false;
    return true;
}

bool secureMessagingAvailable(SCPkcs15App *application)
{
    const SCCardProfile *layout = application ? application->GetSecurityReferences() : nullptr;
    if (!layout) return false;
    for (int i = 0; i < 3; ++i)
        if (emptyOrZero(layout->GetByteString(i))) return false;
    return true;
}

bool secureMessagingEnabled(const SCReaderInfo *record)
{
    const SCCard *card = CardOfRecord(record);
    const SCSmCtx *context = card ? card->GetSmCtx() : nullptr;
    return context && context->GetMode() == 1 && scIsSecureMessagingActive(context);
}

}  // namespace

CK_RV CPkcs15Token::SeedRandom(const CK_BYTE *, CK_ULONG) { return CKR_RANDOM_SEED_NOT_SUPPORTED; }

CK_RV CPkcs15Token::TerminateTokenUsage(const CK_UTF8CHAR *pin, CK_ULONG pinLength)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(nullptr, &record);
    if (rv != CKR_OK) return rv;
    // The PIN NUL-terminated, in storage wiped when it goes.
    SCSecretBytes copy;
    if (pin && !copy.Assign(pin, pinLength) && pinLength != 0) return CKR_HOST_MEMORY;
    const char *text = pin ? (copy.Data() ? reinterpret_cast<const char *>(copy.Data()) : "") : nullptr;
    return ::TerminateTokenUsage(record, m_applicationIndex, text);
}

CK_RV CPkcs15Token::ActivateTokenQualifiedPart(CK_ULONG, CK_FLAGS) { return CKR_FUNCTION_NOT_SUPPORTED; }

CK_RV CPkcs15Token::GetQualifiedPartCharacteristics(CK_ULONG kind, CK_FLAGS *flags)
{
    if (kind != 1 && kind != 2) return CKR_FUNCTION_NOT_SUPPORTED;
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCPkcs15App *application = nullptr;
    const CK_RV rv = CheckState(&application, nullptr);
    if (rv != CKR_OK) return rv;
    return ::GetQualifiedPartCharacteristics(*application, flags,
                                             kind == 2 ? QualifiedReport::Always : QualifiedReport::WithPinOnly);
}

CK_RV CPkcs15Token::GetTokenData(CK_ULONG dataType, CK_BYTE *buffer, CK_ULONG *length)
{
    if (!length) return CKR_ARGUMENTS_BAD;
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCPkcs15App *application = nullptr;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(&application, &record);
    if (rv != CKR_OK && rv != CKR_P15_CARD_NOT_INITIALIZED && rv != CKR_P15_CARD_NOT_ACTIVATED) return rv;
    STokenDesk &desk = STokenDesk::Instance();

    ScStatus e = SC_OK;
    bool value = false;
    switch (dataType) {
    case CKA_KALVEX_NOT_ACTIVATED: {
        std::uint32_t family = 0;
        const ScStatus s = desk.GetCardFamilyAndState(record, &family);
        if (s < 0) {
            e = s;
            break;
        }
        value = s == kNotActivatedState && family == SC_CARD_TYPE_IAS_ECC;
        return writeBool(value, buffer, length);
    }
    case CKA_KALVEX_SYSAUTH_KEY: {
        const std::uint32_t size = buffer ? static_cast<std::uint32_t>(std::min<CK_ULONG>(*length, 0xFFFFFFFFu)) : 0;
        const ScStatus n = desk.GetSmSessionKeys(record, buffer, size);
        if (n == SC_E_PKCS15_TEMPLATE_INCONSISTENT) return CKR_ATTRIBUTE_VALUE_INVALID;
        if (n == SC_E_PKCS15_NOT_LOGGED_IN) return CKR_ATTRIBUTE_SENSITIVE;
        if (n < 0) {
            e = n;
            break;
        }
        const bool tooSmall = buffer && *length < static_cast<CK_ULONG>(n);
        *length = static_cast<CK_ULONG>(n);
        return tooSmall ? CKR_BUFFER_TOO_SMALL : CKR_OK;
    }
    case CKA_KALVEX_SYSAUTH_KEY_DERIVATION_DATA:
    case CKA_KALVEX_SYSAUTH_KEY_DERIVATION_TYPE: e = desk.GetSysAuthKey(record); break;
    case CKA_KALVEX_AGENT_AUTHENTICATED: {
        const ScStatus a = desk.CheckSmSessionKeys(record);
        if (a != 0 && a != SC_E_PKCS15_NOT_LOGGED_IN) {
            e = a;
            break;
        }
        return writeBool(a == 0, buffer, length);
    }
    case CKA_KALVEX_QUENZEL_TOKEN:
        if (application && application->IsOwnProfile())
            value = true;
        else
            value = (record && record->TestFlags(RI_NOT_INITIALIZED)) ||
                    desk.GetCardFamilyAndState(record, nullptr) == kNotActivatedState;
        return writeBool(value, buffer, length);
    case CKA_KALVEX_ACTIVATE_FOLLOWS_INITIALIZE: {
        const ScStatus s = desk.GetCardFamilyAndState(record, nullptr);
        if (s < 0) {
            e = s;
            break;
        }
        return writeBool(false, buffer, length);
    }
    case CKA_KALVEX_SECURE_MESSAGING_AVAILABLE: return writeBool(secureMessagingAvailable(application), buffer, length);
    case CKA_KALVEX_SECURE_MESSAGING_ENABLED: return writeBool(secureMessagingEnabled(record), buffer, length);
    default: return CKR_ATTRIBUTE_TYPE_INVALID;
    }
    if (e == SC_E_UNIMPLEMENTED_FEATURE) return CKR_ATTRIBUTE_TYPE_INVALID;
    return MapScErrorToCkr(e);
}

CK_RV CPkcs15Token::SetTokenData(CK_ULONG dataType, const CK_BYTE *data, CK_ULONG length)
{
    if (!IsBound()) return CKR_GENERAL_ERROR;
    SCReaderInfo *record = nullptr;
    const CK_RV rv = CheckState(nullptr, &record);
    if (rv != CKR_OK && rv != CKR_P15_CARD_NOT_ACTIVATED) return rv;
    STokenDesk &desk = STokenDesk::Instance();

    switch (dataType) {
    case CKA_KALVEX_NOT_ACTIVATED: {
        if (!data || length != 1) return CKR_ATTRIBUTE_VALUE_INVALID;
        std::uint32_t family = 0;
        const ScStatus s = desk.GetCardFamilyAndState(record, &family);
        if (s >= 0 && !(s == kNotActivatedState && family == SC_CARD_TYPE_IAS_ECC)) return CKR_ATTRIBUTE_READ_ONLY;
        if (data[0] != 0) return CKR_OK;
        const bool full = (desk.GetPkcs15Flags() & kPlainActivation) == 0;
        const ScStatus e = desk.ActivateCardLifeCycle(record, full);
        if (e != 0) return MapScErrorToCkr(e);
        Logout();
        return CKR_OK;
    }
    case CKA_KALVEX_SYSAUTH_KEY: {
        const ScStatus e = desk.OpenGpSecureChannel(record, m_applicationIndex, data,
                                                    static_cast<std::uint32_t>(std::min<CK_ULONG>(length, 0xFFFFFFFFu)),
                                                    true);
        if (e == SC_E_UNSUPPORTED_FEATURE) return CKR_KEY_FUNCTION_NOT_PERMITTED;
        if (e == SC_E_PIN_TOO_SHORT) return CKR_DATA_LEN_RANGE;
        if (e == SC_E_AUTH_FAILED || e == SC_E_VERIFY_FAILED) return CKR_ATTRIBUTE_VALUE_INVALID;
        return MapScErrorToCkr(e);
    }
    case CKA_KALVEX_SYSAUTH_KEY_DERIVATION_DATA:
    case CKA_KALVEX_SYSAUTH_KEY_DERIVATION_TYPE:
    case CKA_KALVEX_AGENT_AUTHENTICATED:
    case CKA_KALVEX_QUENZEL_TOKEN:
    case CKA_KALVEX_ACTIVATE_FOLLOWS_INITIALIZE:
    case CKA_KALVEX_SECURE_MESSAGING_AVAILABLE:
    case CKA_KALVEX_SECURE_MESSAGING_ENABLED: return CKR_ATTRIBUTE_READ_ONLY;
    default: return CKR_ATTRIBUTE_TYPE_INVALID;
    }
}
