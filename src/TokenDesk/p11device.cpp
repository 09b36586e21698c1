#include "src/TokenDesk/p11device.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "src/TokenDesk/p11mutex.h"

namespace tokendesk {

bool UlongFromAttributeValue(const std::uint8_t *value, CK_ULONG length, CK_ULONG &out) {
    if (value == nullptr) return false;
    if (length == sizeof(CK_ULONG)) {
        std::memcpy(&out, value, sizeof out);
        return true;
    }
    if (length == 4) {
        std::uint32_t narrow = 0;
        std::memcpy(&narrow, value, sizeof narrow);
        out = narrow;
        return true;
    }
    return false;
}

P11Device::P11Device() = default;

P11Device::~P11Device() {
    Reload(nullptr);
}

bool P11Device::SetInitParams(const char16_t *params) {
    hasInitParams_ = false;
    initParams_.clear();
    if (params == nullptr) return true;
    try {
        initParams_ = params;
    } catch (const std::bad_alloc &) {
        return false;
    }
    hasInitParams_ = true;
    return true;
}

const char16_t *P11Device::GetInitParams() const {
    return hasInitParams_ ? initParams_.c_str() : nullptr;
}

void *P11Device::Symbol(const char *name) const {
    return module_ != nullptr ? dlsym(module_, name) : nullptr;
}

void P11Device::Unload() {
    for (std::size_t i = 0; i < sessionStates_.size(); ++i) {
        if (sessionStates_[i] == 0) continue;
        if (functions_.C_CloseAllSessions != nullptr) functions_.C_CloseAllSessions(slotList_[i]);
        sessionStates_[i] = 0;
    }
    sessionStates_.clear();
    sessionHandles_.clear();
    if (initialised_ != 0 && functions_.C_Finalize != nullptr) functions_.C_Finalize(nullptr);
    if (module_ != nullptr) {
        dlclose(module_);
        module_ = nullptr;
    }
    functions_ = CK_FUNCTION_LIST{};
    slotList_.clear();
    initialised_ = 0;
    activeKey_ = 0;
    std::fill(std::begin(modulePath_), std::end(modulePath_), u'\0');
}

std::int32_t P11Device::LoadModule(const char16_t *path) {
    Unload();
    if (path == nullptr) return E_P11D_OK;
    std::size_t length = 0;
    while (path[length] != 0 && length <= kMaxPathLength) ++length;
    if (length > kMaxPathLength) return E_P11D_BAD_PARAMS;

    const QByteArray file = QString::fromUtf16(path, static_cast<int>(length)).toUtf8();
    dlerror();
    module_ = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        const char *why = dlerror();
        loadError_ = why != nullptr ? why : "";
        return E_P11D_LOAD_FAILED;
    }
    loadError_.clear();
    const auto getList = reinterpret_cast<CK_C_GetFunctionList>(Symbol("C_GetFunctionList"));
    if (getList == nullptr) return E_P11D_NO_INTERFACE;
    CK_FUNCTION_LIST_PTR list = nullptr;
    lastRv_ = getList(&list);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    if (list == nullptr) {
        lastRv_ = CKR_GENERAL_ERROR;
        return E_P11D_PKCS;
    }
    functions_ = *list;
    if (const std::int32_t result = Initialise(); result != E_P11D_OK) return result;
    std::copy(path, path + length, modulePath_);
    modulePath_[length] = 0;
    initialised_ = 1;
    return E_P11D_OK;
}

// The C_Initialize attempts in their order; the first CKR_OK wins.
std::int32_t P11Device::Initialise() {
    if (functions_.C_Initialize == nullptr) {
        lastRv_ = CKR_FUNCTION_NOT_SUPPORTED;
        return E_P11D_PKCS;
    }
    CK_C_INITIALIZE_ARGS args{};
    args.pReserved = const_cast<char16_t *>(GetInitParams());
    lastRv_ = functions_.C_Initialize(&args);
    if (lastRv_ == CKR_OK) return E_P11D_OK;
    if (!hasInitParams_) {
        lastRv_ = functions_.C_Initialize(nullptr);
        if (lastRv_ == CKR_OK) return E_P11D_OK;
    }
    args.flags = CKF_OS_LOCKING_OK;
    lastRv_ = functions_.C_Initialize(&args);
    if (lastRv_ == CKR_OK) return E_P11D_OK;
    args.CreateMutex = MutexCreate;
    args.DestroyMutex = MutexDestroy;
    args.LockMutex = MutexLock;
    args.UnlockMutex = MutexUnlock;
    lastRv_ = functions_.C_Initialize(&args);
    return lastRv_ == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t P11Device::Reload(const char16_t *path) {
    getPinList_ = nullptr;
    getPinInfo_ = nullptr;
    getPinStatus_ = nullptr;
    initPin_ = nullptr;
    changePin_ = nullptr;
    unblockPin_ = nullptr;
    getQualifiedPart_ = nullptr;
    getTokenData_ = nullptr;
    setTokenData_ = nullptr;
    pinFunctionsBound_ = false;
    vendorModule_ = -1;
    pinLists_.clear();
    return LoadModule(path);
}

namespace {

// A blank-padded field of `width` bytes as a zero-terminated text.
void trimmedField(const CK_UTF8CHAR *field, std::size_t width, char *out) {
    std::size_t n = width;
    while (n > 0 && field[n - 1] == ' ') --n;
    std::memcpy(out, field, n);
    out[n] = 0;
}

}  // namespace

std::int32_t P11Device::GetLibraryInfo(int &cryptokiMajor, int &cryptokiMinor, char *manufacturer, char *description,
                                       int &libraryMajor, int &libraryMinor) {
    cryptokiMajor = cryptokiMinor = libraryMajor = libraryMinor = 0;
    if (manufacturer != nullptr) manufacturer[0] = 0;
    if (description != nullptr) description[0] = 0;
    if (module_ == nullptr || functions_.C_GetInfo == nullptr) return E_P11D_LOAD_FAILED;
    CK_INFO info{};
    lastRv_ = functions_.C_GetInfo(&info);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    cryptokiMajor = info.cryptokiVersion.major;
    cryptokiMinor = info.cryptokiVersion.minor;
    if (manufacturer != nullptr) trimmedField(info.manufacturerID, sizeof info.manufacturerID, manufacturer);
    if (description != nullptr)
        trimmedField(info.libraryDescription, sizeof info.libraryDescription, description);
    libraryMajor = info.libraryVersion.major;
    libraryMinor = info.libraryVersion.minor;
    return E_P11D_OK;
}

bool P11Device::IsVendorModule() {
    if (module_ == nullptr) return false;
    if (vendorModule_ == 0 || vendorModule_ == 1) return vendorModule_ == 1;
    auto version = reinterpret_cast<CK_KALVEX_PKCS11_GetVersionString>(Symbol("KALVEX_PKCS11_GetVersionString"));
    if (version == nullptr)
        version = reinterpret_cast<CK_KALVEX_PKCS11_GetVersionString>(Symbol("GetQuenzelPkcs11VersionString"));
    const char *text = version != nullptr ? version() : nullptr;
    vendorModule_ = text != nullptr && text[0] != 0 ? 1 : 0;
    return vendorModule_ == 1;
}

int P11Device::BindPinFunctions() {
    if (module_ == nullptr) return 0;
    const auto bind = [this](auto &pointer, const char *name) {
        if (pointer == nullptr) pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(Symbol(name));
        return pointer != nullptr;
    };
    if (!bind(getPinList_, "KALVEX_PKCS11_GetPinList") || !bind(getPinInfo_, "KALVEX_PKCS11_GetPinInfo") ||
        !bind(getPinStatus_, "KALVEX_PKCS11_GetPinStatus") || !bind(initPin_, "KALVEX_PKCS11_InitPin") ||
        !bind(changePin_, "KALVEX_PKCS11_ChangePin") || !bind(unblockPin_, "KALVEX_PKCS11_UnblockPin"))
        return 0;
    pinFunctionsBound_ = true;
    return 1;
}

int P11Device::BindTokenFunctions() {
    if (module_ == nullptr) return 0;
    getQualifiedPart_ = reinterpret_cast<CK_KALVEX_PKCS11_GetQualifiedPartCharacteristics>(
        Symbol("KALVEX_PKCS11_GetQualifiedPartCharacteristics"));
    getTokenData_ = reinterpret_cast<CK_KALVEX_PKCS11_GetTokenData>(Symbol("KALVEX_PKCS11_GetTokenData"));
    setTokenData_ = reinterpret_cast<CK_KALVEX_PKCS11_SetTokenData>(Symbol("KALVEX_PKCS11_SetTokenData"));
    const int pins = BindPinFunctions();
    return getQualifiedPart_ == nullptr ? 0 : pins;
}

QString P11Device::GetErrorText(std::int32_t code) const {
    if (code == E_P11D_OK) return QStringLiteral("Operacja wykonana pomyślnie");
    if (code == E_P11D_PKCS) return QString::fromUtf16(CkrText(lastRv_));
    return QString::fromUtf8(ErrorName(code));
}

}  // namespace tokendesk
