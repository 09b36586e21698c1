/*
 * Runs a PKCS#11 object search in three calls that share state kept in the session.
 * FindObjectsInit collects the handles of the matching objects up front and marks the search
 * active, FindObjects hands them out in portions, and FindObjectsFinal drops the rest and ends the
 * search. For card slots the matches come from the token and from the session objects. Other slots
 * are served by m_cloudManager. The work on sessions and tokens is done under m_lock.
 */
#include "app/pkcs11_app.h"
#include "libutils/src/tlists.h"
#include "p11object.h"
#include "p11template.h"
#include "src/pkcs11/pkcs11impl/token/session.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

namespace {

// The handle errors of a search: an object the token cannot pair with a
// handle fails the search as a whole.
CK_RV handleError(CK_RV rv) { return rv == CKR_OBJECT_HANDLE_INVALID ? CKR_FUNCTION_FAILED : rv; }

}  // namespace

CK_RV CPkcs11App::FindObjectsInit(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    // A session runs one search at a time, so the caller must finish the first with
    // FindObjectsFinal.
    if (session->IsFindActive()) return CKR_OPERATION_ACTIVE;
    const CK_SLOT_ID slotId = session->GetSlotId();

    if (!IsCardSlot(slotId)) {
        IntegerNumberList handles;
        const CK_RV rv = m_cloudManager.findObjectsInit(hSession, pTemplate, count, handles);
        if (rv == CKR_OK)
            for (ListPosition pos = handles.GetHeadPosition(); pos;)
                if (!session->AddFoundHandle(handles.GetNext(pos))) return CKR_HOST_MEMORY;
        return rv;
    }

    bool tokenObjects = true;
    bool sessionObjects = true;
    CK_BBOOL onToken = CK_FALSE;
    // Without a readable CKA_TOKEN both kinds of object are searched. CKA_TOKEN true leaves the
    // token objects, false leaves the session objects.
    if (pTemplate && GetTemplateBool(pTemplate, count, CKA_TOKEN, &onToken) == CKR_OK) {
        tokenObjects = onToken != CK_FALSE;
        sessionObjects = !tokenObjects;
    }
    // An earlier init that failed part way may have left handles behind without an active search,
    // so the list is emptied before it is filled.
    session->ClearFoundHandles();
    CPkcs11Token *token = GetToken(slotId);
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV state = token->CheckPresence();
    if (!IsUsableState(state)) return MapTokenError(state, slotId);
    if (token->HasChanged()) {
        token->AcknowledgeChange();
        return MapTokenError(CKR_SESSION_CLOSED, slotId);
    }

    PointerList found(8);
    // A usable state other than CKR_OK skips the token objects without an error, and the session
    // objects are still searched.
    if (tokenObjects && state == CKR_OK) {
        CK_RV rv = token->FindObjects(pTemplate, count, found, true);
        if (rv != CKR_OK) return MapTokenError(rv, slotId);
        for (ListPosition pos = found.GetHeadPosition(); pos;) {
            auto *object = static_cast<CPkcs11Object *>(found.GetNext(pos));
            CK_OBJECT_HANDLE h = 0;
            rv = token->GetHandle(object, &h);
            // Handle 0 with CKR_OK means the object has not been given a handle yet. It gets one
            // now, and a later search finds that same handle through GetHandle.
            if (rv == CKR_OK && h == 0) {
                h = AllocHandle();
                rv = token->AssignHandle(object, h, false);
            }
            if (rv != CKR_OK) return MapTokenError(handleError(rv), slotId);
            if (!session->AddFoundHandle(h)) return CKR_HOST_MEMORY;
        }
    }

    CK_RV result = CKR_OK;
    if (sessionObjects) {
        // Session objects are held by the session that owns them, so the sessions in the list are
        // asked in turn, not just the calling one.
        for (ListPosition spos = m_sessions.GetHeadPosition(); spos;) {
            CPkcs11Session *holder = m_sessions.GetNext(spos);
            found.RemoveAll();
            const CK_RV rv = holder->MatchSessionObjects(pTemplate, count, found, true);
            // One failing session does not stop the walk. The first error is kept and returned at
            // the end, and the search then stays inactive.
            if (rv != CKR_OK) {
                if (result == CKR_OK) result = rv;
                continue;
            }
            for (ListPosition pos = found.GetHeadPosition(); pos;) {
                auto *object = static_cast<CPkcs11Object *>(found.GetNext(pos));
                CK_OBJECT_HANDLE h = 0;
                CK_RV one = holder->GetObjectHandle(object, &h);
                if (one == CKR_OK && h == 0) {
                    h = AllocHandle();
                    one = holder->AssignObjectHandle(object, h, false);
                }
                if (one != CKR_OK) return MapTokenError(handleError(one), slotId);
                if (!session->AddFoundHandle(h)) return CKR_HOST_MEMORY;
            }
        }
    }
    if (result == CKR_OK) session->SetFindActive(true);
    return result;
}

CK_RV CPkcs11App::FindObjects(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE *phObject, CK_ULONG max,
                              CK_ULONG *pulCount)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    // A null phObject is accepted with max 0. FindObjects then reports FoundHandleCount and takes
    // no handles out of the session.
    if ((!phObject && max != 0) || !pulCount) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (!IsCardSlot(session->GetSlotId())) return m_cloudManager.findObjects(hSession, phObject, max, pulCount);
    if (!session->IsFindActive()) return CKR_OPERATION_NOT_INITIALIZED;
    *pulCount = phObject ? session->TakeFoundHandles(phObject, max) : session->FoundHandleCount();
    return CKR_OK;
}

CK_RV CPkcs11App::FindObjectsFinal(CK_SESSION_HANDLE hSession)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    if (!IsCardSlot(session->GetSlotId())) return m_cloudManager.findObjectsFinal(hSession);
    if (!session->IsFindActive()) return CKR_OPERATION_NOT_INITIALIZED;
    // Clearing the list and the flag together lets the next FindObjectsInit on this session start
    // afresh.
    session->ClearFoundHandles();
    session->SetFindActive(false);
    return CKR_OK;
}
