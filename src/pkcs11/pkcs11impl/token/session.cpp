#include "src/pkcs11/pkcs11impl/token/session.h"

#include <new>
#include <utility>

#include "p11object.h"

namespace {

bool isVendorState(CK_STATE state)
{
    return state >= CKS_KALVEX_PERSONALIZATION_AGENT && state <= CKS_KALVEX_SO_PUK;
}

}  // namespace

CPkcs11Session::CPkcs11Session(CK_SESSION_HANDLE handle) : m_handle(handle) {}

CPkcs11Session::~CPkcs11Session()
{
    ClearFoundHandles();
    ReleaseOperation();
    m_objects.Clear();
}

bool CPkcs11Session::IsReadWriteState(CK_STATE state)
{
    return state == CKS_RW_PUBLIC_SESSION || state == CKS_RW_USER_FUNCTIONS || state == CKS_RW_SO_FUNCTIONS ||
           isVendorState(state);
}

bool CPkcs11Session::IsLoggedInState(CK_STATE state)
{
    return state == CKS_RO_USER_FUNCTIONS || state == CKS_RW_USER_FUNCTIONS || state == CKS_RW_SO_FUNCTIONS ||
           isVendorState(state);
}

ListPosition CPkcs11Session::positionOf(CK_OBJECT_HANDLE handle) const
{
    if (handle == 0) return nullptr;
    for (ListPosition pos = m_objects.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        if (m_objects.GetNext(pos)->GetObjectHandle() == handle) return at;
    }
    return nullptr;
}

CPkcs11Object *CPkcs11Session::FindSessionObject(CK_OBJECT_HANDLE handle) const
{
    const ListPosition pos = positionOf(handle);
    return pos ? m_objects.GetAt(pos) : nullptr;
}

bool CPkcs11Session::HasSessionObject(CK_OBJECT_HANDLE handle) const
{
    return positionOf(handle) != nullptr;
}

CK_RV CPkcs11Session::CreateSessionObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle)
{
    if (!pTemplate || count == 0) return CKR_ARGUMENTS_BAD;
    if (HasSessionObject(handle)) return CKR_OBJECT_HANDLE_INVALID;
    CPkcs11Object *object = nullptr;
    const CK_RV rv = CPkcs11Object::Create(pTemplate, count, &object);
    if (rv != CKR_OK) return rv;
    try {
        m_objects.AddTail(object);
    } catch (const std::bad_alloc &) {
        delete object;
        return CKR_HOST_MEMORY;
    }
    if (handle != 0) object->SetObjectHandle(handle);
    return CKR_OK;
}

CK_RV CPkcs11Session::SetObjectAttributes(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    CPkcs11Object *object = FindSessionObject(handle);
    if (!object) return CKR_OBJECT_HANDLE_INVALID;
    return object->SetAttributes(pTemplate, count);
}

CK_RV CPkcs11Session::GetObjectAttributes(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count)
{
    CPkcs11Object *object = FindSessionObject(handle);
    if (!object) return CKR_OBJECT_HANDLE_INVALID;
    return object->GetAttributeValue(pTemplate, count);
}

CK_RV CPkcs11Session::DestroySessionObject(CK_OBJECT_HANDLE handle)
{
    const ListPosition pos = positionOf(handle);
    if (!pos) return CKR_OBJECT_HANDLE_INVALID;
    if (m_objects.GetAt(pos)->IsPrivate() && !IsReadWrite()) return CKR_SESSION_READ_ONLY;
    m_objects.DeleteAt(pos);
    return CKR_OK;
}

CK_RV CPkcs11Session::DestroyPrivateSessionObjects()
{
    for (ListPosition pos = m_objects.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        if (m_objects.GetNext(pos)->IsPrivate()) m_objects.DeleteAt(at);
    }
    return CKR_OK;
}

CK_RV CPkcs11Session::AssignObjectHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle, bool force)
{
    if (!object || !m_objects.Find(object)) return CKR_OBJECT_HANDLE_INVALID;
    if (object->GetObjectHandle() != 0 && !force) return CKR_NO_EVENT;
    object->SetObjectHandle(handle);
    return CKR_OK;
}

CK_RV CPkcs11Session::GetObjectHandle(CPkcs11Object *object, CK_OBJECT_HANDLE *handle) const
{
    if (handle) *handle = 0;
    if (!object || !m_objects.Find(object)) return CKR_OBJECT_HANDLE_INVALID;
    if (handle) *handle = object->GetObjectHandle();
    return CKR_OK;
}

CK_RV CPkcs11Session::MatchSessionObjects(CK_ATTRIBUTE *pTemplate, CK_ULONG count, PointerList &objects,
                                          bool clearFirst)
{
    if (!pTemplate && count != 0) return CKR_ARGUMENTS_BAD;
    if (clearFirst) objects.RemoveAll();
    // The SO and the vendor users do not see private session objects.
    const bool userLoggedIn = m_state == CKS_RO_USER_FUNCTIONS || m_state == CKS_RW_USER_FUNCTIONS;
    for (ListPosition pos = m_objects.GetHeadPosition(); pos;) {
        CPkcs11Object *object = m_objects.GetNext(pos);
        if (object->IsPrivate() && !userLoggedIn) continue;
        const CK_RV rv = object->Match(pTemplate, count);
        if (rv == CKR_HOST_MEMORY) return rv;
        if (rv != CKR_OK) continue;
        try {
            objects.AddTail(object);
        } catch (const std::bad_alloc &) {
            return CKR_HOST_MEMORY;
        }
    }
    return CKR_OK;
}

bool CPkcs11Session::AddFoundHandle(CK_OBJECT_HANDLE handle)
{
    if (handle > 0xFFFFFFFFUL) return false;
    try {
        m_found.AddTail(static_cast<std::uint32_t>(handle));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

CK_ULONG CPkcs11Session::TakeFoundHandles(CK_OBJECT_HANDLE *buffer, CK_ULONG max)
{
    if (!buffer) return FoundHandleCount();
    CK_ULONG moved = 0;
    while (moved < max && !m_found.IsEmpty()) buffer[moved++] = m_found.RemoveHead();
    return moved;
}

void CPkcs11Session::ClearFoundHandles()
{
    m_found.RemoveAll();
    m_findActive = false;
}

CK_RV CPkcs11Session::SetOperation(std::unique_ptr<CPkcs11OperationState> operation)
{
    if (m_operation) return CKR_OPERATION_ACTIVE;
    m_operation = std::move(operation);
    return CKR_OK;
}
