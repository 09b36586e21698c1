// The exports with logic of their own: C_Initialize, C_Finalize, C_GetInfo
// and C_GetFunctionList.

#include <cstring>
#include <mutex>
#include <vector>

#include "app/pkcs11_format.h"
#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"
#include "src/pkcs11/pkcs11impl/module/exportcall.h"
#include "src/pkcs11/pkcs11impl/module/initlibrary.h"

namespace {

// Repeated C_Initialize calls not yet matched by a C_Finalize; changed
// under the module lock only.
int g_initCounter = 0;

CK_FUNCTION_LIST g_functionList;

constexpr std::size_t kInitArgsTextLimit = 16380;
constexpr std::size_t kLibraryInfoTextSize = 16384;

void configureOnce() {
    if (!IsLibraryConfigured()) InitLibrary();
}

bool callerLocks(const CK_C_INITIALIZE_ARGS *args) {
    if (!args) return false;
    const bool allCallbacks = args->CreateMutex && args->DestroyMutex && args->LockMutex && args->UnlockMutex;
    return allCallbacks || (args->flags & CKF_OS_LOCKING_OK) != 0;
}

}  // namespace

extern "C" CK_RV C_Initialize(CK_VOID_PTR pInitArgs) {
    ExportCall call("C_Initialize");
    return call.Run([&]() -> CK_RV {
        configureOnce();
        CPkcs11App &app = CPkcs11App::Instance();
        bool disableLocking = false;
        CfgPkcs11ApiConfig::Instance().GetBool("DisableLocking", disableLocking);
        auto *args = static_cast<CK_C_INITIALIZE_ARGS *>(pInitArgs);
        if (call.On()) {
            std::string dump;
            if (args) {
                std::vector<char> buffer(kInitArgsTextLimit + 1);
                const std::size_t needed =
                    FormatInitializeArgs(args, true, "\n    ", buffer.data(), buffer.size());
                dump = buffer.data();
                if (needed > buffer.size()) dump += "...";
            }
            call.Line(Pkcs11Log::Starting, CKR_OK, "\n  Initialize args:%s%s%s\n  DisableLocking: %s",
                      args ? "\n  ( " : " ", args ? dump.c_str() : "<null>", args ? "\n  )" : "",
                      disableLocking ? "true" : "false");
        }
        if (disableLocking && callerLocks(args)) {
            call.Line(Pkcs11Log::Error, CKR_CANT_LOCK, "Locking disabled in configuration");
            return CKR_CANT_LOCK;
        }
        const CK_RV rv = app.Initialize(args);
        if (rv == CKR_CRYPTOKI_ALREADY_INITIALIZED) {
            int counter;
            {
                LockGuard guard(&app.Lock());
                counter = ++g_initCounter;
            }
            call.Line(Pkcs11Log::Error, CKR_OK, "Cryptoki was already initialized, Counter: %d", counter);
            return CKR_OK;
        }
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_Finalize(CK_VOID_PTR pReserved) {
    ExportCall call("C_Finalize");
    return call.Run([&]() -> CK_RV {
        CPkcs11App &app = CPkcs11App::Instance();
        call.Line(Pkcs11Log::Starting, CKR_OK, "pReserved: %p", pReserved);
        int counter = -1;
        {
            LockGuard guard(&app.Lock());
            if (g_initCounter > 0) counter = --g_initCounter;
        }
        if (counter >= 0) {
            call.Line(Pkcs11Log::Complete, CKR_OK, "initCounter = %d, not really finalized", counter);
            return CKR_OK;
        }
        const CK_RV rv = app.Finalize(pReserved);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_GetInfo(CK_INFO_PTR pInfo) {
    ExportCall call("C_GetInfo");
    return call.Run([&]() -> CK_RV {
        configureOnce();
        call.Line(Pkcs11Log::Starting, CKR_OK, "pInfo: %p", static_cast<void *>(pInfo));
        const CK_RV rv = CPkcs11App::Instance().GetInfo(pInfo);
        if (!call.On()) return rv;
        if (rv != CKR_OK) {
            call.Line(Pkcs11Log::Error, rv);
            return rv;
        }
        const std::string dump = RenderedDump(kLibraryInfoTextSize, [&](const char *separator, char *buffer, std::size_t n) {
            return FormatLibraryInfo(pInfo, &g_functionList, separator, buffer, n);
        });
        call.Line(Pkcs11Log::Complete, rv, "\n  Library info:\n  ( %s\n  )", dump.c_str());
        return rv;
    });
}

extern "C" CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR ppFunctionList) {
    ExportCall call("C_GetFunctionList");
    return call.Run([&]() -> CK_RV {
        configureOnce();
        call.Line(Pkcs11Log::Starting, CKR_OK, "ppFunctionList: %p", static_cast<void *>(ppFunctionList));
        if (!ppFunctionList) {
            call.Line(Pkcs11Log::Error, CKR_ARGUMENTS_BAD, "ppFunctionList = <null> !!");
            return CKR_ARGUMENTS_BAD;
        }
        g_functionList.version.major = 2;
        g_functionList.version.minor = 1;
#define ORVALIS_FILL_ENTRY(name, args) g_functionList.C_##name = C_##name;
        CK_PKCS11_FUNCTIONS(ORVALIS_FILL_ENTRY)
#undef ORVALIS_FILL_ENTRY
        *ppFunctionList = &g_functionList;
        call.Line(Pkcs11Log::Complete, CKR_OK, "PKCS#11 function list version: %u.%02u",
                  static_cast<unsigned>(g_functionList.version.major),
                  static_cast<unsigned>(g_functionList.version.minor));
        return CKR_OK;
    });
}
