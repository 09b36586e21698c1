#include "app/pkcs11_system_mutex.h"

#include "file/namedmutex.h"

#include <new>

Pkcs11SystemMutex *Pkcs11SystemMutex::Create(const char *name)
{
    auto *mutex = new (std::nothrow) Pkcs11SystemMutex();
    if (mutex == nullptr)
        return nullptr;
    if (name != nullptr) {
        mutex->m_named = orvalis::platform::NamedMutex::create(name);
        if (!mutex->m_named) {
            delete mutex;
            return nullptr;
        }
    }
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    if (made) {
        made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
               pthread_mutex_init(&mutex->m_mutex, &attributes) == 0;
        pthread_mutexattr_destroy(&attributes);
    }
    if (!made) {
        delete mutex;
        return nullptr;
    }
    mutex->m_initialised = true;
    return mutex;
}

Pkcs11SystemMutex::~Pkcs11SystemMutex()
{
    if (m_initialised)
        pthread_mutex_destroy(&m_mutex);
}

bool Pkcs11SystemMutex::ownedByCaller() const
{
    return m_depth.load() > 0 && pthread_equal(m_owner.load(), pthread_self()) != 0;
}

bool Pkcs11SystemMutex::Wait()
{
    if (pthread_mutex_lock(&m_mutex) != 0)
        return false;
    if (m_depth.load() == 0) {
        if (m_named && !m_named->acquire()) {
            pthread_mutex_unlock(&m_mutex);
            return false;
        }
        m_owner.store(pthread_self());
    }
    m_depth.fetch_add(1);
    return true;
}

void Pkcs11SystemMutex::Release()
{
    if (!ownedByCaller())
        return;
    if (m_depth.fetch_sub(1) == 1) {
        m_owner.store(pthread_t{});
        if (m_named)
            m_named->release();
    }
    pthread_mutex_unlock(&m_mutex);
}

void Pkcs11SystemMutex::Close(Pkcs11SystemMutex *mutex)
{
    if (mutex == nullptr)
        return;
    while (mutex->ownedByCaller())
        mutex->Release();
    if (pthread_mutex_trylock(&mutex->m_mutex) != 0)
        return;  // held by another thread: left alive
    pthread_mutex_unlock(&mutex->m_mutex);
    delete mutex;
}
