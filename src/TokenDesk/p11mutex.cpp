#include "src/TokenDesk/p11mutex.h"

#include <pthread.h>

#include <new>

namespace tokendesk {

CK_RV MutexCreate(CK_VOID_PTR_PTR mutex) {
    if (mutex == nullptr) return CKR_ARGUMENTS_BAD;
    auto *made = new (std::nothrow) pthread_mutex_t;
    if (made == nullptr) return CKR_HOST_MEMORY;
    if (pthread_mutex_init(made, nullptr) != 0) {
        delete made;
        return CKR_HOST_MEMORY;
    }
    *mutex = made;
    return CKR_OK;
}

CK_RV MutexDestroy(CK_VOID_PTR mutex) {
    auto *held = static_cast<pthread_mutex_t *>(mutex);
    if (held == nullptr || pthread_mutex_destroy(held) != 0) return CKR_GENERAL_ERROR;
    delete held;
    return CKR_OK;
}

CK_RV MutexLock(CK_VOID_PTR mutex) {
    auto *held = static_cast<pthread_mutex_t *>(mutex);
    if (held == nullptr || pthread_mutex_lock(held) != 0) return CKR_GENERAL_ERROR;
    return CKR_OK;
}

CK_RV MutexUnlock(CK_VOID_PTR mutex) {
    if (mutex != nullptr) pthread_mutex_unlock(static_cast<pthread_mutex_t *>(mutex));
    return CKR_OK;
}

}  // namespace tokendesk
