/*
 * Manages object handles and serves the PKCS#11 calls that create, destroy, measure, read and
 * change objects. Session objects and token objects draw their handles from one number space, kept
 * in m_lastObjectHandle and m_highestObjectHandle. Calls on an existing object resolve its handle
 * with FindSessionObject, which tells whether a session or the token holds it. On card slots the
 * token's presence and change state are checked before the object is touched, while most calls for
 * other slots go to m_cloudManager.
 */
#include <cstring>
#include <new>
#include <vector>

#include "app/pkcs11_app.h"
#include "app/token_change.h"
#include "app/slot.h"
#include "labasic/lasecure.h"
#include "p11classcheck.h"
#include "p11object.h"
#include "p11template.h"
#include "src/pkcs11/pkcs11impl/token/session.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

namespace {

// Stricter than IsUsableState. A state can be usable without being CKR_OK, and then session
// objects still work while token objects are refused or reported as unavailable.
bool cardReady(CK_RV state) { return state == CKR_OK; }

}  // namespace

// Handle allocator.

bool CPkcs11App::isHandleInUse(CK_OBJECT_HANDLE handle)
{
    return FindSessionObjectOwner(handle) != nullptr || FindTokenObjectOwner(handle) != nullptr;
}

bool CPkcs11App::IsHandleFree(CK_OBJECT_HANDLE handle)
{
    // While the last handle is also the highest, numbers above it have not been given out, so the
    // search through sessions and tokens can be skipped.
    if (m_lastObjectHandle >= m_highestObjectHandle && handle > m_highestObjectHandle) return true;
    return !isHandleInUse(handle);
}

CK_OBJECT_HANDLE CPkcs11App::NextHandle(CK_OBJECT_HANDLE handle)
{
    // At or above the highest mark the next number needs no lookup. Below it, 0 and handles in use
    // are stepped over: with highest 10, a start of 4, and 5 and 6 in use, the result is 7.
    if (handle >= m_highestObjectHandle) return handle + 1;
    CK_OBJECT_HANDLE next = handle + 1;
    while (next == 0 || (next <= m_highestObjectHandle && isHandleInUse(next))) ++next;
    return next;
}

CK_OBJECT_HANDLE CPkcs11App::AllocHandle()
{
    // The counter moves at once, so a number whose object later fails to be created is passed over
    // by the next call.
    m_lastObjectHandle = NextHandle(m_lastObjectHandle);
    if (m_highestObjectHandle < m_lastObjectHandle) m_highestObjectHandle = m_lastObjectHandle;
    return m_lastObjectHandle;
}

// Proposes two handles without moving the counters. With last and highest both 7 it gives 8 and 9,
// and gives them again on a second call until ClaimHandle or ClaimHandles records them.
void CPkcs11App::ReserveHandles(CK_OBJECT_HANDLE *first, CK_OBJECT_HANDLE *second)
{
    *first = NextHandle(m_lastObjectHandle);
    *second = NextHandle(*first);
}

bool CPkcs11App::ClaimHandle(CK_OBJECT_HANDLE handle)
{
    if (handle == 0 || !IsHandleFree(handle)) return false;
    // With the counter at the highest mark, a lower handle is refused even if free, and a higher
    // one moves both marks: from 7, claiming 9 sets both to 9. With the counter behind the mark, a
    // free handle just moves the counter.
    if (m_lastObjectHandle >= m_highestObjectHandle) {
        if (handle < m_lastObjectHandle) return false;
        m_highestObjectHandle = handle;
    }
    m_lastObjectHandle = handle;
    return true;
}

bool CPkcs11App::ClaimHandles(const CK_OBJECT_HANDLE *handles, CK_ULONG count)
{
    if (count == 0 || !handles) return false;
    if (count == 1) return ClaimHandle(handles[0]);
    CK_OBJECT_HANDLE below = 0;
    CK_OBJECT_HANDLE above = 0;
    // Each handle is checked before a counter is changed, so a refusal leaves both marks as they
    // were. The loop also finds the largest handle on either side of the highest mark.
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_OBJECT_HANDLE h = handles[i];
        if (h == 0 || !IsHandleFree(h)) return false;
        if (h < m_highestObjectHandle && h > below) below = h;
        if (h > m_highestObjectHandle && h > above) above = h;
    }
    // With the counter already behind the mark, claiming the larger of the two values is enough.
    if (m_lastObjectHandle < m_highestObjectHandle) return ClaimHandle(above > below ? above : below);
    // Handles on both sides split the marks. With last and highest at 10, claiming 3 and 12 sets
    // highest to 12 and last to 3, and NextHandle then goes on from 4, stepping over used numbers.
    if (above != 0 && below != 0) {
        m_highestObjectHandle = above;
        m_lastObjectHandle = below;
    } else if (below == 0 && above != 0) {
        // The usual outcome for a reserved pair: from 7, claiming 8 and 9 sets both marks to 9.
        m_highestObjectHandle = m_lastObjectHandle = above;
    } else {
        return false;
    }
    return true;
}

CPkcs11Session *CPkcs11App::FindSessionObjectOwner(CK_OBJECT_HANDLE handle)
{
    // The sessions of every slot are walked, because handles are unique across the application and
    // not per slot.
    for (ListPosition pos = m_sessions.GetHeadPosition(); pos;) {
        CPkcs11Session *session = m_sessions.GetNext(pos);
        if (session->HasSessionObject(handle)) return session;
    }
    return nullptr;
}

CPkcs11Token *CPkcs11App::FindTokenObjectOwner(CK_OBJECT_HANDLE handle)
{
    const CK_ULONG count = SlotCount();
    for (CK_ULONG i = 0; i < count; ++i) {
        CPkcs11Token *token = GetTokenByIndex(i);
        if (token && token->CheckObjectHandle(handle) == CKR_OK) return token;
    }
    return nullptr;
}

// The answer has two parts. CKR_OK with an owner means a session object, possibly of another
// session than hSession. CKR_OK with a null owner means the handle is known to the token or the
// cloud manager. Callers choose their path and their access checks by the owner.
CK_RV CPkcs11App::FindSessionObject(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CPkcs11Session **owner)
{
    *owner = nullptr;
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (CPkcs11Session *holder = FindSessionObjectOwner(hObject)) {
        *owner = holder;
        return CKR_OK;
    }
    if (!IsCardSlot(session->GetSlotId())) return m_cloudManager.isValidObjectHandle(hSession, hObject);
    CPkcs11Token *token = GetToken(session->GetSlotId());
    if (!token) return CKR_GENERAL_ERROR;
    return token->CheckObjectHandle(hObject);
}

// Members.

CK_RV CPkcs11App::CreateObject(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                               CK_OBJECT_HANDLE *phObject)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!pTemplate || count == 0 || !phObject) return CKR_ARGUMENTS_BAD;
    *phObject = 0;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;

    CK_BBOOL onToken = CK_FALSE;
    // A template without CKA_TOKEN makes a session object. Other read errors are reported as a bad
    // attribute value.
    CK_RV rv = GetTemplateBool(pTemplate, count, CKA_TOKEN, &onToken);
    if (rv == CKR_ATTRIBUTE_NOT_FOUND)
        onToken = CK_FALSE;
    else if (rv != CKR_OK)
        return CKR_ATTRIBUTE_VALUE_INVALID;

    CK_OBJECT_CLASS objectClass = CKO_NONE_YET;
    CK_KEY_TYPE keyType = P11_NO_SUBTYPE;
    if (GetTemplateClass(pTemplate, count, &objectClass) != CKR_OK) return CKR_TEMPLATE_INCOMPLETE;
    if (GetTemplateKeyType(pTemplate, count, &keyType) != CKR_OK) keyType = P11_NO_SUBTYPE;
    // The class check comes before the split by slot, so templates for cloud slots must pass it
    // too. A missing key type is checked as P11_NO_SUBTYPE.
    rv = CheckClassTemplate(pTemplate, count, P11_OP_CREATE, objectClass, keyType, 0);
    if (rv != CKR_OK) return rv;

    const CK_SLOT_ID slotId = session->GetSlotId();
    if (!IsCardSlot(slotId)) return m_cloudManager.CreateObject(hSession, pTemplate, count, phObject);
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);

    CK_OBJECT_HANDLE h;
    if (onToken) {
        // Writing to the token needs a read/write session, a ready card and a login, tested in
        // this order, which decides the error when several are missing. Session objects need none
        // of the three.
        if (!session->IsReadWrite()) return CKR_SESSION_READ_ONLY;
        if (!cardReady(state)) return CKR_TOKEN_WRITE_PROTECTED;
        if (!session->IsLoggedIn()) return CKR_USER_NOT_LOGGED_IN;
        h = AllocHandle();
        rv = token->CreateObject(pTemplate, count, h);
    } else {
        h = AllocHandle();
        rv = session->CreateSessionObject(pTemplate, count, h);
    }
    // On failure the caller's handle stays at the 0 set on entry.
    if (rv == CKR_OK) *phObject = h;
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::CopyObject(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG, CK_OBJECT_HANDLE *)
{
    return CKR_FUNCTION_NOT_SUPPORTED;
}

CK_RV CPkcs11App::DestroyObject(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    CPkcs11Session *owner = nullptr;
    // The handle is resolved before the slot type is looked at, so an unknown handle on a cloud
    // slot gives the lookup's error and not CKR_FUNCTION_NOT_SUPPORTED.
    CK_RV rv = FindSessionObject(hSession, hObject, &owner);
    if (rv != CKR_OK) return MapSessionError(rv, hSession);
    const CK_SLOT_ID slotId = session->GetSlotId();
    if (!IsCardSlot(slotId)) return CKR_FUNCTION_NOT_SUPPORTED;
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    if (owner) {
        // The destroy goes to the session that holds the object, which need not be the caller's.
        rv = owner->DestroySessionObject(hObject);
    } else {
        if (!session->IsReadWrite()) return CKR_SESSION_READ_ONLY;
        if (!cardReady(state)) return CKR_TOKEN_WRITE_PROTECTED;
        if (!session->IsLoggedIn()) return CKR_USER_NOT_LOGGED_IN;
        rv = token->DestroyObject(hObject);
    }
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::GetObjectSize(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ULONG *pulSize)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    CPkcs11Session *owner = nullptr;
    const CK_RV rv = FindSessionObject(hSession, hObject, &owner);
    if (rv != CKR_OK) return MapSessionError(rv, hSession);
    const CK_SLOT_ID slotId = session->GetSlotId();
    if (!IsCardSlot(slotId)) return m_cloudManager.getObjectSize(hSession, hObject, pulSize);
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    // The token can give a size just for its own objects on a ready card. Otherwise the call
    // succeeds and reports the size as unavailable.
    if (!owner && cardReady(state)) return MapTokenError(token->GetObjectSize(hObject, pulSize), slotId);
    if (pulSize) *pulSize = CK_UNAVAILABLE_INFORMATION;
    return CKR_OK;
}

CK_RV CPkcs11App::SetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate,
                                    CK_ULONG count)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!pTemplate || count == 0) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    CPkcs11Session *owner = nullptr;
    const CK_RV rv = FindSessionObject(hSession, hObject, &owner);
    if (rv != CKR_OK) return MapSessionError(rv, hSession);
    const CK_SLOT_ID slotId = session->GetSlotId();
    if (!IsCardSlot(slotId)) return m_cloudManager.SetAttributeValue(hSession, hObject, pTemplate, count);
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);
    // The result of a session object is returned as it is. MapTokenError is applied to token
    // results.
    if (owner) return owner->SetObjectAttributes(hObject, pTemplate, count);
    if (!session->IsReadWrite()) return CKR_SESSION_READ_ONLY;
    if (!cardReady(state)) return CKR_TOKEN_WRITE_PROTECTED;
    if (!session->IsLoggedIn()) return CKR_USER_NOT_LOGGED_IN;
    return MapTokenError(token->SetAttributeValue(hObject, pTemplate, count), slotId);
}

CK_RV CPkcs11App::GetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate,
                                    CK_ULONG count)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!pTemplate || count == 0) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    // The lock is taken here and the work is done in the other method, which expects m_lock to be
    // held already.
    return GetAttributeValueUnlocked(hSession, hObject, pTemplate, count);
}

CK_RV CPkcs11App::readObjectAttributes(CPkcs11Session *owner, CPkcs11Token *token, bool ready,
                                       CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    // Session objects can be read even if the card is not ready, so the owner is tested first. The
    // label code reads through here too and keeps the same rule.
    if (owner) return owner->GetObjectAttributes(hObject, pTemplate, count);
    if (!ready) return CKR_FUNCTION_FAILED;
    return token->GetAttributeValue(hObject, pTemplate, count);
}

CK_RV CPkcs11App::GetAttributeValueUnlocked(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject,
                                            CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    const CK_SLOT_ID slotId = session->GetSlotId();
    if (!IsCardSlot(slotId)) return m_cloudManager.getAttributeValue_unlocked(hSession, hObject, pTemplate, count);

    CPkcs11Slot *slot = GetSlot(slotId);
    if (!slot) return CKR_GENERAL_ERROR;
    // The slot lock is taken while m_lock is held. Code that needs both must keep this order, or
    // two threads could block each other.
    LockGuard slotGuard(slot->GetLock());
    if (slotGuard.Result() != CKR_OK) return slotGuard.Result();
    CPkcs11Session *owner = nullptr;
    CK_RV rv = FindSessionObject(hSession, hObject, &owner);
    if (rv != CKR_OK) return MapSessionError(rv, hSession);
    CPkcs11Token *token = slot->GetToken();
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (TakeTokenChange(token)) return MapTokenError(CKR_SESSION_CLOSED, slotId);

    // 0 turns generated labels off, 1 prefers the common name, and other values use the whole
    // subject name.
    if (m_generateCertLabels != 0 && HasTemplateAttribute(pTemplate, count, CKA_LABEL))
        rv = getAttributesWithLabels(owner, token, hObject, pTemplate, count);
    else
        rv = readObjectAttributes(owner, token, cardReady(state), hObject, pTemplate, count);
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::getAttributesWithLabels(CPkcs11Session *owner, CPkcs11Token *token,
                                          CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    const bool ready = cardReady(token->CheckPresence());
    CK_OBJECT_CLASS objectClass = CK_UNAVAILABLE_INFORMATION;
    // The null label buffer asks for the length alone, which is enough to tell whether the object
    // has a label of its own.
    CK_ATTRIBUTE probe[2] = {{CKA_CLASS, &objectClass, sizeof(objectClass)}, {CKA_LABEL, nullptr, 0}};
    CK_RV rv = readObjectAttributes(owner, token, ready, hObject, probe, 2);
    if (rv != CKR_OK) return rv;
    // A label is generated just for a certificate whose own label is empty or unavailable. Other
    // objects get the plain read.
    if (objectClass != CKO_CERTIFICATE || (probe[1].ulValueLen != 0 && probe[1].ulValueLen != CK_UNAVAILABLE_INFORMATION))
        return readObjectAttributes(owner, token, ready, hObject, pTemplate, count);

    // The template without its label entries, read as one.
    std::vector<CK_ATTRIBUTE> rest;
    // Maps an entry of rest back to its place in the template. For class, label and value, rest
    // holds class and value, and origin holds 0 and 2.
    std::vector<CK_ULONG> origin;
    try {
        for (CK_ULONG i = 0; i < count; ++i)
            if (pTemplate[i].type != CKA_LABEL) {
                rest.push_back(pTemplate[i]);
                origin.push_back(i);
            }
    } catch (const std::bad_alloc &) {
        return CKR_HOST_MEMORY;
    }
    CK_RV readRv = CKR_OK;
    if (!rest.empty()) readRv = readObjectAttributes(owner, token, ready, hObject, rest.data(), rest.size());
    // The copies point to the caller's buffers, so the values are already in place and only the
    // lengths must be carried back.
    for (std::size_t j = 0; j < rest.size(); ++j) pTemplate[origin[j]].ulValueLen = rest[j].ulValueLen;
    laSecureZero(rest.data(), rest.size() * sizeof(CK_ATTRIBUTE));

    CK_RV labelRv = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i) {
        if (pTemplate[i].type != CKA_LABEL) continue;
        const CK_RV one = generateLabel(owner, token, ready, hObject, &pTemplate[i], m_generateCertLabels == 1);
        // A label entry that is too small does not stop the remaining ones, so each still gets its
        // length set. Other errors end the loop.
        if (one == CKR_BUFFER_TOO_SMALL) {
            if (labelRv == CKR_OK) labelRv = one;
            continue;
        }
        if (one != CKR_OK) {
            labelRv = one;
            break;
        }
    }
    // A sensitive or unknown attribute in the rest outranks a label error. Otherwise the label
    // error wins: a good read with a label buffer that is too small returns CKR_BUFFER_TOO_SMALL.
    if (labelRv != CKR_OK && readRv != CKR_ATTRIBUTE_SENSITIVE && readRv != CKR_ATTRIBUTE_TYPE_INVALID)
        return labelRv;
    return readRv;
}
