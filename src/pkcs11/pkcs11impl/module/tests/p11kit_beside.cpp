// Loads the module directly and, in the same process, p11-kit's proxy, which
// loads it again from its configuration; prints the results of both users'
// calls as name=value lines.
// Arguments: module, proxy, who initialises first and who finalises first
// ("direct" or "proxy" each).

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pkcs11.h"

namespace {

CK_FUNCTION_LIST_PTR functionList(const char *file)
{
    void *library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("dlopen=%s\n", dlerror());
        return nullptr;
    }
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR list = nullptr;
    if (getList) getList(&list);
    return list;
}

// The slot of the token labelled "Reader A #0" among the list's slots.
bool findTestSlot(CK_FUNCTION_LIST_PTR list, CK_SLOT_ID *slot)
{
    CK_ULONG count = 0;
    if (list->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK) return false;
    std::vector<CK_SLOT_ID> slots(count);
    if (list->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK) return false;
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_TOKEN_INFO info;
        if (list->C_GetTokenInfo(slots[i], &info) == CKR_OK &&
            std::memcmp(info.label, "Reader A #0 ", 12) == 0) {
            *slot = slots[i];
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 5) return 2;
    CK_FUNCTION_LIST_PTR direct = functionList(argv[1]);
    CK_FUNCTION_LIST_PTR proxy = functionList(argv[2]);
    if (!direct || !proxy) return 3;
    const bool directIn = std::string(argv[3]) == "direct", directOut = std::string(argv[4]) == "direct";

    CK_FUNCTION_LIST_PTR in[2] = {directIn ? direct : proxy, directIn ? proxy : direct};
    std::printf("initializeFirst=0x%lx\n", in[0]->C_Initialize(nullptr));
    std::printf("initializeSecond=0x%lx\n", in[1]->C_Initialize(nullptr));

    CK_SLOT_ID proxySlot = 0;
    std::printf("proxySlot=%d\n", findTestSlot(proxy, &proxySlot) ? 1 : 0);
    CK_SESSION_HANDLE directSession = 0, proxySession = 0;
    const CK_FLAGS flags = CKF_SERIAL_SESSION | CKF_RW_SESSION;
    std::printf("openDirect=0x%lx\n", direct->C_OpenSession(0, flags, nullptr, nullptr, &directSession));
    std::printf("openProxy=0x%lx\n", proxy->C_OpenSession(proxySlot, flags, nullptr, nullptr, &proxySession));
    char pin[] = "1234";
    std::printf("loginProxy=0x%lx\n",
                proxy->C_Login(proxySession, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin), 4));
    // One module behind both: the login shows in the direct session.
    CK_SESSION_INFO info{};
    direct->C_GetSessionInfo(directSession, &info);
    std::printf("directState=%lu\n", info.state);

    CK_FUNCTION_LIST_PTR out[2] = {directOut ? direct : proxy, directOut ? proxy : direct};
    const CK_SESSION_HANDLE remaining = directOut ? proxySession : directSession;
    std::printf("finalizeFirst=0x%lx\n", out[0]->C_Finalize(nullptr));
    std::printf("remainingSession=0x%lx\n", out[1]->C_GetSessionInfo(remaining, &info));
    std::printf("finalizeSecond=0x%lx\n", out[1]->C_Finalize(nullptr));
    CK_ULONG count = 0;
    std::printf("slotListAfter=0x%lx\n", direct->C_GetSlotList(CK_FALSE, nullptr, &count));
    std::printf("finalizeAgain=0x%lx\n", direct->C_Finalize(nullptr));
    return 0;
}
