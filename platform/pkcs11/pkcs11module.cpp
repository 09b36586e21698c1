/*
 * Loads one PKCS#11 module with dlopen, copies its function list and calls C_Initialize and
 * C_Finalize through that copy. The order is open, readFunctionList, initialise, finalise, close;
 * until the list is read its pointers are null, so initialise answers CKR_FUNCTION_NOT_SUPPORTED
 * and finalise CKR_OK. The free functions lend a module pthread mutexes, allocated on create and
 * freed on destroy.
 */
#include "pkcs11/pkcs11module.h"

#include <dlfcn.h>
#include <pthread.h>

#include <new>

Pkcs11Module::~Pkcs11Module() {
    if (handle_ != nullptr) dlclose(handle_);
}

bool Pkcs11Module::open(const char *path) {
    close();
    // Clears any older loader message, so that the dlerror below speaks of this dlopen. A null
    // path is not tried and leaves loadError_ empty.
    dlerror();
    handle_ = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle_ == nullptr) {
        const char *why = dlerror();
        loadError_ = why != nullptr ? why : "";
        return false;
    }
    loadError_.clear();
    return true;
}

// functions_ still points into the module, so it can be called only while the caller keeps the
// handle open.
void *Pkcs11Module::release() {
    void *handle = handle_;
    handle_ = nullptr;
    return handle;
}

void Pkcs11Module::close() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    // The pointers lead into code that dlclose may have unmapped, so they go with the handle.
    functions_ = CK_FUNCTION_LIST{};
}

void *Pkcs11Module::symbol(const char *name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

Pkcs11ListResult Pkcs11Module::readFunctionList() {
    const auto getList = reinterpret_cast<CK_C_GetFunctionList>(symbol("C_GetFunctionList"));
    if (getList == nullptr) return Pkcs11ListResult::noEntry;
    CK_FUNCTION_LIST_PTR list = nullptr;
    lastRv_ = getList(&list);
    if (lastRv_ != CKR_OK) return Pkcs11ListResult::failed;
    if (list == nullptr) return Pkcs11ListResult::nullList;
    functions_ = *list;
    return Pkcs11ListResult::ok;
}

CK_RV Pkcs11Module::initialise(CK_C_INITIALIZE_ARGS *args) {
    lastRv_ = functions_.C_Initialize != nullptr ? functions_.C_Initialize(args) : CKR_FUNCTION_NOT_SUPPORTED;
    return lastRv_;
}

CK_RV Pkcs11Module::finalise() {
    return functions_.C_Finalize != nullptr ? functions_.C_Finalize(nullptr) : CKR_OK;
}

CK_RV pkcs11MutexCreate(CK_VOID_PTR_PTR mutex) {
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

CK_RV pkcs11MutexDestroy(CK_VOID_PTR mutex) {
    auto *held = static_cast<pthread_mutex_t *>(mutex);
    // When the destroy fails the memory stays allocated, since a thread may still hold the mutex.
    if (held == nullptr || pthread_mutex_destroy(held) != 0) return CKR_GENERAL_ERROR;
    delete held;
    return CKR_OK;
}

CK_RV pkcs11MutexLock(CK_VOID_PTR mutex) {
    auto *held = static_cast<pthread_mutex_t *>(mutex);
    if (held == nullptr || pthread_mutex_lock(held) != 0) return CKR_GENERAL_ERROR;
    return CKR_OK;
}

CK_RV pkcs11MutexUnlock(CK_VOID_PTR mutex) {
    if (mutex != nullptr) pthread_mutex_unlock(static_cast<pthread_mutex_t *>(mutex));
    return CKR_OK;
}

void setPkcs11MutexCallbacks(CK_C_INITIALIZE_ARGS &args) {
    args.CreateMutex = pkcs11MutexCreate;
    args.DestroyMutex = pkcs11MutexDestroy;
    args.LockMutex = pkcs11MutexLock;
    args.UnlockMutex = pkcs11MutexUnlock;
}
