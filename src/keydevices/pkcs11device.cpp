#include "src/keydevices/pkcs11device.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "libutils/src/logger.h"
#include "pkcs11/pkcs11module.h"
#include "src/core/reportstream.h"
#include "src/keydevices/p11texts.h"
#include "src/keydevices/pkcs11device_guard.h"

namespace {

std::mutex &libMapMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::shared_ptr<PKCS11LibInfo>> &libMap() {
    static std::map<std::string, std::shared_ptr<PKCS11LibInfo>> map;
    return map;
}

std::mutex &moduleRefMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<void *, std::shared_ptr<Pkcs11LibraryInfo>> &moduleRefMap() {
    static std::map<void *, std::shared_ptr<Pkcs11LibraryInfo>> map;
    return map;
}

}  // namespace

void p11dLog(int level, const std::string &text) {
    Logger *logger = getLogger();
    if (!logger->isLevelEnabled(level)) return;
    switch (level) {
        case kLogError: logger->error(text.c_str()); break;
        case kLogInfo: logger->info(text.c_str()); break;
        case kLogWarning: logger->warning(text.c_str()); break;
        default: logger->debug(text.c_str()); break;
    }
}

std::string p11dHandleText(unsigned long handle) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04lx", handle);
    return text;
}

PKCS11LibInfo::~PKCS11LibInfo() {
    if (module != nullptr) dlclose(module);
    module = nullptr;
}

Pkcs11LibraryInfo::~Pkcs11LibraryInfo() {
    if (module != nullptr) dlclose(module);
}

PKCS11Device::PKCS11Device() = default;

PKCS11Device::~PKCS11Device() {
    initLibMap(nullptr, false);
    libInfo.reset();
}

std::string PKCS11Device::convertPathToSyncName(const char *path) {
    if (path == nullptr) return {};
    const std::string whole(path);
    const std::size_t separator = whole.find_last_of("\\/");
    if (separator != std::string::npos && separator + 1 == whole.size()) return {};
    std::string name = separator == std::string::npos ? whole : whole.substr(separator + 1);
    for (char &c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

bool PKCS11Device::findInLibMap(const std::string &path, std::shared_ptr<PKCS11LibInfo> &info) {
    const auto found = libMap().find(path);
    if (found == libMap().end()) return false;
    info = found->second;
    return true;
}

void PKCS11Device::addToLibMap(const std::string &path, const std::shared_ptr<PKCS11LibInfo> &info) {
    libMap()[path] = info;
}

void PKCS11Device::setAttr(CK_ATTRIBUTE *tab, int index, CK_ATTRIBUTE_TYPE type, const void *value,
                           CK_ULONG length) {
    tab[index].type = type;
    tab[index].pValue = const_cast<void *>(value);
    tab[index].ulValueLen = length;
}

std::int32_t PKCS11Device::initLibMap(const char *path, bool sync) {
    p11dLog(kLogInfo, path != nullptr ? "Run PKCS11Device::initLibMap init library: " + std::string(path)
                                      : std::string("Run PKCS11Device::initLibMap deinit library"));
    if (isSession != -1 && isSession < slotNum && libInfo) {
        P11Guard guard(*this);
        fn().C_CloseSession(hSession);
    }
    slotList.clear();
    slotNum = 0;
    isSession = -1;
    loggedIn = 0;
    libLoaded = false;
    isCopy = false;
    if (path == nullptr) return E_P11D_OK;

    syncByLib = sync;
    syncName = convertPathToSyncName(path);
    if (syncName.empty()) {
        reportError("initLib", "convertPathToSyncName", E_P11D_LOAD_LIBRARY, 0);
        return E_P11D_LOAD_LIBRARY;
    }

    const std::lock_guard<std::mutex> lock(libMapMutex());
    libInfo.reset();
    std::shared_ptr<PKCS11LibInfo> info;
    if (!findInLibMap(path, info)) {
        // A module whose set-up fails before any of its code ran is freed.
        Pkcs11Module loaded;
        if (!loaded.open(path)) {
            reportError("initLib", "LoadLibrary", E_P11D_LOAD_LIBRARY, 0);
            return E_P11D_LOAD_LIBRARY;
        }
        Pkcs11ListResult listed;
        {
            P11Guard guard(*this);
            listed = loaded.readFunctionList();
        }
        if (listed == Pkcs11ListResult::noEntry) {
            reportError("initLib", "GetProcAddress", E_P11D_NO_P11_INTERFACE, 0);
            return E_P11D_NO_P11_INTERFACE;
        }
        lastRv = loaded.lastRv();
        if (listed != Pkcs11ListResult::ok) {
            reportError("initLib", "pFunctionList", E_P11D_PKCS, lastRv);
            return E_P11D_PKCS;
        }
        CK_C_INITIALIZE_ARGS args{};
        args.flags = CKF_OS_LOCKING_OK;
        {
            P11Guard guard(*this);
            lastRv = loaded.initialise(sync ? &args : nullptr);
        }
        // Module code has run: it stays loaded whatever C_Initialize answered.
        void *handle = loaded.release();
        if (lastRv != CKR_OK && lastRv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
            reportError("initLib", "C_Initialize", E_P11D_PKCS, lastRv);
            return E_P11D_PKCS;
        }
        info = std::make_shared<PKCS11LibInfo>();
        info->functions = loaded.functions();
        info->module = handle;
        addToLibMap(path, info);
    }
    libInfo = info;
    libPath = path;
    libLoaded = true;
    return E_P11D_OK;
}

std::int32_t PKCS11Device::initSlots(bool tokenPresent) {
    slotList.clear();
    slotNum = 0;
    if (!libLoaded || !libInfo) return E_P11D_PKCS;
    P11Guard guard(*this);
    CK_ULONG count = 64;
    lastRv = fn().C_GetSlotList(tokenPresent ? CK_TRUE : CK_FALSE, nullptr, &count);
    if (lastRv == CKR_BUFFER_TOO_SMALL) return E_P11D_NO_MEMORY;
    if (lastRv != CKR_OK) return E_P11D_PKCS;
    p11dLog(kLogDebug, "PKCS11Device::initSlots. Number of slots: " + std::to_string(count));
    if (count == 0) return E_P11D_OK;
    std::vector<CK_SLOT_ID> slots(count);
    lastRv = fn().C_GetSlotList(tokenPresent ? CK_TRUE : CK_FALSE, slots.data(), &count);
    if (lastRv != CKR_OK) {
        reportError("initSlots", "C_GetSlotList", E_P11D_PKCS, lastRv);
        p11dLog(kLogError, "PKCS11Device::initSlots. END return E_P11D_PKCS ");
        return E_P11D_PKCS;
    }
    // A module may list fewer slots the second time, never more than asked.
    slots.resize(std::min<CK_ULONG>(count, slots.size()));
    slotList = std::move(slots);
    slotNum = static_cast<std::int32_t>(slotList.size());
    p11dLog(kLogDebug, "PKCS11Device::initSlots. END return OK ");
    return E_P11D_OK;
}

bool PKCS11Device::slotIndexValid(const char *method, std::int32_t slotIdx) {
    if (slotIdx >= 0 && slotIdx < slotNum) return true;
    reportError(method, "slotIdx < 0 || slotIdx >= slotNum", E_P11D_BAD_SLOT_INDEX, 0);
    return false;
}

bool PKCS11Device::sessionOpen(const char *method) {
    if (isSession != -1 && libInfo) return true;
    reportError(method, "isSession == -1", E_P11D_NO_SESSION, 0);
    return false;
}

std::int32_t PKCS11Device::getSlotInfo(std::int32_t slotIdx, CK_SLOT_INFO *info) {
    if (!slotIndexValid("getSlotInfo", slotIdx)) return E_P11D_BAD_SLOT_INDEX;
    P11Guard guard(*this);
    lastRv = fn().C_GetSlotInfo(slotList[static_cast<std::size_t>(slotIdx)], info);
    if (lastRv == CKR_OK) return E_P11D_OK;
    reportError("getSlotInfo", "C_GetSlotInfo", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}

std::int32_t PKCS11Device::getTokenInfo(std::int32_t slotIdx, CK_TOKEN_INFO *info) {
    if (!slotIndexValid("getTokenInfo", slotIdx)) return E_P11D_BAD_SLOT_INDEX;
    P11Guard guard(*this);
    lastRv = fn().C_GetTokenInfo(slotList[static_cast<std::size_t>(slotIdx)], info);
    if (lastRv != CKR_OK) {
        const std::int32_t code = lastRv == CKR_TOKEN_NOT_PRESENT ? E_P11D_TOKEN_NOT_PRESENT : E_P11D_PKCS;
        reportError("getTokenInfo", "C_GetTokenInfo", code, lastRv);
        return code;
    }
    if (std::memcmp(info->model, "Luna", 4) == 0) isLuna = true;
    return E_P11D_OK;
}

std::int32_t PKCS11Device::openSession(std::int32_t slotIdx, bool ro) {
    p11dLog(kLogInfo, "Run PKCS11Device::openSession, slot: " + std::to_string(slotIdx));
    if (!slotIndexValid("openSession", slotIdx)) return E_P11D_BAD_SLOT_INDEX;
    if (isSession != -1) {
        reportError("openSession", "isSession != -1", E_P11D_SESSION_EXISTS, 0);
        return E_P11D_SESSION_EXISTS;
    }
    P11Guard guard(*this);
    const CK_SLOT_ID slot = slotList[static_cast<std::size_t>(slotIdx)];
    lastRv = fn().C_OpenSession(slot, CKF_SERIAL_SESSION | (ro ? 0 : CKF_RW_SESSION), nullptr, nullptr, &hSession);
    if (lastRv != CKR_OK) {
        reportError("openSession", "C_OpenSession", E_P11D_PKCS, lastRv);
        return E_P11D_PKCS;
    }
    p11dLog(kLogDebug, "PKCS11Device::openSession. Opened session handle: " + p11dHandleText(hSession) +
                           " for slot: " + std::to_string(slot));
    isSession = slotIdx;
    readOnly = ro;
    ++sessionSerial;
    return E_P11D_OK;
}

std::int32_t PKCS11Device::closeSession() {
    p11dLog(kLogInfo, "Run PKCS11Device::closeSession, session handle: " + p11dHandleText(hSession));
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    isSession = -1;
    loggedIn = 0;
    P11Guard guard(*this);
    p11dLog(kLogDebug, "PKCS11Device::closeSession. Session handle: " + p11dHandleText(hSession));
    const CK_RV closed = fn().C_CloseSession(hSession);
    // An earlier failure of the session is what the caller must learn.
    if (lastRv == CKR_OK) lastRv = closed;
    if (lastRv == CKR_OK) return E_P11D_OK;
    reportError("closeSession", "C_CloseSession", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}

std::int32_t PKCS11Device::login(const std::uint8_t *pin, CK_ULONG pinLength, bool so, bool externalPin) {
    p11dLog(kLogInfo, "Run PKCS11Device::login BEGIN");
    if (!sessionOpen("login")) return E_P11D_NO_SESSION;
    if (!externalPin && (pin == nullptr || pinLength == 0)) return E_P11D_BAD_PARAMETERS;
    P11Guard guard(*this);
    const CK_USER_TYPE user = so ? CKU_SO : CKU_USER;
    lastRv = externalPin ? fn().C_Login(hSession, user, nullptr, 0)
                         : fn().C_Login(hSession, user, const_cast<CK_UTF8CHAR_PTR>(pin), pinLength);
    if (lastRv == CKR_OK || lastRv == CKR_USER_ALREADY_LOGGED_IN) {
        loggedIn = 1;
        p11dLog(kLogInfo, externalPin ? "Run PKCS11Device::login with externPin OK" : "Run PKCS11Device::login OK");
        return E_P11D_OK;
    }
    reportError("login", externalPin ? "C_Login external PIN" : "C_Login PIN", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}

std::int32_t PKCS11Device::logout() {
    p11dLog(kLogInfo, "Run PKCS11Device::logout");
    if (!sessionOpen("logout")) return E_P11D_NO_SESSION;
    P11Guard guard(*this);
    lastRv = fn().C_Logout(hSession);
    if (lastRv == CKR_OK || lastRv == CKR_SESSION_HANDLE_INVALID || lastRv == CKR_USER_NOT_LOGGED_IN) loggedIn = 0;
    if (lastRv == CKR_OK) return E_P11D_OK;
    reportError("logout", "C_Logout", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}

std::int32_t PKCS11Device::changePINOfKind(const std::uint8_t *oldPin, CK_ULONG oldLength,
                                           const std::uint8_t *newPin, CK_ULONG newLength, std::int32_t) {
    return changePIN(oldPin, oldLength, newPin, newLength);
}

std::int32_t PKCS11Device::changePIN(const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                                     CK_ULONG newLength) {
    if (!sessionOpen("changePIN")) return E_P11D_NO_SESSION;
    P11Guard guard(*this);
    lastRv = fn().C_SetPIN(hSession, const_cast<CK_UTF8CHAR_PTR>(oldPin), oldLength,
                           const_cast<CK_UTF8CHAR_PTR>(newPin), newLength);
    if (lastRv == CKR_OK) return E_P11D_OK;
    reportError("changePIN", "C_SetPIN", E_P11D_PKCS, lastRv);
    return E_P11D_PKCS;
}

std::uint32_t PKCS11Device::getVendorLastError() {
    if (!libInfo || libInfo->module == nullptr) return 0;
    using VendorLastError = CK_ULONG (*)();
    const auto vendor = reinterpret_cast<VendorLastError>(dlsym(libInfo->module, "KALVEX_PKCS_CLOUD_GetLastError"));
    return vendor != nullptr ? static_cast<std::uint32_t>(vendor()) : 0;
}

namespace {

// A fixed-width blank-padded field as text without its trailing blanks.
std::string blankPadded(const CK_UTF8CHAR *field, std::size_t width) {
    std::string text(reinterpret_cast<const char *>(field), width);
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

void PKCS11Device::getLibraryInfo(int &cryptokiMajor, int &cryptokiMinor, std::string &manufacturer,
                                  std::string &description, int &libraryMajor, int &libraryMinor) {
    cryptokiMajor = cryptokiMinor = libraryMajor = libraryMinor = 0;
    manufacturer.clear();
    description.clear();
    if (!libLoaded || !libInfo) return;
    CK_INFO info{};
    {
        P11Guard guard(*this);
        lastRv = fn().C_GetInfo(&info);
    }
    if (lastRv != CKR_OK) return;
    cryptokiMajor = info.cryptokiVersion.major;
    cryptokiMinor = info.cryptokiVersion.minor;
    libraryMajor = info.libraryVersion.major;
    libraryMinor = info.libraryVersion.minor;
    manufacturer = blankPadded(info.manufacturerID, sizeof info.manufacturerID);
    description = blankPadded(info.libraryDescription, sizeof info.libraryDescription);
}

std::int32_t PKCS11Device::cloneFrom(const PKCS11Device &other) {
    if (libLoaded || isCopy) return E_P11D_ALREADY_INITIALISED;
    isCopy = true;
    libLoaded = other.libLoaded;
    libInfo = other.libInfo;
    libPath = other.libPath;
    syncName = other.syncName;
    syncByLib = other.syncByLib;
    isLuna = other.isLuna;
    slotList = other.slotList;
    slotNum = other.slotNum;
    isSession = -1;
    loggedIn = 0;
    if (libInfo && libInfo->module != nullptr) {
        const std::lock_guard<std::mutex> lock(libMapMutex());
        const std::lock_guard<std::mutex> refLock(moduleRefMutex());
        auto &refs = moduleRefMap();
        if (refs.find(libInfo->module) == refs.end()) {
            // The entry holds a load of its own, so that each free matches one load.
            void *again = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
            if (again != nullptr) refs.emplace(libInfo->module, std::make_shared<Pkcs11LibraryInfo>(again));
        }
    }
    return E_P11D_OK;
}

void PKCS11Device::reportError(const char *method, const char *what, std::int32_t code, CK_RV rv) {
    if (report == nullptr) return;
    std::string text;
    if (method != nullptr && *method != '\0') text += std::string(method) + ": ";
    if (what != nullptr && *what != '\0') text += std::string(what) + " zwróciła błąd: ";
    text += p11DeviceCodeText(code, 0);
    if (rv != 0) text += ": " + p11ReturnValueText(static_cast<std::uint32_t>(rv), 0);
    *report << text;
    p11dLog(kLogError, "PKCS11Device::reportError. " + text);
}

void PKCS11Device::unloadAllLibraries() {
    for (auto &[path, info] : libMap())
        if (info) info->functions.C_Finalize(nullptr);
    libMap().clear();
    const std::lock_guard<std::mutex> lock(moduleRefMutex());
    moduleRefMap().clear();
}
