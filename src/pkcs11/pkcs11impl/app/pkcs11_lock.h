#pragma once

#include "pkcs11.h"

#include <cstdint>

class Pkcs11Log;

// The module's mutual exclusion in the three modes a caller of C_Initialize
// can ask for: none, a mutex of the system (recursive for its owner), or the
// caller's four mutex callbacks.
class Pkcs11Lock {
public:
    Pkcs11Lock() = default;
    ~Pkcs11Lock();
    Pkcs11Lock(const Pkcs11Lock &) = delete;
    Pkcs11Lock &operator=(const Pkcs11Lock &) = delete;

    void SetLog(Pkcs11Log *log, std::int32_t id);

    // Chooses the mode from the arguments; creates nothing.
    CK_RV Initialize(const CK_C_INITIALIZE_ARGS *args);
    // A system mutex of that name (null: unnamed), or one from CreateMutex.
    CK_RV Create(const char *name = nullptr);
    CK_RV Lock();
    CK_RV Unlock();
    CK_RV Destroy();

    bool IsEnabled() const { return m_enabled; }
    bool UsesSystem() const { return m_useSystem; }
    bool IsLocked() const { return m_locked; }

private:
    void trace(const char *name, int phase, CK_RV rv) const;
    template <typename Action>
    CK_RV traced(const char *name, Action &&action);
    CK_RV doCreate(const char *name);
    void dropMutex();
    CK_RV doLock();
    CK_RV doUnlock();
    CK_RV doDestroy();

    bool m_enabled = false;
    bool m_useSystem = false;
    bool m_locked = false;
    void *m_mutex = nullptr;
    CK_CREATEMUTEX m_createMutex = nullptr;
    CK_DESTROYMUTEX m_destroyMutex = nullptr;
    CK_LOCKMUTEX m_lockMutex = nullptr;
    CK_UNLOCKMUTEX m_unlockMutex = nullptr;
    Pkcs11Log *m_log = nullptr;
    std::int32_t m_id = 0;
};

// Holds a lock for a scope. A member goes on only when Result() is CKR_OK
// and otherwise returns that result; a lock that was not taken is not
// released.
class LockGuard {
public:
    explicit LockGuard(Pkcs11Lock *lock) : m_lock(lock), m_result(lock != nullptr ? lock->Lock() : CKR_OK) {}
    ~LockGuard()
    {
        if (m_lock != nullptr && m_result == CKR_OK)
            m_lock->Unlock();
    }
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;

    CK_RV Result() const { return m_result; }

private:
    Pkcs11Lock *m_lock;
    CK_RV m_result;
};
