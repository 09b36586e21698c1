/*
 * Opens and closes sessions, logs users in and out, and manages PINs and token initialisation.
 * m_sessions holds the sessions of all slots, while login and the open-session counters belong to
 * the token, so a login or logout has to be carried over to each session of the slot. Card calls
 * check presence and then a pending token change before they act. Sessions on other slots are kept
 * here as well, but their state comes from m_cloudManager.
 */
#include <strings.h>

#include <chrono>
#include <cstring>
#include <new>

#include "app/pkcs11_app.h"
#include "app/token_change.h"
#include "app/slot.h"
#include "labasic/lasecure.h"
#include "libutils/src/vidid.h"
#include "src/pkcs11/pkcs11impl/token/session.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

namespace {

// Milliseconds of a monotonic clock, never 0.
std::uint64_t monotonicMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The added 1 keeps 0 free, which GetSessionInfo reads as never queried.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + 1;
}

}  // namespace

CK_SESSION_HANDLE CPkcs11App::NewSessionHandle()
{
    // The counter may wrap, so 0 and handles of sessions still open are skipped.
    do {
        ++m_lastSessionHandle;
    } while (m_lastSessionHandle == 0 || FindSession(m_lastSessionHandle) != nullptr);
    return m_lastSessionHandle;
}

CPkcs11Session *CPkcs11App::FindSession(CK_SESSION_HANDLE hSession, ListPosition *position)
{
    if (hSession == 0) return nullptr;
    for (ListPosition pos = m_sessions.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the position of this entry is saved first. CloseSession needs
        // it to delete the entry.
        ListPosition here = pos;
        CPkcs11Session *session = m_sessions.GetNext(pos);
        if (session->GetHandle() == hSession) {
            if (position) *position = here;
            return session;
        }
    }
    return nullptr;
}

bool CPkcs11App::SlotHasSessions(CK_SLOT_ID slotId)
{
    for (ListPosition pos = m_sessions.GetHeadPosition(); pos;)
        if (m_sessions.GetNext(pos)->GetSlotId() == slotId) return true;
    return false;
}

bool CPkcs11App::SlotHasReadOnlySession(CK_SLOT_ID slotId)
{
    for (ListPosition pos = m_sessions.GetHeadPosition(); pos;) {
        const CPkcs11Session *session = m_sessions.GetNext(pos);
        // Matches the public read-only state alone. Login calls this when nobody is logged in.
        if (session->GetSlotId() == slotId && session->GetState() == CKS_RO_PUBLIC_SESSION) return true;
    }
    return false;
}

void CPkcs11App::SetSlotSessionsState(CK_SLOT_ID slotId, CK_USER_TYPE userType)
{
    for (ListPosition pos = m_sessions.GetHeadPosition(); pos;) {
        CPkcs11Session *session = m_sessions.GetNext(pos);
        if (session->GetSlotId() != slotId) continue;
        const bool rw = (session->GetFlags() & CKF_RW_SESSION) != 0;
        CK_STATE state;
        // The read/write flag matters for the normal user and the public state, not for the SO or
        // the personalization agent. After a user login a read/write session becomes
        // CKS_RW_USER_FUNCTIONS and a read-only one CKS_RO_USER_FUNCTIONS. Any other type, such as
        // the no-user value passed after a logout, gives the public states.
        if (userType == CKU_SO)
            state = CKS_RW_SO_FUNCTIONS;
        else if (userType == CKU_USER)
            state = rw ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS;
        else if (userType == CKU_KALVEX_PERSONALIZATION_AGENT)
            state = CKS_KALVEX_PERSONALIZATION_AGENT;
        else
            state = rw ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION;
        session->SetState(state);
    }
}

CK_RV CPkcs11App::OpenSession(CK_SLOT_ID slotId, CK_FLAGS flags, void *, CK_NOTIFY, CK_SESSION_HANDLE *phSession)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    // PKCS#11 requires the serial flag on every open. Apart from it, only the read/write flag is
    // accepted.
    if ((flags & CKF_SERIAL_SESSION) == 0) return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
    if ((flags & ~(CKF_SERIAL_SESSION | CKF_RW_SESSION)) != 0) return CKR_ARGUMENTS_BAD;
    if (!phSession) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();

    const bool rw = (flags & CKF_RW_SESSION) != 0;
    CK_STATE state = rw ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION;
    const bool card = IsCardSlot(slotId);
    CPkcs11Token *token = nullptr;
    if (card) {
        CPkcs11Slot *slot = GetSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        token = slot->GetToken();
        if (!token) return CKR_GENERAL_ERROR;
        const CK_RV presence = token->CheckPresence();
        if (!IsUsableState(presence)) return MapTokenError(presence, slotId);
        const CK_RV access = token->CheckWriteAccess();
        // A write-protected token still gets sessions, read/write ones included.
        if (access != CKR_OK && access != CKR_TOKEN_WRITE_PROTECTED) return MapTokenError(access, slotId);
        // A token change closes the slot's old sessions instead of failing the call. It must
        // happen before the user and the counters are read, so that the new session starts from
        // the token's present state.
        if (TakeTokenChange(token)) CloseSlotSessions(slotId);
        // Login is shared by the sessions of a token, so a new session starts in the state of the
        // user already logged in. A read-only session cannot exist beside an SO or agent login and
        // is refused.
        const CK_USER_TYPE user = token->GetLoggedInUser();
        if (rw) {
            if (user == CKU_USER)
                state = CKS_RW_USER_FUNCTIONS;
            else if (user == CKU_SO)
                state = CKS_RW_SO_FUNCTIONS;
            else if (user == CKU_KALVEX_PERSONALIZATION_AGENT)
                state = CKS_KALVEX_PERSONALIZATION_AGENT;
        } else {
            if (user == CKU_USER)
                state = CKS_RO_USER_FUNCTIONS;
            else if (user == CKU_SO || user == CKU_KALVEX_PERSONALIZATION_AGENT)
                return CKR_SESSION_READ_WRITE_SO_EXISTS;
        }
        // A maximum of 0 or CK_UNAVAILABLE_INFORMATION sets no limit. With a maximum of 4, a count
        // of 3 passes and a count of 4 is refused.
        const auto limited = [](CK_ULONG maximum, CK_ULONG count) {
            return maximum != 0 && maximum != CK_UNAVAILABLE_INFORMATION && count >= maximum;
        };
        if (limited(token->maxSessions, token->openSessions)) return CKR_SESSION_COUNT;
        if (CPkcs11Session::IsReadWriteState(state) && limited(token->maxRwSessions, token->openRwSessions))
            return CKR_SESSION_COUNT;
    }

    // The entry is added after the last check that can refuse the call, so a refused open leaves
    // nothing in the list.
    CPkcs11Session *session = m_sessions.AddNew();
    if (!session) return CKR_HOST_MEMORY;
    const CK_SESSION_HANDLE handle = NewSessionHandle();
    VIDID_ASSERT_TEXT(handle != CK_INVALID_HANDLE, "hNewSession != CK_INVALID_HANDLE");

    if (!card) {
        // The manager may already have a session under this handle. If it is for the same slot,
        // its state and flags are taken over, otherwise the new session is registered there.
        CK_SESSION_INFO record{};
        const CK_RV found = m_cloudManager.getSession(handle, &record);
        if (found == CKR_OK && record.slotID == slotId) {
            m_log.Call("CPkcs11App::OpenSession", Pkcs11Log::Info, CKR_OK, "Found matching slot %lu",
                       static_cast<unsigned long>(slotId));
            state = record.state;
            flags = record.flags;
        } else {
            m_log.Call("CPkcs11App::OpenSession", Pkcs11Log::Info, CKR_OK,
                       "Found no matching slot for id slot %lu, getSession returned %lu. Adding new session",
                       static_cast<unsigned long>(slotId), static_cast<unsigned long>(found));
            m_cloudManager.addSession(handle, slotId, state, flags, 0);
        }
    } else {
        // CloseSession takes these counts down again. They are kept for card tokens only and are
        // what the limits above are compared with.
        ++token->openSessions;
        if (CPkcs11Session::IsReadWriteState(state)) ++token->openRwSessions;
    }
    session->SetHandle(handle);
    session->SetSlotId(slotId);
    session->SetState(state);
    session->SetFlags(flags);
    *phSession = handle;
    return CKR_OK;
}

CK_RV CPkcs11App::CloseSession(CK_SESSION_HANDLE hSession)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    ListPosition position = nullptr;
    CPkcs11Session *session = FindSession(hSession, &position);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // The slot and the mode are read before DeleteAt, since the session must not be used
    // afterwards.
    const CK_SLOT_ID slotId = session->GetSlotId();
    const bool wasRw = session->IsReadWrite();
    m_sessions.DeleteAt(position);

    if (!IsCardSlot(slotId)) return m_cloudManager.closeSession(hSession);
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return MapTokenError(CKR_GENERAL_ERROR, slotId);
    // After a token change the other sessions of the slot are closed too, and the counting below
    // is skipped.
    if (TakeTokenChange(token)) return CloseSlotSessions(slotId);

    CK_RV result = CKR_OK;
    // The closed session is already out of the list, so this asks whether others remain. The tests
    // for zero keep the unsigned counters from wrapping.
    if (SlotHasSessions(slotId)) {
        if (token->openSessions > 0) --token->openSessions;
        if (wasRw && token->openRwSessions > 0) --token->openRwSessions;
    } else {
        // Closing the last session ends the login, as PKCS#11 requires. The counters are set to
        // zero outright, which also clears any drift.
        token->openSessions = 0;
        token->openRwSessions = 0;
        if (token->GetLoggedInUser() != CPkcs11Token::kNoUser) {
            const CK_RV rv = token->Logout();
            // Just these four logout errors are passed on. With any other the session still counts
            // as closed successfully.
            if (rv == CKR_DEVICE_MEMORY || rv == CKR_DEVICE_REMOVED || rv == CKR_SESSION_CLOSED ||
                rv == CKR_TOKEN_NOT_PRESENT)
                result = rv;
        }
        token->PurgeHandles(false);
        token->AcknowledgeChange();
    }
    return MapTokenError(result, slotId);
}

CK_RV CPkcs11App::CloseAllSessions(CK_SLOT_ID slotId)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    return CloseSlotSessions(slotId);
}

CK_RV CPkcs11App::GetSessionInfo(CK_SESSION_HANDLE hSession, CK_SESSION_INFO *info)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!info) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    const CK_SLOT_ID slotId = session->GetSlotId();
    info->slotID = slotId;
    info->state = session->GetState();
    info->flags = session->GetFlags();
    info->ulDeviceError = 0;

    // The local values filled in above are replaced by the manager's, and the session is brought
    // in line with them.
    if (!IsCardSlot(slotId)) {
        const CK_RV rv = m_cloudManager.getSession(hSession, info);
        if (rv == CKR_OK) {
            session->SetState(info->state);
            session->SetFlags(info->flags);
            session->SetSlotId(info->slotID);
        }
        return rv;
    }
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;

    // The token is asked at most once a second per session.
    const std::uint64_t now = monotonicMilliseconds();
    const std::uint64_t stored = session->GetLastQueryTime();
    if (stored == 0) {
        m_log.Call("C_GetSessionInfo", Pkcs11Log::Inside, CKR_OK, "QUERY TOKEN: initial check");
    } else if (now >= stored && now - stored <= 0xFFFFFFFFu) {
        const unsigned long diff = static_cast<unsigned long>(now - stored);
        // With a query stored at 5000, a call at 5400 returns the remembered device error without
        // touching the token, and a call at 6200 asks again.
        if (diff > 0 && diff < 1000) {
            info->ulDeviceError = session->GetDeviceError();
            m_log.Call("C_GetSessionInfo", Pkcs11Log::Inside, CKR_OK, "NO TOKEN QUERY: diff = %lu ms", diff);
            return CKR_OK;
        }
        m_log.Call("C_GetSessionInfo", Pkcs11Log::Inside, CKR_OK, "QUERY TOKEN: diff = %lu ms", diff);
    } else {
        m_log.Call("C_GetSessionInfo", Pkcs11Log::Inside, CKR_OK, "QUERY TOKEN: checked so long ago...");
    }
    session->SetLastQueryTime(now);
    const CK_RV state = token->CheckPresence();
    if (IsUsableState(state) && !TakeTokenChange(token)) {
        info->ulDeviceError = token->GetDeviceError();
        session->SetDeviceError(info->ulDeviceError);
        return CKR_OK;
    }
    // Resetting the time to 0 makes the next call ask the token again instead of answering from
    // the remembered values. An unusable token and a changed one both end here.
    session->SetLastQueryTime(0);
    session->SetDeviceError(token->GetDeviceError());
    return MapTokenError(CKR_SESSION_CLOSED, slotId);
}

CK_RV CPkcs11App::pinObjectHandle(CPkcs11Token *token, CK_USER_TYPE userType, CK_OBJECT_HANDLE *handle)
{
    *handle = 0;
    CPkcs11Object *pin = token->GetPinObject(userType);
    if (!pin) return CKR_USER_PIN_NOT_INITIALIZED;
    // A PIN object gets its handle on first use, since the token's PIN calls take a handle. A
    // missing object gives CKR_USER_PIN_NOT_INITIALIZED, which Login returns as it is and InitPIN
    // and SetPIN turn into CKR_FUNCTION_FAILED.
    CK_OBJECT_HANDLE h = token->GetHandleOfObject(pin);
    if (h == 0) {
        h = AllocHandle();
        const CK_RV rv = token->AssignHandle(pin, h, false);
        if (rv != CKR_OK) return rv;
    }
    *handle = h;
    return CKR_OK;
}

CK_RV CPkcs11App::Login(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, CK_UTF8CHAR *pin, CK_ULONG pinLength)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (userType != CKU_SO && userType != CKU_USER && userType != CKU_CONTEXT_SPECIFIC &&
        userType != CKU_KALVEX_PERSONALIZATION_AGENT)
        return CKR_USER_TYPE_INVALID;
    // A null PIN with length 0 is let through to the token or the cloud manager.
    if (!pin && pinLength != 0) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    const CK_SLOT_ID slotId = session->GetSlotId();
    if (!IsCardSlot(slotId)) return m_cloudManager.login(hSession, userType, pin, pinLength);

    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    CK_RV state = token->CheckPresence();
    // The two special card states depend on the login type. A card that is not activated still
    // allows a normal login, while one that is not initialised has no PIN to check. For a
    // context-specific login both mean that no operation is waiting.
    if (state == CKR_KALVEX_CARD_NOT_INITIALIZED)
        state = userType == CKU_CONTEXT_SPECIFIC ? CKR_OPERATION_NOT_INITIALIZED : CKR_USER_PIN_NOT_INITIALIZED;
    else if (state == CKR_KALVEX_CARD_NOT_ACTIVATED)
        state = userType == CKU_CONTEXT_SPECIFIC ? CKR_OPERATION_NOT_INITIALIZED : CKR_OK;
    if (state != CKR_OK) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);

    const CK_USER_TYPE loggedIn = token->GetLoggedInUser();
    if (userType == CKU_CONTEXT_SPECIFIC) {
        // A context-specific login confirms one operation already started in this session, so it
        // needs a signing or decryption in progress and the normal user logged in.
        CPkcs11OperationState *operation = session->GetOperation();
        if (!operation || (operation->kind != CKF_SIGN && operation->kind != CKF_DECRYPT) || loggedIn != CKU_USER)
            return CKR_OPERATION_NOT_INITIALIZED;
        const CK_OBJECT_HANDLE key = operation->kind == CKF_SIGN ? operation->signingKey : operation->decryptionKey;
        if (key == 0) return CKR_OPERATION_NOT_INITIALIZED;
        CPkcs11Session *owner = nullptr;
        // The key must be a token object. An owner means it is held by a session, and the login is
        // refused.
        if (FindSessionObject(hSession, key, &owner) != CKR_OK || owner) return CKR_OPERATION_NOT_INITIALIZED;
        const CK_RV rv = token->LoginContextSpecific(key, pin, pinLength);
        if (rv == CKR_OK) {
            // The outcome is left in the operation itself: 3 after a successful login, 2 after a
            // failed one.
            operation->authState = 3;
            return CKR_OK;
        }
        // A locked PIN also ends the user's login on the token.
        if (rv == CKR_PIN_LOCKED) token->Logout();
        operation->authState = 2;
        return MapTokenError(rv, slotId);
    }

    // A second login is never stacked on the first. The error tells whether the same user or
    // another one is logged in.
    if (loggedIn != CPkcs11Token::kNoUser)
        return loggedIn == userType ? CKR_USER_ALREADY_LOGGED_IN : CKR_USER_ANOTHER_ALREADY_LOGGED_IN;
    // The SO and the agent have no read-only session state, so such sessions must be closed before
    // they log in.
    if ((userType == CKU_SO || userType == CKU_KALVEX_PERSONALIZATION_AGENT) && SlotHasReadOnlySession(slotId))
        return CKR_SESSION_READ_ONLY_EXISTS;
    CK_OBJECT_HANDLE pinHandle = 0;
    CK_RV rv = pinObjectHandle(token, userType, &pinHandle);
    if (rv == CKR_USER_PIN_NOT_INITIALIZED) return rv;
    if (rv != CKR_OK) return MapTokenError(rv, slotId);
    rv = token->Login(pinHandle, pin, pinLength);
    if (rv != CKR_OK) return MapTokenError(rv, slotId);
    // The login holds for the whole token, so the other sessions of the slot change state with
    // this one.
    SetSlotSessionsState(slotId, userType);
    return CKR_OK;
}

CK_RV CPkcs11App::Logout(CK_SESSION_HANDLE hSession)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    const CK_SLOT_ID slotId = session->GetSlotId();
    CK_RV result = CKR_OK;
    if (!IsCardSlot(slotId)) {
        const CK_RV rv = m_cloudManager.logout(hSession);
        if (rv != CKR_OK) return rv;
    } else {
        CPkcs11Token *token = GetToken(slotId);
        if (!token) return CKR_GENERAL_ERROR;
        const CK_RV state = token->CheckPresence();
        if (!IsUsableState(state)) return MapTokenError(state, slotId);
        if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
        // An uninitialised card has no login to end. For other states an error is kept, and the
        // clean-up below still runs if the session survives.
        if (state != CKR_KALVEX_CARD_NOT_INITIALIZED) result = MapTokenError(token->Logout(), slotId);
        // The logout may have closed the slot's sessions.
        if (!FindSession(hSession)) return result;
        // The state is set from what the token reports, not from an assumed logout, so a user who
        // is still logged in stays visible.
        SetSlotSessionsState(slotId, token->GetLoggedInUser());
    }
    // Both slot kinds reach this loop. What the user could see or had started must not outlive the
    // login, so private session objects, search results and running operations go in each session
    // of the slot.
    for (ListPosition pos = m_sessions.GetHeadPosition(); pos;) {
        CPkcs11Session *other = m_sessions.GetNext(pos);
        if (other->GetSlotId() != slotId) continue;
        other->DestroyPrivateSessionObjects();
        other->ClearFoundHandles();
        other->ReleaseOperation();
    }
    return result;
}

CK_RV CPkcs11App::InitPIN(CK_SESSION_HANDLE hSession, CK_UTF8CHAR *pin, CK_ULONG pinLength)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // The session state stands for the SO login here, since SetSlotSessionsState and OpenSession
    // give it to sessions while the SO is logged in.
    if (session->GetState() != CKS_RW_SO_FUNCTIONS) return CKR_USER_NOT_LOGGED_IN;
    const CK_SLOT_ID slotId = session->GetSlotId();
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    // Setting a PIN writes to the card, so a state that is usable but not CKR_OK is refused.
    if (state != CKR_OK) return CKR_TOKEN_WRITE_PROTECTED;
    CK_OBJECT_HANDLE pinHandle = 0;
    CK_RV rv = pinObjectHandle(token, CKU_USER, &pinHandle);
    if (rv == CKR_USER_PIN_NOT_INITIALIZED) return CKR_FUNCTION_FAILED;
    if (rv != CKR_OK) return MapTokenError(rv, slotId);
    rv = token->InitPin(pinHandle, nullptr, 0, pin, pinLength, nullptr, 0);
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::SetPIN(CK_SESSION_HANDLE hSession, CK_UTF8CHAR *oldPin, CK_ULONG oldLength, CK_UTF8CHAR *newPin,
                         CK_ULONG newLength)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    const CK_SLOT_ID slotId = session->GetSlotId();
    if (!IsCardSlot(slotId)) {
        // No PIN is changed on these slots. The call succeeds when the old and new PIN are equal,
        // two empty ones included, and fails otherwise. The comparison takes constant time so that
        // its duration does not show where the PINs differ.
        const bool same = oldLength == newLength &&
                          (oldLength == 0 || (oldPin && newPin && laConstTimeEqual(oldPin, newPin, oldLength)));
        return same ? CKR_OK : CKR_FUNCTION_FAILED;
    }
    if (!session->IsReadWrite()) return CKR_SESSION_READ_ONLY;
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    if (state != CKR_OK) return CKR_TOKEN_WRITE_PROTECTED;
    const CK_USER_TYPE loggedIn = token->GetLoggedInUser();
    CK_OBJECT_HANDLE pinHandle = 0;
    // The PIN changed is that of the user logged in, for example the SO's own. With nobody logged
    // in it is the normal user's.
    CK_RV rv = pinObjectHandle(token, loggedIn == CPkcs11Token::kNoUser ? CKU_USER : loggedIn, &pinHandle);
    if (rv == CKR_USER_PIN_NOT_INITIALIZED) return CKR_FUNCTION_FAILED;
    if (rv != CKR_OK) return MapTokenError(rv, slotId);
    rv = token->ChangePin(pinHandle, oldPin, oldLength, newPin, newLength);
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::InitToken(CK_SLOT_ID slotId, CK_UTF8CHAR *pin, CK_ULONG pinLength, CK_UTF8CHAR *label)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!pin || pinLength == 0) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    if (!IsCardSlot(slotId)) return CKR_SLOT_ID_INVALID;
    CPkcs11Slot *slot = GetSlot(slotId);
    if (!slot) return CKR_SLOT_ID_INVALID;
    // Initialising replaces the token's content, so PKCS#11 forbids it while a session is open.
    if (SlotHasSessions(slotId)) return CKR_SESSION_EXISTS;
    CPkcs11Token *token = slot->GetToken();
    if (!token) return CKR_GENERAL_ERROR;

    const char *profile = GetInitProfile();
    // A missing profile counts as the default one. The default uses the config file when one is
    // set, the custom profile uses it in any case, and other names get the plain initialisation.
    // Case is ignored.
    const bool defaultProfile = !profile || strcasecmp(profile, "<default>") == 0 || strcasecmp(profile, "default") == 0;
    CK_RV rv;
    if ((profile && strcasecmp(profile, "custom") == 0) || (defaultProfile && !m_initTokenConfigFile.empty())) {
        m_log.Call("CPkcs11App::InitToken", Pkcs11Log::Inside, CKR_OK,
                   "Initializing specialized token using config file: %s", m_initTokenConfigFile.c_str());
        rv = token->InitTokenFromConfig(pin, pinLength, m_initTokenConfigFile.c_str(), label);
    } else {
        m_log.Call("CPkcs11App::InitToken", Pkcs11Log::Inside, CKR_OK, "Initializing default token");
        rv = token->InitToken(pin, pinLength, label);
    }
    // The change is taken whether or not the initialisation succeeded, so that it does not surface
    // in the next call as a closed session.
    if (TakeTokenChange(token)) CloseSlotSessions(slotId);
    return MapTokenError(rv, slotId);
}
