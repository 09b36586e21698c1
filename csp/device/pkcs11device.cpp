#include "csp/device/pkcs11device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "csp/device/ckrdescription.h"

namespace csp {
namespace {

std::string narrowPath(const std::u16string &path) {
    std::string out;
    for (char16_t c : path) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The 35 entry points the provider cannot do without.
bool complete(const CK_FUNCTION_LIST &f) {
    const void *required[] = {
        reinterpret_cast<void *>(f.C_Initialize),      reinterpret_cast<void *>(f.C_Finalize),
        reinterpret_cast<void *>(f.C_GetInfo),         reinterpret_cast<void *>(f.C_GetSlotList),
        reinterpret_cast<void *>(f.C_GetSlotInfo),     reinterpret_cast<void *>(f.C_GetTokenInfo),
        reinterpret_cast<void *>(f.C_GetMechanismList), reinterpret_cast<void *>(f.C_GetMechanismInfo),
        reinterpret_cast<void *>(f.C_InitToken),       reinterpret_cast<void *>(f.C_InitPIN),
        reinterpret_cast<void *>(f.C_SetPIN),          reinterpret_cast<void *>(f.C_OpenSession),
        reinterpret_cast<void *>(f.C_CloseSession),    reinterpret_cast<void *>(f.C_CloseAllSessions),
        reinterpret_cast<void *>(f.C_GetSessionInfo),  reinterpret_cast<void *>(f.C_Login),
        reinterpret_cast<void *>(f.C_Logout),          reinterpret_cast<void *>(f.C_CreateObject),
        reinterpret_cast<void *>(f.C_DestroyObject),   reinterpret_cast<void *>(f.C_GetAttributeValue),
        reinterpret_cast<void *>(f.C_SetAttributeValue), reinterpret_cast<void *>(f.C_FindObjectsInit),
        reinterpret_cast<void *>(f.C_FindObjects),     reinterpret_cast<void *>(f.C_FindObjectsFinal),
        reinterpret_cast<void *>(f.C_EncryptInit),     reinterpret_cast<void *>(f.C_Encrypt),
        reinterpret_cast<void *>(f.C_DecryptInit),     reinterpret_cast<void *>(f.C_Decrypt),
        reinterpret_cast<void *>(f.C_SignInit),        reinterpret_cast<void *>(f.C_Sign),
        reinterpret_cast<void *>(f.C_VerifyInit),      reinterpret_cast<void *>(f.C_Verify),
        reinterpret_cast<void *>(f.C_GenerateKeyPair), reinterpret_cast<void *>(f.C_SeedRandom),
        reinterpret_cast<void *>(f.C_GenerateRandom),
    };
    static_assert(std::size(required) == 35);
    return std::all_of(std::begin(required), std::end(required), [](const void *p) { return p != nullptr; });
}

bool hasToken(const CK_SLOT_INFO &info) { return (info.flags & CKF_TOKEN_PRESENT) != 0; }

}  // namespace

void SlotRecord::reset() {
    slotInfoValid = 0;
    tokenInfoValid = 0;
    containersState = 0;
    dataObjectRead = 0;
    dataObjectHandle = 0;
    containers.clear();
    dataObject = CSPDataObj_v11();
    slotInfo = CK_SLOT_INFO{};
    tokenInfo = CK_TOKEN_INFO{};
}

bool isNonZero(const void *bytes, std::size_t length) {
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    if (p == nullptr) return false;
    return std::any_of(p, p + length, [](std::uint8_t b) { return b != 0; });
}

void copyTrimmedField(const void *field, std::size_t length, char *out) {
    const std::string text = trimmedFixedField(field, length);
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

PKCS11Device::PKCS11Device()
    : sleeper([](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

PKCS11Device::~PKCS11Device() { unloadLibrary(); }

int PKCS11Device::loadLibrary(const std::u16string &path) {
    if (libraryLoaded && !libraryPath.empty()) return kP11Ok;
    if (!module.isOpen() && !module.open(narrowPath(path).c_str())) return kP11LoadFailed;
    int result = kP11Ok;
    CK_FUNCTION_LIST &functions = module.functions();
    const Pkcs11ListResult listed = module.readFunctionList();
    if (listed != Pkcs11ListResult::noEntry) store(module.lastRv());
    switch (listed) {
        case Pkcs11ListResult::ok:
            if (!complete(functions)) result = kP11NoInterface;
            break;
        case Pkcs11ListResult::failed:
            result = kP11Failed;
            break;
        case Pkcs11ListResult::nullList:
            result = kP11NoInterface;
            break;
        case Pkcs11ListResult::noEntry:
            // A module of single C_* exports.
            functions = CK_FUNCTION_LIST{};
#define CSP_BIND_EXPORT(name, args) functions.C_##name = reinterpret_cast<CK_C_##name>(module.symbol("C_" #name));
            CK_PKCS11_FUNCTIONS(CSP_BIND_EXPORT)
#undef CSP_BIND_EXPORT
            functions.C_GetFunctionList = nullptr;
            if (!complete(functions)) result = kP11NoInterface;
            break;
    }
    if (result != kP11Ok) {
        module.close();
        return result;
    }
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    CK_RV rv = store(module.initialise(&args));
    if (rv == CKR_ARGUMENTS_BAD || rv == CKR_CANT_LOCK) {
        CK_C_INITIALIZE_ARGS withMutexes{};
        setPkcs11MutexCallbacks(withMutexes);
        withMutexes.flags = CKF_OS_LOCKING_OK;
        rv = store(module.initialise(&withMutexes));
        if (rv != CKR_OK) rv = store(module.initialise(nullptr));
    }
    if (rv != CKR_OK) return kP11Failed;
    libraryPath = path;
    libraryLoaded = 1;
    return kP11Ok;
}

void PKCS11Device::unloadLibrary() {
    CK_FUNCTION_LIST &functions = module.functions();
    for (std::uint32_t i = 0; i < slotCount && i < sessionOpen.size(); ++i)
        if (sessionOpen[i]) {
            if (functions.C_CloseAllSessions != nullptr) functions.C_CloseAllSessions(slotIds[i]);
            sessionOpen[i] = 0;
        }
    sessionOpen.clear();
    sessions.clear();
    if (libraryLoaded) module.finalise();
    module.close();
    slotIds.clear();
    loginCount.clear();
    slots.clear();
    slotCount = 0;
    libraryLoaded = 0;
    slotsReady = 0;
    activeSignKey = 0;
    libraryPath.clear();
}

const char16_t *PKCS11Device::getLibraryPath() const {
    return libraryLoaded && !libraryPath.empty() ? libraryPath.c_str() : nullptr;
}

const char *PKCS11Device::getErrorText(int code) const {
    switch (code) {
    case kP11Ok: return "Operacja wykonana pomyślnie";
    case kP11Failed: return ckrDescription(lastRv);
    case kP11NoMemory: return "Brak pamięci";
    case kP11LoadFailed: return "Błąd ładowania biblioteki";
    case kP11NoInterface: return "Biblioteka nie zawiera interfejsu PKCS#11";
    case kP11BadIndex: return "Niewłaściwy indeks urządzenia";
    case kP11NoSession: return "Sesja nie była otwarta";
    case kP11NotFound: return "Obiekt nie znaleziony";
    case kP11TooMany: return "Zbyt dużo obiektów";
    case kP11NoAttribute: return "Nie znaleziono atrybutu";
    case kP11BadParams: return "Brak wymaganych parametrów";
    case kP11NoToken: return "Brak karty";
    default: return "Nierozpoznany błąd";
    }
}

// --- slots ---

int PKCS11Device::readSlotList(std::vector<CK_SLOT_ID> &ids) {
    if (!libraryLoaded) return kP11Failed;
    CK_ULONG n = 0;
    if (store(module.functions().C_GetSlotList(CK_FALSE, nullptr, &n)) != CKR_OK) return kP11Failed;
    ids.clear();
    if (n == 0) return kP11Ok;
    // A module's count is not trusted past what anyone has.
    if (n > 65536) {
        store(CKR_GENERAL_ERROR);
        return kP11Failed;
    }
    try {
        ids.assign(n, 0);
    } catch (const std::bad_alloc &) {
        return kP11NoMemory;
    }
    CK_ULONG got = n;
    if (store(module.functions().C_GetSlotList(CK_FALSE, ids.data(), &got)) != CKR_OK) {
        ids.clear();
        return kP11Failed;
    }
    if (got > n) {
        ids.clear();
        store(CKR_GENERAL_ERROR);
        return kP11Failed;
    }
    ids.resize(got);
    return kP11Ok;
}

bool PKCS11Device::growSlotArrays(std::uint32_t m) {
    if (slotCount >= m) return true;
    try {
        std::vector<std::unique_ptr<SlotRecord>> records;
        records.reserve(m);
        for (std::uint32_t i = slotCount; i < m; ++i) records.push_back(std::make_unique<SlotRecord>());
        slotIds.reserve(m);
        sessions.reserve(m);
        sessionOpen.reserve(m);
        loginCount.reserve(m);
        slots.reserve(m);
        if (!pinCache.resize(static_cast<int>(m))) return false;
        slotIds.resize(m, 0);
        sessions.resize(m, 0);
        sessionOpen.resize(m, 0);
        loginCount.resize(m, 0);
        for (auto &r : records) slots.push_back(std::move(r));
    } catch (const std::bad_alloc &) {
        slotIds.resize(slotCount);
        sessions.resize(slotCount);
        sessionOpen.resize(slotCount);
        loginCount.resize(slotCount);
        slots.resize(slotCount);
        return false;
    }
    slotCount = m;
    return true;
}

int PKCS11Device::initSlots() {
    if (slotsReady) return kP11Ok;
    std::vector<CK_SLOT_ID> ids;
    if (const int r = readSlotList(ids); r != kP11Ok) return r;
    if (ids.empty()) return kP11Ok;
    slotIds.clear();
    sessions.clear();
    sessionOpen.clear();
    loginCount.clear();
    slots.clear();
    slotCount = 0;
    if (!growSlotArrays(static_cast<std::uint32_t>(ids.size()))) {
        slotsReady = 0;
        return kP11NoMemory;
    }
    std::copy(ids.begin(), ids.end(), slotIds.begin());
    slotsReady = 1;
    return kP11Ok;
}

int PKCS11Device::refreshSlots() {
    if (!slotsReady) return initSlots();
    std::vector<CK_SLOT_ID> ids;
    if (const int r = readSlotList(ids); r != kP11Ok) return r;
    std::vector<CK_SLOT_ID> fresh;
    for (CK_SLOT_ID id : ids)
        if (std::find(slotIds.begin(), slotIds.begin() + slotCount, id) == slotIds.begin() + slotCount &&
            std::find(fresh.begin(), fresh.end(), id) == fresh.end())
            fresh.push_back(id);
    if (fresh.empty()) return kP11Ok;
    std::uint32_t j = slotCount;
    if (!growSlotArrays(slotCount + static_cast<std::uint32_t>(fresh.size()))) return kP11NoMemory;
    for (CK_SLOT_ID id : fresh) {
        slotIds[j] = id;
        sessionOpen[j] = 0;
        loginCount[j] = 0;
        sessions[j] = 0;
        slots[j]->reset();
        pinCache.clear(static_cast<int>(j));
        ++j;
    }
    return kP11Ok;
}

int PKCS11Device::getSlotInfo(std::uint32_t i, CK_SLOT_INFO *out, bool refresh) {
    if (i >= slotCount || slots.size() <= i) return kP11BadIndex;
    SlotRecord &r = *slots[i];
    if (!r.slotInfoValid || refresh) {
        r.slotInfo = CK_SLOT_INFO{};
        if (store(module.functions().C_GetSlotInfo(slotIds[i], &r.slotInfo)) != CKR_OK) {
            r.slotInfoValid = 0;
            return kP11Failed;
        }
        r.slotInfoValid = 1;
    }
    if (out != nullptr) *out = r.slotInfo;
    return kP11Ok;
}

int PKCS11Device::getTokenInfo(std::uint32_t i, CK_TOKEN_INFO *out, bool refresh) {
    if (i >= slotCount || slots.size() <= i) return kP11BadIndex;
    SlotRecord &r = *slots[i];
    if (!r.tokenInfoValid || refresh) {
        r.tokenInfo = CK_TOKEN_INFO{};
        const CK_RV rv = store(module.functions().C_GetTokenInfo(slotIds[i], &r.tokenInfo));
        if (rv == CKR_TOKEN_NOT_RECOGNIZED) {
            r.tokenInfo = CK_TOKEN_INFO{};
        } else if (rv == CKR_TOKEN_NOT_PRESENT) {
            r.tokenInfoValid = 0;
            return kP11NoToken;
        } else if (rv != CKR_OK) {
            r.tokenInfoValid = 0;
            return kP11Failed;
        }
        r.tokenInfoValid = 1;
    }
    if (out != nullptr) *out = r.tokenInfo;
    return kP11Ok;
}

int PKCS11Device::getSlotDescription(std::uint32_t i, std::string &out) {
    CK_SLOT_INFO info{};
    const int r = getSlotInfo(i, &info, false);
    out = r == kP11Ok ? trimmedFixedField(info.slotDescription, sizeof info.slotDescription) : std::string();
    return r;
}

int PKCS11Device::probeSlot(std::uint32_t j, const std::string &description, bool exact) {
    CK_SLOT_INFO info{};
    if (getSlotInfo(j, &info, true) != kP11Ok) return kSlotUnreadable;
    if ((exact || !description.empty()) && trimmedFixedField(info.slotDescription, sizeof info.slotDescription) != description)
        return kSlotOther;
    if (!hasToken(info)) return kSlotEmpty;
    return getTokenInfo(j, nullptr, true) == kP11Ok ? kSlotRecognised : kSlotUnrecognised;
}

int PKCS11Device::findTokenSlot(const std::string &description, int &index) {
    index = -1;
    int firstMatch = -1, firstRecognised = -1, firstUnrecognised = -1, count = 0;
    for (std::uint32_t j = 0; j < slotCount; ++j) {
        const int state = probeSlot(j, description, true);
        if (state == kSlotUnreadable || state == kSlotOther) continue;
        if (firstMatch < 0) firstMatch = static_cast<int>(j);
        if (state == kSlotRecognised) {
            ++count;
            if (firstRecognised < 0) firstRecognised = static_cast<int>(j);
        } else if (state == kSlotUnrecognised && firstUnrecognised < 0) {
            firstUnrecognised = static_cast<int>(j);
        }
    }
    if (firstMatch < 0) return -2;
    if (firstUnrecognised >= 0 && count == 0) {
        index = firstUnrecognised;
        return -1;
    }
    index = firstRecognised >= 0 ? firstRecognised : firstMatch;
    return count;
}

int PKCS11Device::countTokenSlots(const std::string &description, int &unrecognised, int &first) {
    unrecognised = 0;
    first = -1;
    int count = 0;
    bool matched = false;
    for (std::uint32_t j = 0; j < slotCount; ++j) {
        const int state = probeSlot(j, description, false);
        if (state == kSlotUnreadable || state == kSlotOther) continue;
        matched = true;
        if (state == kSlotRecognised) {
            ++count;
            if (first < 0) first = static_cast<int>(j);
        } else if (state == kSlotUnrecognised) {
            ++unrecognised;
        }
    }
    if (!description.empty() && !matched) return -2;
    return count;
}

bool PKCS11Device::isZveraSlot(std::uint32_t i) {
    std::string description;
    getSlotDescription(i, description);
    return description.find("zVera") != std::string::npos;
}

bool PKCS11Device::isKlomaSlot(std::uint32_t i) {
    std::string description;
    getSlotDescription(i, description);
    return description.find("kLoma") != std::string::npos;
}

int PKCS11Device::getRsaMechanismInfo(std::uint32_t i, RsaMechanismInfo &out) {
    if (i >= slotCount) return kP11BadIndex;
    out = RsaMechanismInfo{};
    CK_MECHANISM_INFO info{};
    CK_RV rv = store(module.functions().C_GetMechanismInfo(slotIds[i], CKM_RSA_PKCS_KEY_PAIR_GEN, &info));
    if (rv == CKR_OK) {
        out.keyPairGen = (info.flags & CKF_GENERATE_KEY_PAIR) ? 1 : 0;
        out.minKeyBits = static_cast<std::uint32_t>(info.ulMinKeySize);
        out.maxKeyBits = static_cast<std::uint32_t>(info.ulMaxKeySize);
    } else if (rv != CKR_MECHANISM_INVALID) {
        return kP11Failed;
    }
    info = CK_MECHANISM_INFO{};
    rv = store(module.functions().C_GetMechanismInfo(slotIds[i], CKM_RSA_PKCS, &info));
    if (rv == CKR_MECHANISM_INVALID) return kP11Ok;
    if (rv != CKR_OK) return kP11Failed;
    if (!(info.flags & CKF_HW)) return kP11Ok;
    out.minKeyBits = static_cast<std::uint32_t>(info.ulMinKeySize);
    out.maxKeyBits = static_cast<std::uint32_t>(info.ulMaxKeySize);
    out.sign = (info.flags & CKF_SIGN) ? 1 : 0;
    out.verify = (info.flags & CKF_VERIFY) ? 1 : 0;
    out.encrypt = (info.flags & CKF_ENCRYPT) ? 1 : 0;
    out.decrypt = (info.flags & CKF_DECRYPT) ? 1 : 0;
    return kP11Ok;
}

// --- sessions ---

void PKCS11Device::dropSlot(std::uint32_t i) {
    sessionOpen[i] = 0;
    loginCount[i] = 0;
    slots[i]->reset();
}

int PKCS11Device::ensureSession(std::uint32_t i, bool open, CK_STATE *state) {
    if (i >= slotCount || sessionOpen.size() <= i || sessions.size() <= i) return 0;
    if (sessionOpen[i]) {
        CK_SESSION_INFO info{};
        if (store(module.functions().C_GetSessionInfo(sessions[i], &info)) == CKR_OK) {
            if (state != nullptr) *state = info.state;
            return 1;
        }
        dropSlot(i);
    }
    if (!open) return 0;
    CK_SESSION_HANDLE session = 0;
    CK_RV rv = store(module.functions().C_OpenSession(slotIds[i], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr,
                                             &session));
    if (rv == CKR_TOKEN_WRITE_PROTECTED)
        rv = store(module.functions().C_OpenSession(slotIds[i], CKF_SERIAL_SESSION, nullptr, nullptr, &session));
    if (rv != CKR_OK) return 0;
    CK_SESSION_INFO info{};
    if (store(module.functions().C_GetSessionInfo(session, &info)) != CKR_OK) {
        module.functions().C_CloseSession(session);
        return 0;
    }
    sessions[i] = session;
    sessionOpen[i] = 1;
    if (state != nullptr) *state = info.state;
    return 2;
}

int PKCS11Device::openExtraSession(std::uint32_t i, CK_SESSION_HANDLE &handle, bool readOnly) {
    if (i >= slotCount) return kP11BadIndex;
    CK_RV rv = store(module.functions().C_OpenSession(
        slotIds[i], readOnly ? CKF_SERIAL_SESSION : (CKF_SERIAL_SESSION | CKF_RW_SESSION), nullptr, nullptr, &handle));
    if (rv == CKR_TOKEN_WRITE_PROTECTED)
        rv = store(module.functions().C_OpenSession(slotIds[i], CKF_SERIAL_SESSION, nullptr, nullptr, &handle));
    return rv == CKR_OK ? kP11Ok : kP11Failed;
}

bool PKCS11Device::getSessionState(CK_SESSION_HANDLE handle, CK_STATE &state) {
    if (handle == 0 || !libraryLoaded) return false;
    CK_SESSION_INFO info{};
    if (store(module.functions().C_GetSessionInfo(handle, &info)) != CKR_OK) return false;
    state = info.state;
    return true;
}

bool PKCS11Device::checkSession(std::uint32_t i, int &result) const {
    if (i >= slotCount) {
        result = kP11BadIndex;
        return false;
    }
    if (sessionOpen.size() <= i || sessions.size() <= i || !sessionOpen[i]) {
        result = kP11NoSession;
        return false;
    }
    return true;
}

int PKCS11Device::login(std::uint32_t i, const std::uint8_t *pin, std::size_t length, bool securityOfficer) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    if (loginCount[i] == 0) {
        std::unique_ptr<LoginWaitWindow> notice;
        if ((isZveraSlot(i) || isKlomaSlot(i)) && loginWaitWindow) notice = loginWaitWindow("Oczekiwanie na akceptacje zlecenia ...");
        const CK_RV rv = store(module.functions().C_Login(sessions[i], securityOfficer ? CKU_SO : CKU_USER,
                                                 const_cast<CK_UTF8CHAR_PTR>(pin), static_cast<CK_ULONG>(length)));
        notice.reset();
        if (rv != CKR_OK && rv != CKR_USER_ALREADY_LOGGED_IN) return kP11Failed;
    }
    if (savedLoginCount != 0) {
        loginCount[i] += static_cast<std::uint32_t>(savedLoginCount);
        savedLoginCount = 0;
    }
    ++loginCount[i];
    return kP11Ok;
}

int PKCS11Device::checkPinAgain(std::uint32_t i, const std::uint8_t *pin, std::size_t length,
                                const std::uint8_t *previous, std::size_t previousLength) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    module.functions().C_Logout(sessions[i]);
    const CK_RV rv = store(module.functions().C_Login(sessions[i], CKU_USER, const_cast<CK_UTF8CHAR_PTR>(pin),
                                             static_cast<CK_ULONG>(length)));
    if (rv == CKR_OK) return kP11Ok;
    // The slot as it was: logged in with the PIN it had.
    if (previous == nullptr ||
        module.functions().C_Login(sessions[i], CKU_USER, const_cast<CK_UTF8CHAR_PTR>(previous),
                          static_cast<CK_ULONG>(previousLength)) != CKR_OK) {
        savedLoginCount = static_cast<int>(loginCount[i]);
        loginCount[i] = 0;
    }
    store(rv);
    return kP11Failed;
}

int PKCS11Device::logout(std::uint32_t i) {
    int result = kP11Ok;
    if (!checkSession(i, result)) return result;
    if (loginCount[i] == 0) return kP11Ok;
    if (--loginCount[i] == 0) {
        const CK_RV rv = store(module.functions().C_Logout(sessions[i]));
        if (rv != CKR_OK && rv != CKR_USER_NOT_LOGGED_IN) return kP11Failed;
    }
    return kP11Ok;
}

bool PKCS11Device::isLoggedIn(std::uint32_t i) {
    if (i >= slotCount || sessionOpen.size() <= i || !sessionOpen[i] || loginCount[i] == 0) return false;
    CK_SESSION_INFO info{};
    if (store(module.functions().C_GetSessionInfo(sessions[i], &info)) != CKR_OK) {
        dropSlot(i);
        return false;
    }
    if (info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS) return true;
    savedLoginCount = static_cast<int>(loginCount[i]);
    loginCount[i] = 0;
    return false;
}

}  // namespace csp
