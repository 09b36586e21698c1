// Changing a PIN with its old value and logging one PIN out, keeping the
// verified-PIN list in step with the card's answers.
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15status.h"

ScStatus SCPkcs15App::ChangePin(const ASNobject *pinObject, const char *oldPin, const char *newPin)
{
    if (!IsAuthObject(pinObject))
        return SC_E_PKCS15_INVALID_HANDLE;
    const std::uint8_t reference = GetPinReference(pinObject);
    SCPath path;
    bool hasPath = false;
    ScStatus rv = PinPath(pinObject, path, hasPath);
    if (rv != SC_OK)
        return rv;
    SCSecretBytes oldSent;
    SCSecretBytes newSent;
    int oldLength = -1;
    int newLength = -1;
    rv = PinAsSent(pinObject, oldPin, oldSent, oldLength);
    if (rv == SC_OK)
        rv = PinAsSent(pinObject, newPin, newSent, newLength);
    if (rv != SC_OK)
        return rv;
    const auto *oldValue = oldLength < 0 ? reinterpret_cast<const std::uint8_t *>(oldPin) : oldSent.Data();
    const auto *newValue = newLength < 0 ? reinterpret_cast<const std::uint8_t *>(newPin) : newSent.Data();
    {
        SCCardTransaction transaction(*m_pCard, true);
        if (hasPath) {
            rv = m_pCard->SelectFileByPath(path.GetIds(), path.GetCount(), nullptr);
            if (rv != SC_OK)
                return rv;
        }
        rv = m_pCard->ChangePin(reference, oldValue, oldLength, newValue, newLength);
    }
    if (m_pLastVerified != nullptr && m_pLastVerified->GetPinObject() == pinObject) {
        if (rv == SC_OK) {
            VerifiedPin *entry =
                m_verifiedPins.Set(pinObject, reinterpret_cast<const char *>(newValue), newLength);
            m_pLastVerified = entry;
            if (entry == nullptr)
                return SC_E_NO_MEMORY;
        } else if (rv == SC_E_VERIFY_FAILED || rv == SC_E_PIN_BLOCKED) {
            ForgetVerifiedPin(pinObject);
        }
    }
    return rv;
}

ScStatus SCPkcs15App::LogoutPin(const ASNobject *pinObject, bool resetCard)
{
    if (pinObject != nullptr && !IsAuthObject(pinObject))
        return SC_E_PKCS15_INVALID_HANDLE;
    if (pinObject == nullptr) {
        if (m_pLastVerified == nullptr || m_pLastVerified->GetPinObject() == nullptr) {
            if (m_pLastVerified != nullptr)
                ForgetVerifiedPin(nullptr);
            return SC_OK;
        }
        pinObject = m_pLastVerified->GetPinObject();
    }
    ForgetVerifiedPin(pinObject);
    const std::uint8_t reference = GetPinReference(pinObject);
    SCPath path;
    bool hasPath = false;
    bool selected = true;
    if (PinPath(pinObject, path, hasPath) != SC_OK)
        selected = false;
    else if (hasPath)
        selected = m_pCard->SelectFileByPath(path.GetIds(), path.GetCount(), nullptr) == SC_OK;
    const auto cardGone = [](ScStatus status) { return status == SC_E_NO_SMARTCARD || status == SC_E_CARD_REMOVED; };
    if (selected && reference != 0) {
        const ScStatus rv = m_pCard->ResetPinStatus(reference);
        if (rv != SC_E_UNSUPPORTED_FEATURE)
            return cardGone(rv) ? rv : SC_OK;
    }
    if (!resetCard)
        return SC_OK;
    const auto &attributes = static_cast<const SCPkcs15PinObject *>(pinObject)->typeAttributes;
    const bool local = (const_cast<ASNbitstr &>(attributes.pinFlags).toUint() & PKCS15_PIN_LOCAL) != 0;
    const ScStatus rv = local ? m_pCard->SelectMasterFile(nullptr) : m_pCard->ResetCard();
    return cardGone(rv) ? rv : SC_OK;
}
