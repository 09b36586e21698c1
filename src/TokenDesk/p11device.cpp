#include "src/TokenDesk/p11device.h"

#include <algorithm>
#include <cstring>
#include <new>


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
    return module_.symbol(name);
}

void P11Device::Unload() {
    for (std::size_t i = 0; i < sessionStates_.size(); ++i) {
        if (sessionStates_[i] == 0) continue;
        if (module_.functions().C_CloseAllSessions != nullptr) module_.functions().C_CloseAllSessions(slotList_[i]);
        sessionStates_[i] = 0;
    }
    sessionStates_.clear();
    sessionHandles_.clear();
    if (initialised_ != 0) module_.finalise();
    module_.close();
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
    if (!module_.open(file.constData())) return E_P11D_LOAD_FAILED;
    // A module without a usable list stays loaded until the next unload.
    switch (module_.readFunctionList()) {
        case Pkcs11ListResult::ok: break;
        case Pkcs11ListResult::noEntry: return E_P11D_NO_INTERFACE;
        case Pkcs11ListResult::failed: lastRv_ = module_.lastRv(); return E_P11D_PKCS;
        case Pkcs11ListResult::nullList: lastRv_ = CKR_GENERAL_ERROR; return E_P11D_PKCS;
    }
    if (const std::int32_t result = Initialise(); result != E_P11D_OK) return result;
    std::copy(path, path + length, modulePath_);
    modulePath_[length] = 0;
    initialised_ = 1;
    return E_P11D_OK;
}

// The C_Initialize attempts in their order; the first CKR_OK wins.
std::int32_t P11Device::Initialise() {
    CK_C_INITIALIZE_ARGS args{};
    args.pReserved = const_cast<char16_t *>(GetInitParams());
    lastRv_ = module_.initialise(&args);
    if (lastRv_ == CKR_OK) return E_P11D_OK;
    if (!hasInitParams_) {
        lastRv_ = module_.initialise(nullptr);
        if (lastRv_ == CKR_OK) return E_P11D_OK;
    }
    args.flags = CKF_OS_LOCKING_OK;
    lastRv_ = module_.initialise(&args);
    if (lastRv_ == CKR_OK) return E_P11D_OK;
    setPkcs11MutexCallbacks(args);
    lastRv_ = module_.initialise(&args);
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
    if (!module_.isOpen() || module_.functions().C_GetInfo == nullptr) return E_P11D_LOAD_FAILED;
    CK_INFO info{};
    lastRv_ = module_.functions().C_GetInfo(&info);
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
    if (!module_.isOpen()) return false;
    if (vendorModule_ == 0 || vendorModule_ == 1) return vendorModule_ == 1;
    auto version = reinterpret_cast<CK_KALVEX_PKCS11_GetVersionString>(Symbol("KALVEX_PKCS11_GetVersionString"));
    if (version == nullptr)
        version = reinterpret_cast<CK_KALVEX_PKCS11_GetVersionString>(Symbol("GetQuenzelPkcs11VersionString"));
    const char *text = version != nullptr ? version() : nullptr;
    vendorModule_ = text != nullptr && text[0] != 0 ? 1 : 0;
    return vendorModule_ == 1;
}

int P11Device::BindPinFunctions() {
    if (!module_.isOpen()) return 0;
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
    if (!module_.isOpen()) return 0;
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
