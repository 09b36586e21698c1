#pragma once

#include <cstdint>
#include <memory>

#include "libutils/src/ptrlist.h"
#include "libutils/src/tlists.h"
#include "pkcs11.h"
#include "src/pkcs11/pkcs11impl/token/operationstate.h"

class CPkcs11Object;

// Object handles collected for C_FindObjects, in collection order.
class CPkcs11ObjectHandleList : public IntegerNumberList {};

// One PKCS#11 session of a card slot: its state, its one operation, the
// handles of the last search and its session objects, which live and die
// with it. Used only under the module lock.
class CPkcs11Session {
public:
    explicit CPkcs11Session(CK_SESSION_HANDLE handle = 0);
    virtual ~CPkcs11Session();
    CPkcs11Session(const CPkcs11Session &) = delete;
    CPkcs11Session &operator=(const CPkcs11Session &) = delete;

    // The state rules: CKS_RW_* and the vendor states are read-write;
    // CKS_RO_USER_FUNCTIONS, CKS_RW_USER_FUNCTIONS, CKS_RW_SO_FUNCTIONS and
    // the vendor states are logged in.
    static bool IsReadWriteState(CK_STATE state);
    static bool IsLoggedInState(CK_STATE state);
    bool IsReadWrite() const { return IsReadWriteState(m_state); }
    bool IsLoggedIn() const { return IsLoggedInState(m_state); }

    CK_SESSION_HANDLE GetHandle() const { return m_handle; }
    void SetHandle(CK_SESSION_HANDLE handle) { m_handle = handle; }
    CK_SLOT_ID GetSlotId() const { return m_slotId; }
    void SetSlotId(CK_SLOT_ID slotId) { m_slotId = slotId; }
    CK_STATE GetState() const { return m_state; }
    void SetState(CK_STATE state) { m_state = state; }
    CK_FLAGS GetFlags() const { return m_flags; }
    void SetFlags(CK_FLAGS flags) { m_flags = flags; }
    CK_ULONG GetDeviceError() const { return m_deviceError; }
    void SetDeviceError(CK_ULONG error) { m_deviceError = error; }
    // When the token was last asked about this session (milliseconds of a
    // monotonic clock, 0: never).
    std::uint64_t GetLastQueryTime() const { return m_lastQueryTime; }
    void SetLastQueryTime(std::uint64_t time) { m_lastQueryTime = time; }

    // Session objects. A handle of 0 names none.
    CK_RV CreateSessionObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle);
    // No read-only or modifiability check on this path.
    CK_RV SetObjectAttributes(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count);
    CK_RV GetObjectAttributes(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count);
    // A private object only from a read-write session.
    CK_RV DestroySessionObject(CK_OBJECT_HANDLE handle);
    CK_RV DestroyPrivateSessionObjects();
    bool HasSessionObject(CK_OBJECT_HANDLE handle) const;
    CPkcs11Object *FindSessionObject(CK_OBJECT_HANDLE handle) const;
    // CKR_NO_EVENT, changing nothing, when the object has a handle and
    // `force` is not set.
    CK_RV AssignObjectHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle, bool force);
    CK_RV GetObjectHandle(CPkcs11Object *object, CK_OBJECT_HANDLE *handle) const;
    // Appends the matching session objects to `objects`; private ones only
    // while the normal user is logged in.
    CK_RV MatchSessionObjects(CK_ATTRIBUTE *pTemplate, CK_ULONG count, PointerList &objects, bool clearFirst);
    const TypedPointerList<CPkcs11Object> &SessionObjects() const { return m_objects; }

    // Handles found by C_FindObjectsInit. False, with the list unchanged, when
    // no memory is left or the handle does not fit the list's 32 bits.
    bool AddFoundHandle(CK_OBJECT_HANDLE handle);
    // With a null buffer the number waiting; else moves up to `max` handles
    // from the front into the buffer and returns how many.
    CK_ULONG TakeFoundHandles(CK_OBJECT_HANDLE *buffer, CK_ULONG max);
    CK_ULONG FoundHandleCount() const { return static_cast<CK_ULONG>(m_found.GetCount()); }
    // Empties the list and ends the search.
    void ClearFoundHandles();
    bool IsFindActive() const { return m_findActive; }
    void SetFindActive(bool active) { m_findActive = active; }

    // The operation under way, or none.
    CPkcs11OperationState *GetOperation() const { return m_operation.get(); }
    // CKR_OPERATION_ACTIVE, keeping the one under way, while there is one.
    CK_RV SetOperation(std::unique_ptr<CPkcs11OperationState> operation);
    void ReleaseOperation() { m_operation.reset(); }

private:
    ListPosition positionOf(CK_OBJECT_HANDLE handle) const;

    CK_SESSION_HANDLE m_handle;
    CK_SLOT_ID m_slotId = 0;
    CK_STATE m_state = CKS_RO_PUBLIC_SESSION;
    CK_FLAGS m_flags = 0;
    CK_ULONG m_deviceError = 0;
    std::uint64_t m_lastQueryTime = 0;
    std::unique_ptr<CPkcs11OperationState> m_operation;
    CPkcs11ObjectHandleList m_found;
    bool m_findActive = false;
    TypedPointerList<CPkcs11Object> m_objects{1};
};
