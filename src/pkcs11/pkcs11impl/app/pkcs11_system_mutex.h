#pragma once

#include <atomic>
#include <memory>
#include <pthread.h>

namespace orvalis::platform {
class NamedMutex;
}

// The system mutex of the module lock: recursive for the thread that owns
// it; with a name it also excludes other processes holding the same name.
class Pkcs11SystemMutex {
public:
    // None when the mutex (or the named lock) cannot be made.
    static Pkcs11SystemMutex *Create(const char *name);
    ~Pkcs11SystemMutex();
    Pkcs11SystemMutex(const Pkcs11SystemMutex &) = delete;
    Pkcs11SystemMutex &operator=(const Pkcs11SystemMutex &) = delete;

    bool Wait();     // without time limit
    void Release();  // nothing unless the calling thread owns it
    // Destroys the mutex unless another thread still holds it (then it is
    // left alive rather than freed under its holder).
    static void Close(Pkcs11SystemMutex *mutex);

private:
    Pkcs11SystemMutex() = default;
    bool ownedByCaller() const;

    pthread_mutex_t m_mutex;
    bool m_initialised = false;
    std::unique_ptr<orvalis::platform::NamedMutex> m_named;
    std::atomic<pthread_t> m_owner{};
    std::atomic<int> m_depth{0};
};
