// Loads the module from the path given and drives the card line's vendor
// exports over its first slot, printing each result as name=value lines
// (a result is taken before the outputs it fills are printed).

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pkcs11.h"

namespace {

// Set by main before the first bind call. On glibc a null handle is RTLD_DEFAULT, so an earlier
// lookup would search the program's global scope instead of the module.
void *module = nullptr;

// The caller names F, which can't be deduced from the argument. A name the module doesn't export
// gives null.
template <typename F>
F bind(const char *name) {
    return reinterpret_cast<F>(dlsym(module, name));
}

// Two digits per byte, with room in the buffer for the terminator. Reading as unsigned char keeps
// 0xEE from being sign-extended and printed as ffffffee.
std::string hex(const void *data, std::size_t size) {
    std::string out;
    char two[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", static_cast<const unsigned char *>(data)[i]);
        out += two;
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    // The exit code tells the stage that failed: 2 for a missing argument, 3 for a module that
    // didn't load, 4 for a missing export.
    if (argc < 2) return 2;
    module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::printf("dlopen=%s\n", dlerror());
        return 3;
    }
    auto getPinList = bind<CK_KALVEX_PKCS11_GetPinList>("KALVEX_PKCS11_GetPinList");
    auto getPinInfo = bind<CK_KALVEX_PKCS11_GetPinInfo>("KALVEX_PKCS11_GetPinInfo");
    auto getPinStatus = bind<CK_KALVEX_PKCS11_GetPinStatus>("KALVEX_PKCS11_GetPinStatus");
    auto getTokenData = bind<CK_KALVEX_PKCS11_GetTokenData>("KALVEX_PKCS11_GetTokenData");
    auto setTokenData = bind<CK_KALVEX_PKCS11_SetTokenData>("KALVEX_PKCS11_SetTokenData");
    auto initializeCard = bind<CK_InitializeCard>("InitializeCard");
    auto lastError = bind<CK_GetLastErrorString>("GetLastErrorString");
    auto getList = bind<CK_C_GetFunctionList>("C_GetFunctionList");
    if (!getPinList || !getPinInfo || !getPinStatus || !getTokenData || !setTokenData || !initializeCard ||
        !lastError || !getList)
        return 4;

    // Card initialisation on a module nobody initialised, and its reason.
    std::printf("initializeCard=%d\n", initializeCard("Reader B", "profile"));
    CK_ULONG size = 0;
    {
        // A null buffer asks for the size alone, which counts the terminator: 34 for the 33
        // characters about Reader B.
        const int ok = lastError(nullptr, &size);
        std::printf("errorLength=%d,%lu\n", ok, size);
    }
    char text[128];
    size = sizeof text;
    {
        // The call stands in its own statement because the order in which printf's arguments are
        // evaluated is unspecified; size could otherwise be read before it is filled.
        const int ok = lastError(text, &size);
        std::printf("error=%d,%lu,%s\n", ok, size, text);
    }
    size = 5;
    // The filler makes a missing terminator visible: five bytes must hold "Read" and a NUL, while
    // size comes back as the full 34.
    std::memset(text, 'Z', sizeof text);
    {
        const int ok = lastError(text, &size);
        std::printf("errorShort=%d,%lu,%s\n", ok, size, text);
    }
    size = 0;
    // With a size of zero not even a terminator may be written, so this Z has to survive the call.
    text[0] = 'Z';
    {
        const int ok = lastError(text, &size);
        std::printf("errorEmpty=%d,%lu,%c\n", ok, size, text[0]);
    }

    CK_FUNCTION_LIST_PTR list = nullptr;
    getList(&list);
    CK_ULONG count = 0;
    // Asked before C_Initialize on purpose; the test expects CKR_CRYPTOKI_NOT_INITIALIZED (0x190).
    std::printf("slotListBefore=0x%lx\n", list->C_GetSlotList(CK_FALSE, nullptr, &count));
    std::printf("initialize=0x%lx\n", list->C_Initialize(nullptr));
    CK_SLOT_ID slot = 0;
    // Goes in as the capacity, one slot, and comes back as the number of slots.
    count = 1;
    {
        const CK_RV rv = list->C_GetSlotList(CK_FALSE, &slot, &count);
        std::printf("slotList=0x%lx,%lu\n", rv, count);
    }
    CK_SESSION_HANDLE h = 0;
    std::printf("open=0x%lx\n", list->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &h));

    count = 0;
    {
        const CK_RV rv = getPinList(h, nullptr, &count);
        std::printf("pinCount=0x%lx,%lu\n", rv, count);
    }
    CK_ULONG pins[4] = {0, 0, 0, 0};
    // Room for one of the token's two PINs: the expected answer is CKR_BUFFER_TOO_SMALL (0x150)
    // with count raised to 2.
    count = 1;
    {
        const CK_RV rv = getPinList(h, pins, &count);
        std::printf("pinListShort=0x%lx,%lu\n", rv, count);
    }
    // The short call overwrote count, so the capacity is set again. The number returned here then
    // bounds the loop below.
    count = 4;
    {
        const CK_RV rv = getPinList(h, pins, &count);
        std::printf("pinList=0x%lx,%lu\n", rv, count);
    }
    // The first element receives each record, the second is a guard that keeps its 0xEE filler
    // unless a call writes too far.
    CK_KALVEX_PIN_INFO info[2];
    std::memset(info, 0xEE, sizeof info);
    for (CK_ULONG i = 0; i < count && i < 2; ++i) {
        const CK_RV rv = getPinInfo(h, pins[i], &info[0]);
        std::printf("pinInfo%lu=0x%lx,%s\n", i, rv, hex(&info[0], 86).c_str());
        // Nothing is written past the 86 bytes.
        std::printf("pinInfoTail%lu=%s\n", i, hex(&info[1], 4).c_str());
        CK_ULONG status = 0;
        const CK_RV statusRv = getPinStatus(h, pins[i], &status);
        std::printf("pinStatus%lu=0x%lx,%lu\n", i, statusRv, status);
    }

    auto changePin = bind<CK_KALVEX_PKCS11_ChangePin>("KALVEX_PKCS11_ChangePin");
    // Arrays rather than literals, since the export takes non-const bytes. The length of 4 passed
    // with each leaves out the terminator.
    char oldPin[] = "1234", newPin[] = "9Q8W";
    std::printf("changePin=0x%lx\n", changePin(h, pins[0], reinterpret_cast<CK_BYTE_PTR>(oldPin), 4,
                                               reinterpret_cast<CK_BYTE_PTR>(newPin), 4));

    auto activate = bind<CK_KALVEX_PKCS11_ActivateTokenQualifiedPart>("KALVEX_PKCS11_ActivateTokenQualifiedPart");
    // The software token is expected to answer CKR_FUNCTION_NOT_SUPPORTED (0x54).
    std::printf("activate=0x%lx\n", activate(h));

    // Without a length pointer there is nowhere to report a size, so CKR_ARGUMENTS_BAD (0x7) is
    // expected.
    std::printf("tokenDataNoLength=0x%lx\n", getTokenData(h, CKA_LABEL, nullptr, nullptr));
    CK_BYTE data[32];
    CK_ULONG length = 0;
    {
        const CK_RV rv = getTokenData(h, CKA_LABEL, nullptr, &length);
        std::printf("tokenDataLength=0x%lx,%lu\n", rv, length);
    }
    // Too small for the nine bytes of "soft card"; length should return as 9.
    length = 2;
    {
        const CK_RV rv = getTokenData(h, CKA_LABEL, data, &length);
        std::printf("tokenDataShort=0x%lx,%lu\n", rv, length);
    }
    const char label[] = "renamed";
    std::printf("setTokenData=0x%lx\n",
                setTokenData(h, CKA_LABEL, reinterpret_cast<CK_BYTE_PTR>(const_cast<char *>(label)), 7));
    length = sizeof data;
    const CK_RV rv = getTokenData(h, CKA_LABEL, data, &length);
    // The data carries no terminator, so the returned length, 7 for "renamed", limits what is
    // printed.
    std::printf("tokenData=0x%lx,%.*s\n", rv, static_cast<int>(length), reinterpret_cast<char *>(data));

    std::printf("initializeCardA=%d\n", initializeCard("Reader A", "profile"));
    size = sizeof text;
    {
        const int ok = lastError(text, &size);
        std::printf("errorA=%d,%s\n", ok, text);
    }
    // The function list and the bound pointers lead into the library, so it is unloaded only after
    // the last call through them.
    std::printf("finalize=0x%lx\n", list->C_Finalize(nullptr));
    dlclose(module);
    return 0;
}
