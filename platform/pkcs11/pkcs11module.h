#pragma once

// One PKCS#11 module loaded by path: its handle, a copy of its function
// list, C_Initialize and C_Finalize. What a caller does when a step fails
// (free the module or keep it, which C_Initialize arguments to try) stays
// with the caller. Not thread-safe; the destructor frees the handle without
// calling C_Finalize.

#include <string>

#include "pkcs11.h"

// What readFunctionList found.
enum class Pkcs11ListResult {
    ok,          // the list is copied into functions()
    noEntry,     // the module exports no C_GetFunctionList
    failed,      // C_GetFunctionList answered lastRv()
    nullList,    // C_GetFunctionList answered CKR_OK without a list
};

class Pkcs11Module {
public:
    Pkcs11Module() = default;
    ~Pkcs11Module();
    Pkcs11Module(const Pkcs11Module &) = delete;
    Pkcs11Module &operator=(const Pkcs11Module &) = delete;

    // dlopen(path, RTLD_NOW | RTLD_LOCAL) after closing what is open; false
    // when the module cannot be loaded, loadError() then says why.
    bool open(const char *path);
    bool isOpen() const { return handle_ != nullptr; }
    void *handle() const { return handle_; }
    // The loader's message of the last failed open, empty after an open.
    const std::string &loadError() const { return loadError_; }
    // Hands the handle over to the caller, who frees it; the list is kept.
    void *release();
    // Frees the handle (no C_Finalize) and forgets the list.
    void close();
    // A symbol of the open module; null without one or without a module.
    void *symbol(const char *name) const;

    // Calls the module's C_GetFunctionList and copies the list.
    Pkcs11ListResult readFunctionList();
    // C_Initialize(args); CKR_FUNCTION_NOT_SUPPORTED when the list has none.
    CK_RV initialise(CK_C_INITIALIZE_ARGS *args);
    // C_Finalize(nullptr) when the list has one, else CKR_OK.
    CK_RV finalise();

    CK_FUNCTION_LIST &functions() { return functions_; }
    const CK_FUNCTION_LIST &functions() const { return functions_; }
    // What the last function-list read or initialisation through this object answered.
    CK_RV lastRv() const { return lastRv_; }

private:
    void *handle_ = nullptr;
    CK_FUNCTION_LIST functions_{};
    CK_RV lastRv_ = CKR_OK;
    std::string loadError_;
};

// Mutex callbacks for CK_C_INITIALIZE_ARGS over pthreads, for modules that
// insist on application-supplied locking.
// CKR_HOST_MEMORY when no mutex can be made.
CK_RV pkcs11MutexCreate(CK_VOID_PTR_PTR mutex);
// CKR_GENERAL_ERROR when the mutex cannot be destroyed (or is null).
CK_RV pkcs11MutexDestroy(CK_VOID_PTR mutex);
// CKR_GENERAL_ERROR when waiting fails.
CK_RV pkcs11MutexLock(CK_VOID_PTR mutex);
// Always CKR_OK.
CK_RV pkcs11MutexUnlock(CK_VOID_PTR mutex);
// Sets the four callbacks of `args`.
void setPkcs11MutexCallbacks(CK_C_INITIALIZE_ARGS &args);
