#include "app/pkcs11_lock.h"

#include "app/pkcs11_log.h"
#include "app/pkcs11_system_mutex.h"

namespace {

const char *yesNo(bool value)
{
    return value ? "true" : "false";
}

Pkcs11SystemMutex *systemMutex(void *mutex)
{
    return static_cast<Pkcs11SystemMutex *>(mutex);
}

}  // namespace

Pkcs11Lock::~Pkcs11Lock()
{
    if (m_mutex != nullptr)
        Destroy();
    m_mutex = nullptr;
}

void Pkcs11Lock::SetLog(Pkcs11Log *log, std::int32_t id)
{
    m_log = log;
    m_id = id;
}

void Pkcs11Lock::trace(const char *name, int phase, CK_RV rv) const
{
    if (m_log == nullptr)
        return;
    m_log->Call(name, phase, rv, "ID: %ld (%p), enabled: %s, useSystem: %s, locked: %s",
                static_cast<long>(m_id), static_cast<const void *>(this), yesNo(m_enabled),
                yesNo(m_useSystem), yesNo(m_locked));
}

template <typename Action>
CK_RV Pkcs11Lock::traced(const char *name, Action &&action)
{
    trace(name, Pkcs11Log::Starting, CKR_OK);
    const CK_RV rv = action();
    trace(name, rv == CKR_OK ? Pkcs11Log::Complete : Pkcs11Log::Error, rv);
    return rv;
}

// A mutex left from an earlier mode is released by that mode before a new
// one is chosen, so it never reaches the other mode's calls.
void Pkcs11Lock::dropMutex()
{
    if (m_useSystem)
        Pkcs11SystemMutex::Close(systemMutex(m_mutex));
    else if (m_destroyMutex != nullptr)
        m_destroyMutex(m_mutex);
    m_mutex = nullptr;
}

CK_RV Pkcs11Lock::Initialize(const CK_C_INITIALIZE_ARGS *args)
{
    int given = 0;
    if (args != nullptr)
        given = (args->CreateMutex != nullptr) + (args->DestroyMutex != nullptr) +
                (args->LockMutex != nullptr) + (args->UnlockMutex != nullptr);
    const CK_RV rv = given == 0 || given == 4 ? CKR_OK : CKR_ARGUMENTS_BAD;
    if (rv == CKR_OK) {
        if (m_mutex != nullptr)
            dropMutex();
        if (args == nullptr) {
            m_enabled = false;
        } else {
            const bool osLocking = (args->flags & CKF_OS_LOCKING_OK) != 0;
            if (given == 4) {
                m_enabled = true;
                m_useSystem = osLocking;
                m_createMutex = args->CreateMutex;
                m_destroyMutex = args->DestroyMutex;
                m_lockMutex = args->LockMutex;
                m_unlockMutex = args->UnlockMutex;
            } else {
                m_useSystem = true;
                m_enabled = osLocking;
            }
        }
        m_locked = false;
    }
    if (m_log != nullptr)
        m_log->Call("Pkcs11Lock::Initialize", Pkcs11Log::Inside, rv,
                    "ID: %ld (%p), enabled: %s, useSystem: %s, locked: %s", static_cast<long>(m_id),
                    static_cast<const void *>(this), yesNo(m_enabled), yesNo(m_useSystem), "false");
    return rv;
}

CK_RV Pkcs11Lock::Create(const char *name)
{
    return traced("Pkcs11Lock::Create", [&] { return doCreate(name); });
}

CK_RV Pkcs11Lock::doCreate(const char *name)
{
    if (!m_enabled)
        return CKR_OK;
    if (m_mutex != nullptr)
        Destroy();
    CK_RV rv = CKR_OK;
    if (m_useSystem) {
        m_mutex = Pkcs11SystemMutex::Create(name);
        if (m_mutex == nullptr)
            rv = CKR_GENERAL_ERROR;
    } else {
        rv = m_createMutex(&m_mutex);
    }
    m_locked = false;
    return rv;
}

CK_RV Pkcs11Lock::Lock()
{
    return traced("Pkcs11Lock::Lock", [&] { return doLock(); });
}

CK_RV Pkcs11Lock::doLock()
{
    if (!m_enabled)
        return CKR_OK;
    CK_RV rv = CKR_MUTEX_BAD;
    if (m_mutex != nullptr) {
        if (m_useSystem)
            rv = systemMutex(m_mutex)->Wait() ? CKR_OK : CKR_CANT_LOCK;
        else
            rv = m_lockMutex(m_mutex);
    }
    m_locked = true;
    return rv;
}

CK_RV Pkcs11Lock::Unlock()
{
    return traced("Pkcs11Lock::Unlock", [&] { return doUnlock(); });
}

CK_RV Pkcs11Lock::doUnlock()
{
    if (!m_enabled)
        return CKR_OK;
    m_locked = false;
    if (m_mutex == nullptr)
        return CKR_MUTEX_BAD;
    if (m_useSystem) {
        systemMutex(m_mutex)->Release();
        return CKR_OK;
    }
    return m_unlockMutex(m_mutex);
}

CK_RV Pkcs11Lock::Destroy()
{
    return traced("Pkcs11Lock::Destroy", [&] { return doDestroy(); });
}

CK_RV Pkcs11Lock::doDestroy()
{
    if (!m_enabled)
        return CKR_OK;
    if (m_mutex == nullptr)
        return CKR_MUTEX_BAD;
    if (m_locked)
        Unlock();
    CK_RV rv = CKR_OK;
    if (m_useSystem)
        Pkcs11SystemMutex::Close(systemMutex(m_mutex));
    else
        rv = m_destroyMutex(m_mutex);
    m_mutex = nullptr;
    return rv;
}
