// Setting a PIN by policy: the authentication the card type wants, the
// card's PIN creation with padded values, the answers of a PIN that is
// already initialised, and the PIN objects brought in line with the policy.
#include <cstring>

#include "libpkcs15/asnpkcs15pinattributes.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15pinpolicy.h"
#include "libpkcs15/scpkcs15status.h"
#include "libalispp/labasic/lasecure.h"
#include "libsmartcard/sc_secretbytes.h"

namespace {

constexpr std::size_t kArea = SC_PKCS15_MAX_PIN_AREA;
constexpr std::size_t kWorkBuffer = 1024;

SCPkcs15PinObject &pinRecord(const ASNobject *object)
{
    return *static_cast<SCPkcs15PinObject *>(const_cast<ASNobject *>(object));
}

int textLength(const char *text)
{
    return text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
}

// `length` octets of `value` at the start of a 256-octet area filled with `pad`.
void fillArea(std::uint8_t *area, std::int32_t pad, const std::uint8_t *value, std::size_t length)
{
    std::memset(area, static_cast<std::uint8_t>(pad < 0 ? 0xFF : pad), kArea);
    if (value != nullptr && length > 0)
        std::memcpy(area, value, length < kArea ? length : kArea);
}

}  // namespace

ScStatus SCPkcs15App::SetPin(const ASNobject *pinObject, const char *auth, const char *newPin,
                             SCPkcs15PinPolicy &policy, SCPath *outPath)
{
    if (!IsAuthObject(pinObject))
        return SC_E_PKCS15_INVALID_HANDLE;
    SCCardTransaction transaction(*m_pCard, true);
    ASNobject *user = nullptr;
    ASNobject *so = nullptr;
    ASNobject *unblocking = nullptr;
    ASNobject *protector = nullptr;
    GetAuthObjectInfo(SC_PKCS15_USER_PIN, &user);
    GetAuthObjectInfo(SC_PKCS15_SO_PIN, &so);
    FindAuthObjectOf(pinObject, &unblocking, true);
    FindAuthObjectOf(pinObject, &protector, false);

    // The policy as the objects have it; lengths beyond the value areas
    // are refused before the card is asked anything.
    policy.ReadFrom(pinObject, unblocking);
    if (policy.pin.maxLength > SC_PKCS15_MAX_PIN_AREA || policy.unblock.maxLength > SC_PKCS15_MAX_PIN_AREA)
        return SC_E_BAD_PARAMS;

    SCCardInfo info{};
    m_pCard->GetCardInfo(&info);
    const std::uint32_t type = info.cardType;
    const ScStatus c = VerifyPin(pinObject, nullptr, false, nullptr);
    ScStatus k = SC_OK;

    const ASNobject *verified = nullptr;
    bool verifiedItself = false;
    if (type == SC_CARD_TYPE_COSMOPOLIC) {
        if (auth != nullptr)
            verified = protector != nullptr ? protector : so;
    } else if (type == SC_CARD_TYPE_CLASSIC) {
        if (unblocking != nullptr)
            k = VerifyPin(unblocking, nullptr, false, outPath);
        if (auth != nullptr && protector != nullptr) {
            verified = protector;
        } else if (auth != nullptr && k == SC_E_PIN_NOT_INITIALIZED && c >= 0) {
            verified = pinObject;
            verifiedItself = true;
        }
    } else if (auth != nullptr && protector != nullptr) {
        verified = protector;
    }
    if (verified != nullptr) {
        const ScStatus rv = VerifyPin(verified, auth, verifiedItself, outPath);
        if (rv != SC_OK)
            return rv;
    }
    const bool remember =
        verifiedItself || (m_pLastVerified != nullptr && m_pLastVerified->GetPinObject() == pinObject);

    SCPath pinPath;
    bool hasPath = false;
    ScStatus rv = PinPath(pinObject, pinPath, hasPath);
    if (rv != SC_OK)
        return rv;
    if (hasPath) {
        rv = m_pCard->SelectFileByPath(pinPath.GetIds(), pinPath.GetCount(), nullptr);
        if (outPath != nullptr && !outPath->Set(pinPath.GetIds(), pinPath.GetCount()))
            return SC_E_NO_MEMORY;
        if (rv != SC_OK)
            return rv;
    }
    const std::uint8_t reference = GetPinReference(pinObject);
    if (!hasPath && type == SC_CARD_TYPE_CLASSIC && (reference & 0x80) == 0) {
        // A global PIN lives in the master file, and the card creates PIN
        // objects in the current directory.
        rv = m_pCard->SelectFileById(0x3F00, nullptr);
        if (rv != SC_OK)
            return rv;
    }
    int n = textLength(newPin);
    std::int32_t unblockLength = 0;
    if (policy.unblockValue != nullptr)
        unblockLength = static_cast<std::int32_t>(policy.unblockValueLength);

    if (type == SC_CARD_TYPE_COSMOPOLIC && (policy.pin.flags & SC_PKCS15_POLICY_SO_PIN) != 0)
        policy.pin.flags |= SC_PKCS15_POLICY_UNBLOCKING_PIN;
    if (type == SC_CARD_TYPE_CLASSIC && policy.unblockReference != 255)
        policy.accessReferences[1] = m_securityRefs.GetPin4Ref();

    policy.pin.flags |= SC_PKCS15_POLICY_PREPARE;
    policy.unblock.flags |= SC_PKCS15_POLICY_PREPARE;
    rv = m_pCard->CreatePin(reference, &policy, reinterpret_cast<const std::uint8_t *>(newPin), -1, 0);
    policy.pin.flags &= ~SC_PKCS15_POLICY_PREPARE;
    policy.unblock.flags &= ~SC_PKCS15_POLICY_PREPARE;
    if (rv != SC_OK)
        return rv;

    // Three 256-octet areas: the new value, the unblocking value, the old value.
    SCSecretBytes work;
    if (work.Resize(kWorkBuffer, true) == nullptr)
        return SC_E_NO_MEMORY;
    std::uint8_t *newArea = work.Data();
    std::uint8_t *unblockArea = newArea + kArea;
    std::uint8_t *authArea = unblockArea + kArea;

    if (policy.pin.maxLength > 0 && n > policy.pin.maxLength)
        n = policy.pin.maxLength;
    const bool noValue = policy.pin.minLength == 0 || n == 0;
    if (noValue) {
        policy.pin.minLength = 0;
        policy.pin.flags |= SC_PKCS15_POLICY_NO_VALUE;
    } else {
        policy.pin.flags &= ~SC_PKCS15_POLICY_NO_VALUE;
    }
    const std::uint8_t *value = reinterpret_cast<const std::uint8_t *>(newPin);
    if ((policy.pin.flags & SC_PKCS15_POLICY_NO_VALUE) != 0 && (n == 0 || newPin == nullptr)) {
        // The placeholder of a PIN set without a value.
        n = info.minPinLength < kArea ? info.minPinLength : static_cast<int>(kArea);
        std::memset(newArea, 0x01, static_cast<std::size_t>(n));
        value = newArea;
    }
    int newLength = -1;
    if ((policy.pin.flags & SC_PKCS15_POLICY_PADDED) != 0) {
        std::uint8_t plain[kArea];
        std::memcpy(plain, value, static_cast<std::size_t>(n));
        fillArea(newArea, policy.pin.padByte, plain, static_cast<std::size_t>(n));
        laSecureZero(plain, sizeof(plain));
        value = newArea;
        newLength = policy.pin.maxLength;
    } else if (value == newArea) {
        newLength = n;
    }
    const std::uint8_t *unblockValue = policy.unblockValue;
    if ((policy.pin.flags & SC_PKCS15_POLICY_NO_UNBLOCKING) != 0) {
        unblockLength = 0;
    } else if ((policy.unblock.flags & SC_PKCS15_POLICY_PADDED) != 0) {
        fillArea(unblockArea, policy.unblock.padByte, policy.unblockValue,
                 static_cast<std::size_t>(unblockLength < 0 ? 0 : unblockLength));
        unblockValue = unblockArea;
        unblockLength = policy.unblock.maxLength;
    } else {
        unblockLength = -1;
    }
    // The card reads the unblocking value from the policy; the caller gets
    // its own value back, not the work buffer that is wiped on return.
    struct RestoreUnblocking {
        SCPkcs15PinPolicy &policy;
        const std::uint8_t *value;
        std::uint32_t length;
        ~RestoreUnblocking()
        {
            policy.unblockValue = value;
            policy.unblockValueLength = length;
        }
    } restore{policy, policy.unblockValue, policy.unblockValueLength};
    policy.unblockValue = unblockValue;
    policy.unblockValueLength = static_cast<std::uint32_t>(unblockLength < 0 ? 0 : unblockLength);

    ScStatus g = m_pCard->CreatePin(reference, &policy, value, newLength, 0);
    if (type == SC_CARD_TYPE_COSMOPOLIC && g == SC_OK &&
        (policy.pin.flags & (SC_PKCS15_POLICY_UNBLOCKING_PIN | SC_PKCS15_POLICY_SO_PIN)) ==
            (SC_PKCS15_POLICY_UNBLOCKING_PIN | SC_PKCS15_POLICY_SO_PIN))
        policy.pin.flags &= ~SC_PKCS15_POLICY_UNBLOCKING_PIN;
    if (type == SC_CARD_TYPE_CLASSIC && g == SC_E_ACCESS_DENIED && (policy.pin.flags & SC_PKCS15_POLICY_STRICT) == 0 &&
        c >= 0)
        g = SC_E_PIN_ALREADY_INITIALIZED;

    ScStatus result = g;
    if (g == SC_E_PIN_ALREADY_INITIALIZED && (policy.pin.flags & SC_PKCS15_POLICY_STRICT) == 0) {
        bool reset = false;
        bool unblockSet = false;
        bool change = false;
        if (type == SC_CARD_TYPE_COSMOPOLIC) {
            const ASNobject *x = verified != nullptr ? verified : protector;
            if (x != nullptr) {
                if (auth == nullptr) {
                    VerifiedPin *entry = m_verifiedPins.FindPin(x);
                    if (entry != nullptr)
                        auth = entry->GetPin();
                }
                const std::int64_t stored = scPkcs15ReadInteger(pinRecord(x).typeAttributes.storedLength, 0);
                reset = stored == 0 || stored == 16 || stored < 0;
            }
        }
        if (type == SC_CARD_TYPE_CLASSIC && pinObject == user && so == nullptr && auth != nullptr &&
            (k == SC_E_PIN_NOT_INITIALIZED || k == SC_E_NO_REFERENCED_DATA) && policy.unblockReference != 255 &&
            policy.unblock.maxLength != 0 && policy.unblock.minLength != 0 && (c >= 0 || c == SC_E_PIN_BLOCKED)) {
            if (c < 0)
                reset = true;
            else
                change = true;
            SCPkcs15PinPolicy unblockPolicy;
            unblockPolicy.pin = policy.unblock;
            unblockPolicy.accessReferences[0] = policy.accessReferences[0];
            unblockPolicy.accessReferences[1] = 0xFF;
            unblockPolicy.accessReferences[2] = 0xFF;
            result = m_pCard->CreatePin(static_cast<std::uint8_t>(policy.unblockReference), &unblockPolicy,
                                        unblockValue, unblockLength, 0);
            if (result == SC_E_ACCESS_DENIED && c == SC_E_PIN_BLOCKED)
                result = SC_E_PIN_BLOCKED;
            if (result == SC_OK) {
                unblockSet = true;
                if (change) {
                    if ((policy.pin.flags & SC_PKCS15_POLICY_PADDED) != 0) {
                        fillArea(authArea, policy.pin.padByte, reinterpret_cast<const std::uint8_t *>(auth),
                                 std::strlen(auth));
                        result = m_pCard->ChangePin(reference, authArea, policy.pin.maxLength, value,
                                                    policy.pin.maxLength);
                    } else {
                        result = m_pCard->ChangePin(reference, reinterpret_cast<const std::uint8_t *>(auth), -1,
                                                    value, newLength);
                    }
                }
            }
        }
        if (reset && (auth != nullptr || (policy.pin.flags & SC_PKCS15_POLICY_NO_VALUE) != 0)) {
            result = m_pCard->BlockPin(reference);
            if (result == SC_OK || result == SC_E_PIN_BLOCKED) {
                result = SC_OK;
                if ((policy.pin.flags & SC_PKCS15_POLICY_NO_VALUE) == 0) {
                    result = unblockSet ? m_pCard->UnblockPin(reference, unblockValue, unblockLength, value, newLength)
                                        : m_pCard->UnblockPin(reference,
                                                              reinterpret_cast<const std::uint8_t *>(auth), -1,
                                                              reinterpret_cast<const std::uint8_t *>(newPin), -1);
                }
            }
        }
    }

    if (remember) {
        if ((policy.pin.flags & SC_PKCS15_POLICY_NO_VALUE) != 0 || newPin == nullptr) {
            ForgetVerifiedPin(pinObject);
            if (outPath != nullptr)
                outPath->Set(nullptr, 0);
        } else if (result == SC_OK) {
            VerifiedPin *entry = m_verifiedPins.Set(pinObject, reinterpret_cast<const char *>(value),
                                                    newLength < 0 ? n : newLength);
            if (entry == nullptr)
                return SC_E_NO_MEMORY;
            m_pLastVerified = entry;
        } else if (result == SC_E_VERIFY_FAILED || result == SC_E_PIN_BLOCKED) {
            ForgetVerifiedPin(pinObject);
            if (outPath != nullptr)
                outPath->Set(nullptr, 0);
        }
    }

    bool applies = false;
    bool initialized = false;
    if (result == SC_OK) {
        applies = true;
        initialized = (policy.pin.flags & SC_PKCS15_POLICY_NO_VALUE) == 0;
    } else if (type == SC_CARD_TYPE_CLASSIC && result == SC_E_PIN_ALREADY_INITIALIZED &&
               (c == SC_E_PIN_NOT_INITIALIZED || c >= 0)) {
        applies = true;
        initialized = c >= 0;
    }
    if (applies) {
        SCPkcs15PinObject &record = pinRecord(pinObject);
        const bool changed = policy.ApplyTo(const_cast<ASNobject *>(pinObject), unblocking);
        const std::uint32_t flags = record.typeAttributes.pinFlags.toUint();
        if (changed || ((flags & PKCS15_PIN_INITIALIZED) != 0) != initialized) {
            record.typeAttributes.pinFlags.setFromUint(initialized ? flags | PKCS15_PIN_INITIALIZED
                                                                   : flags & ~PKCS15_PIN_INITIALIZED);
            SCPkcs15PathObjectInfo *aodf = FindObjectList(pinObject);
            aodf->SetStateBits(SC_PKCS15_STATE_MODIFIED);
            const ScStatus lifeCycle = type == SC_CARD_TYPE_IAS_ECC ? m_pCard->GetLifeCycleState() : 3;
            if ((lifeCycle < 0 || lifeCycle == 3) &&
                ((flags & PKCS15_PIN_SO_PIN) != 0 || CanWriteWithUserPin(*aodf, nullptr)) && newPin != nullptr)
                VerifyPin(pinObject, newPin, false, nullptr);
            const ScStatus written = aodf->WriteFile(nullptr, 0, outPath);
            if (result == SC_OK)
                result = written;
        }
    }
    return result;
}
