// Loads the module from the path given, drives C_GetFunctionList,
// C_Initialize, C_GetInfo and C_Finalize through its function list and
// prints the results; with "locking" it then asks for locking by the system.

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "pkcs11.h"

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::printf("dlopen=%s\n", dlerror());
        return 3;
    }
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(module, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR list = nullptr;
    std::printf("getFunctionList=0x%lx\n", getList ? getList(&list) : 0xFFFFFFFFUL);
    if (!list) return 4;
    std::printf("version=%u.%02u\n", list->version.major, list->version.minor);
    std::printf("initialize=0x%lx\n", list->C_Initialize(nullptr));
    std::printf("initializeAgain=0x%lx\n", list->C_Initialize(nullptr));
    CK_INFO info{};
    std::printf("getInfo=0x%lx\n", list->C_GetInfo(&info));
    std::printf("cryptoki=%u.%u\n", info.cryptokiVersion.major, info.cryptokiVersion.minor);
    std::printf("manufacturer=%.32s|\n", reinterpret_cast<const char *>(info.manufacturerID));
    std::printf("description=%.32s|\n", reinterpret_cast<const char *>(info.libraryDescription));
    std::printf("library=%u.%u\n", info.libraryVersion.major, info.libraryVersion.minor);
    std::printf("finalize=0x%lx\n", list->C_Finalize(nullptr));
    std::printf("finalizeAgain=0x%lx\n", list->C_Finalize(nullptr));
    std::printf("finalizeThird=0x%lx\n", list->C_Finalize(nullptr));
    if (argc > 2 && std::string(argv[2]) == "locking") {
        CK_C_INITIALIZE_ARGS args{};
        args.flags = CKF_OS_LOCKING_OK;
        std::printf("initializeLocking=0x%lx\n", list->C_Initialize(&args));
        std::printf("finalizeLocking=0x%lx\n", list->C_Finalize(nullptr));
    }
    dlclose(module);
    return 0;
}
