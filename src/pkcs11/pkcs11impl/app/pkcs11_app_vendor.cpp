// The card line's vendor members: PIN lists, PIN information and status, PIN
// changes, the qualified part, token data and card initialisation by reader.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/pkcs11_app.h"
#include "app/token_change.h"
#include "app/slot.h"
#include "libutils/src/ptrlist.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

CK_RV CPkcs11App::sessionToken(CK_SESSION_HANDLE hSession, CPkcs11Token **token, CK_SLOT_ID *slotId)
{
    *token = nullptr;
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    *slotId = session->GetSlotId();
    *token = IsCardSlot(*slotId) ? GetToken(*slotId) : nullptr;
    return *token ? CKR_OK : CKR_GENERAL_ERROR;
}

CK_RV CPkcs11App::readySessionToken(CK_SESSION_HANDLE hSession, CPkcs11Token **token, CK_SLOT_ID *slotId)
{
    const CK_RV rv = sessionToken(hSession, token, slotId);
    if (rv != CKR_OK) return rv;
    const CK_RV state = (*token)->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, *slotId);
    if (TakeTokenChange(*token)) return MapTokenError(CKR_SESSION_CLOSED, *slotId);
    return CKR_OK;
}

CK_RV CPkcs11App::KALVEX_PKCS11_GetPinList(CK_SESSION_HANDLE hSession, CK_ULONG *pinList, CK_ULONG *count)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!count) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Token *token = nullptr;
    CK_SLOT_ID slotId = 0;
    CK_RV rv = readySessionToken(hSession, &token, &slotId);
    if (rv != CKR_OK) return rv;

    PointerList pins(4);  // the token keeps the PIN objects
    rv = token->GetPinList(pins);
    if (rv != CKR_OK) return MapTokenError(rv, slotId);
    for (ListPosition pos = pins.GetHeadPosition(); pos;) {
        auto *pin = static_cast<CPkcs11Object *>(pins.GetNext(pos));
        if (token->GetHandleOfObject(pin) != 0) continue;
        rv = token->AssignHandle(pin, AllocHandle(), false);
        if (rv != CKR_OK) return MapTokenError(rv, slotId);
    }
    const CK_ULONG n = static_cast<CK_ULONG>(pins.GetCount());
    if (pinList) {
        if (*count < n) {
            *count = n;
            return CKR_BUFFER_TOO_SMALL;
        }
        // The user PIN first, the SO PIN second, the others in the token's order.
        CK_ULONG written = 0;
        const auto put = [&](bool (*wanted)(CK_USER_TYPE)) {
            for (ListPosition pos = pins.GetHeadPosition(); pos && written < n;) {
                auto *pin = static_cast<CPkcs11Object *>(pins.GetNext(pos));
                if (wanted(token->GetUserTypeOfPin(pin))) pinList[written++] = token->GetHandleOfObject(pin);
            }
        };
        put([](CK_USER_TYPE user) { return user == CKU_USER; });
        put([](CK_USER_TYPE user) { return user == CKU_SO; });
        put([](CK_USER_TYPE user) { return user != CKU_USER && user != CKU_SO; });
    }
    *count = n;
    return CKR_OK;
}

CK_RV CPkcs11App::KALVEX_PKCS11_GetPinInfo(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_KALVEX_PIN_INFO *info)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!info) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Token *token = nullptr;
    CK_SLOT_ID slotId = 0;
    CK_RV rv = readySessionToken(hSession, &token, &slotId);
    if (rv != CKR_OK) return rv;
    return MapTokenError(token->GetPinInfo(hPin, info), slotId);
}

CK_RV CPkcs11App::KALVEX_PKCS11_GetPinStatus(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_ULONG *status)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!status) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Token *token = nullptr;
    CK_SLOT_ID slotId = 0;
    CK_RV rv = readySessionToken(hSession, &token, &slotId);
    if (rv != CKR_OK) return rv;

    CK_ULONG reported = 0xFFFFFFFFUL;  // -1 as the token's signed 32-bit counter
    rv = token->GetPinStatus(hPin, &reported);
    const std::int32_t tries = static_cast<std::int32_t>(static_cast<std::uint32_t>(reported));
    switch (rv) {
    case CKR_OK:
    case CKR_PIN_EXPIRED:
        *status = tries > 0 ? static_cast<CK_ULONG>(tries)
                            : tries == 0 ? CKS_KALVEX_PIN_STATUS_OK : CKS_KALVEX_PIN_STATUS_UNAVAILABLE;
        break;
    case CKR_PIN_LOCKED:
        *status = CKS_KALVEX_PIN_BLOCKED;
        rv = CKR_OK;
        break;
    case CKR_USER_PIN_NOT_INITIALIZED:
        *status = CKS_KALVEX_PIN_NOT_INITIALIZED;
        rv = CKR_OK;
        break;
    default: *status = CKS_KALVEX_PIN_STATUS_UNAVAILABLE; break;
    }
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::KALVEX_PKCS11_InitPin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, const CK_BYTE *protecting,
                                        CK_ULONG protectingLength, const CK_BYTE *newPin, CK_ULONG newLength,
                                        const CK_BYTE *puk, CK_ULONG pukLength)
{
    return forwardPin(hSession, [&](CPkcs11Token *token) {
        return token->InitPin(hPin, protecting, protectingLength, newPin, newLength, puk, pukLength);
    });
}

CK_RV CPkcs11App::KALVEX_PKCS11_ChangePin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, const CK_BYTE *oldPin,
                                          CK_ULONG oldLength, const CK_BYTE *newPin, CK_ULONG newLength)
{
    return forwardPin(hSession, [&](CPkcs11Token *token) {
        return token->ChangePin(hPin, oldPin, oldLength, newPin, newLength);
    });
}

CK_RV CPkcs11App::KALVEX_PKCS11_UnblockPin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, const CK_BYTE *puk,
                                           CK_ULONG pukLength, const CK_BYTE *newPin, CK_ULONG newLength)
{
    return forwardPin(hSession, [&](CPkcs11Token *token) {
        return token->UnblockPin(hPin, puk, pukLength, newPin, newLength);
    });
}

CK_RV CPkcs11App::forwardPin(CK_SESSION_HANDLE hSession, const std::function<CK_RV(CPkcs11Token *)> &operation)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Token *token = nullptr;
    CK_SLOT_ID slotId = 0;
    CK_RV rv = readySessionToken(hSession, &token, &slotId);
    if (rv != CKR_OK) return rv;
    return MapTokenError(operation(token), slotId);
}

CK_RV CPkcs11App::KALVEX_PKCS11_TerminateTokenUsage(CK_SLOT_ID slotId, const CK_BYTE *pin, CK_ULONG pinLength)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Token *token = IsCardSlot(slotId) ? GetToken(slotId) : nullptr;
    if (!token) return CKR_GENERAL_ERROR;
    CK_RV rv = token->CheckPresence();
    if (rv == CKR_OK)
        rv = token->TerminateTokenUsage(pin, pinLength);
    else if (rv == CKR_KALVEX_CARD_NOT_INITIALIZED || rv == CKR_KALVEX_CARD_NOT_ACTIVATED)
        rv = CKR_TOKEN_NOT_RECOGNIZED;
    else
        return MapTokenError(rv, slotId);
    if (TakeTokenChange(token)) CloseSlotSessions(slotId);
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::KALVEX_PKCS11_ActivateTokenQualifiedPart(CK_SESSION_HANDLE hSession, CK_FLAGS flags)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Token *token = nullptr;
    CK_SLOT_ID slotId = 0;
    const CK_RV rv = sessionToken(hSession, &token, &slotId);
    if (rv != CKR_OK) return rv;
    const CK_RV state = token->CheckPresence();
    if (state != CKR_OK) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    return MapTokenError(token->ActivateTokenQualifiedPart(2, flags), slotId);
}

CK_RV CPkcs11App::KALVEX_PKCS11_GetQualifiedPartCharacteristics(CK_SLOT_ID slotId, CK_FLAGS *flags, void *reserved)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!flags) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    if (!IsCardSlot(slotId)) return CKR_FUNCTION_NOT_SUPPORTED;
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (state != CKR_OK) return MapTokenError(state, slotId);
    const CK_RV rv = token->GetQualifiedPartCharacteristics(reserved ? 2 : 1, flags);
    if (TakeTokenChange(token)) CloseSlotSessions(slotId);
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::KALVEX_PKCS11_GetTokenData(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_TYPE dataType, CK_BYTE *data,
                                             CK_ULONG *dataLength)
{
    if (!dataLength) return CKR_ARGUMENTS_BAD;
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (!IsCardSlot(session->GetSlotId())) return m_cloudManager.getTokenData(dataType, data, dataLength);
    CPkcs11Token *token = nullptr;
    CK_SLOT_ID slotId = 0;
    CK_RV rv = readySessionToken(hSession, &token, &slotId);
    if (rv != CKR_OK) return rv;
    return MapTokenError(token->GetTokenData(dataType, data, dataLength), slotId);
}

CK_RV CPkcs11App::KALVEX_PKCS11_SetTokenData(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_TYPE dataType,
                                             const CK_BYTE *data, CK_ULONG dataLength)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (!session->IsReadWrite()) return CKR_SESSION_READ_ONLY;
    CPkcs11Token *token = nullptr;
    CK_SLOT_ID slotId = 0;
    const CK_RV rv = sessionToken(hSession, &token, &slotId);
    if (rv != CKR_OK) return rv;
    const CK_RV state = token->CheckPresence();
    if (state != CKR_OK && state != CKR_KALVEX_CARD_NOT_ACTIVATED) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    const CK_RV result = token->SetTokenData(dataType, data, dataLength);
    // The activation ends the agent's login: the slot's sessions follow the token.
    SetSlotSessionsState(slotId, token->GetLoggedInUser());
    return MapTokenError(result, slotId);
}

CK_RV CPkcs11App::InitializeCard(const char *readerName, const CK_UTF8CHAR *pin, CK_ULONG pinLength,
                                 const char *profileName)
{
    SetLastErrorText(nullptr);
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();

    // The reader name as a slot description: cut to 64 bytes, blank-padded.
    CK_UTF8CHAR wanted[64];
    std::memset(wanted, ' ', sizeof wanted);
    if (readerName) std::memcpy(wanted, readerName, std::min(std::strlen(readerName), sizeof wanted));

    CK_RV rv = CKR_OK;
    const CK_ULONG count = SlotCount();
    for (CK_ULONG index = 0; index < count; ++index) {
        CPkcs11Slot *slot = GetSlotByIndex(index);
        if (!slot) continue;
        const CK_SLOT_ID slotId = slot->GetId();
        CK_SLOT_INFO info;
        std::memset(&info, 0, sizeof info);
        rv = slot->GetSlotInfo(&info);
        CPkcs11Token *token = slot->GetToken();
        if (!token) {
            CloseSlotSessions(slotId);
            continue;
        }
        if (std::memcmp(info.slotDescription, wanted, sizeof wanted) == 0) {
            rv = token->InitTokenFromConfig(pin, pinLength, profileName, nullptr);
            if (rv != CKR_OK) {
                const char *label = token->GetApplicationLabel();
                SetLastErrorText(label && *label ? label : StatusText(rv));
            }
            return rv;
        }
        if ((info.flags & CKF_TOKEN_PRESENT) == 0 || token->CheckPresence() == CKR_TOKEN_NOT_RECOGNIZED) {
            CloseSlotSessions(slotId);
            token->AcknowledgeChange();
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "Reader named '%.100s' not found", readerName ? readerName : "");
    SetLastErrorText(text);
    return CKR_SLOT_ID_INVALID;
}

CK_RV CPkcs11App::SetZveraParams(const CK_BYTE *deviceId, CK_ULONG deviceIdLength, const CK_BYTE *certificate,
                                 CK_ULONG certificateLength)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    return m_cloudManager.SetZveraParams(deviceId, deviceIdLength, certificate, certificateLength);
}

CK_RV CPkcs11App::SetRemoteProxy(const CK_BYTE *url, CK_ULONG urlLength, CK_ULONG port, const CK_BYTE *user,
                                 CK_ULONG userLength, const CK_BYTE *password, CK_ULONG passwordLength)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    return m_cloudManager.SetRemoteProxy(url, urlLength, port, user, userLength, password, passwordLength);
}
