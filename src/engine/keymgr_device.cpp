// The key manager's device set-up by type, its release, the PIN wipe after
// each operation and the two PIN questions of the public API.

#include <algorithm>
#include <cctype>
#include <string>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/keydevices/pkcs11device_guard.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_device.cpp";
}  // namespace

namespace {

// The card line's own PKCS#11 module, as parts of a lower-cased path.
constexpr const char *kCardLineModules[] = {"quenzelp11.dll",    "libkalvexp11_arm.dylib", "libkalvexp11.dylib",
                                            "libkalvexp11.so",   "quenzelp11.so",          "quenzelp11-x64.so"};

// Result of a PKCS#11 set-up that loaded no library.
constexpr int kModuleNotLoaded = 31;
// The slot list could not be read.
constexpr int kSlotListUnreadable = 36;

// The table holds lower-case names, so the copy of the path is lowered first and then searched for
// each name anywhere in it: "/opt/lib/QuenzelP11.so" matches. The unsigned char parameter keeps
// std::tolower defined for bytes above 127.
bool isCardLineModule(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(std::begin(kCardLineModules), std::end(kCardLineModules),
                       [&](const char *name) { return path.find(name) != std::string::npos; });
}

// The configured library, else the first alternative of the ";" list that loads.
int loadPkcs11Module(KeyManager &keys, ConfigurationManager &cfg) {
    const bool sync = cfg.pkcs11SyncByLib();
    const std::string configured = cfg.pkcs11Library();
    if (keys.device.initLibMap(configured.c_str(), sync) == E_P11D_OK) {
        // The two token flags survive this branch only under the card line's own module.
        if (!isCardLineModule(configured)) keys.signTokenIsZVera = keys.signTokenIsKLoma = false;
        keys.moduleInitialised = true;
        return EKM_OK;
    }
    keys.moduleInitialised = false;
    const std::string &list = cfg.pkcs11LibraryList();
    // Walks the list by position. For "a.so;;b.so" begin takes 0, 5 and 6, the middle entry is
    // empty and skipped, and 11 ends the loop as it exceeds the size of 10.
    for (std::size_t begin = 0; begin <= list.size();) {
        std::size_t end = list.find(';', begin);
        if (end == std::string::npos) end = list.size();
        const std::string candidate = list.substr(begin, end - begin);
        // Moved on before the continue below, which would otherwise try the same entry forever.
        begin = end + 1;
        if (candidate.empty() || keys.device.initLibMap(candidate.c_str(), sync) != E_P11D_OK) continue;
        // Stored so that later reads of the configured library give the one in use.
        cfg.setPkcs11Library(candidate);
        keys.moduleInitialised = true;
        return EKM_OK;
    }
    return kModuleNotLoaded;
}

}  // namespace

// Prepares only what the device type needs; key files and keys in memory need nothing. For
// KDEV_CSP this opens the provider context, while the certificate and roles wait for
// initCspProfile.
int KeyManager::initDevice() {
    const std::int32_t type = deviceType();
    VIDID_UNIT_ASSERT_TEXT(type != KDEV_NOT_DEF, "getDevType() != KDEV_NOT_DEF");
    switch (type) {
        case KDEV_KEY_FILE:
        case 3:
        case KDEV_MEMORY: return EKM_OK;
        case KDEV_PKCS11:
            device.report = &context_->report;
            return loadPkcs11Module(*this, context_->cfgManager);
        case KDEV_ZVERA: return initZVeraOrJPelt(true);
        case KDEV_JPELT: return initZVeraOrJPelt(false);
        case KDEV_TIRVA: return initTirvaDevice();
        case KDEV_CSP: return initCspContext();
        default: VIDID_UNIT_ASSERT(type >= 1 && type <= 8);
    }
    return EKM_OK;
}

int KeyManager::releaseDevice() {
    if (context_ == nullptr) return 1;
    if (deviceType() == KDEV_PKCS11) device.initLib(nullptr);
    if (deviceType() == KDEV_CSP) releaseCspContext();
    remoteAccount.reset();
    return EKM_OK;
}

// With wipePinsOnForget off the two PINs stay in memory across operations; the PKCS#11 session is
// closed either way.
int KeyManager::forgetPinsAndCloseSession() {
    if (wipePinsOnForget) {
        laSecureWipe(sgnPIN);
        laSecureWipe(encPIN);
    }
    const std::int32_t type = deviceType();
    VIDID_UNIT_ASSERT(type >= 1 && type <= 8);
    if (type == KDEV_PKCS11) device.closeSession();
    return EKM_OK;
}

// Answers 1 only if every listed slot holds a token with its own way to enter the PIN, such as a
// keypad, and isLuna is false. allowed starts at 0, so each early return means no, and EKM_OK
// alone says only that the question was answered.
int KeyManager::checkIfLibAllowsExternPin(std::uint8_t &allowed) {
    p11dLog(kLogInfo, "KeyManager::checkIfLibAllowsExternPin. BEGIN");
    allowed = 0;
    if (device.initSlots(true) != E_P11D_OK) return kSlotListUnreadable;
    // Without this check the loop would not run for zero slots and allowed would become 1.
    if (device.slotNum == 0) {
        p11dLog(kLogError, "KeyManager::checkIfLibAllowsExternPin. END return EKM_CRD_NOTF ");
        return EKM_CRD_NOTF;
    }
    for (std::int32_t slot = 0; slot < device.slotNum; ++slot) {
        CK_SLOT_INFO slotInfo{};
        if (device.getSlotInfo(slot, &slotInfo) != E_P11D_OK) return EKM_CRD_COM;
        CK_TOKEN_INFO tokenInfo{};
        if (device.getTokenInfo(slot, &tokenInfo) != E_P11D_OK) {
            p11dLog(kLogError, "KeyManager::checkIfLibAllowsExternPin. END return FALSE and EKM_CRD_COM ");
            return EKM_CRD_COM;
        }
        if (!(tokenInfo.flags & CKF_PROTECTED_AUTHENTICATION_PATH) || device.isLuna) {
            p11dLog(kLogInfo, "KeyManager::checkIfLibAllowsExternPin. END return FALSE");
            return EKM_OK;
        }
    }
    allowed = 1;
    p11dLog(kLogInfo, "KeyManager::checkIfLibAllowsExternPin. END return TRUE");
    return EKM_OK;
}

// Only PKCS#11 sets bits: kind 2 gives 16 if perOperationPin is on, kind 16 gives 64. The other
// accepted cases give 0, and a refused kind leaves *mask unwritten.
int KeyManager::getRequiredPins(std::int32_t kind, std::int32_t *mask) {
    if ((kind != 2 && kind != 4 && kind != 8 && kind != 16) || mask == nullptr) return EKM_BAD_PARAM;
    *mask = 0;
    const std::int32_t type = deviceType();
    VIDID_UNIT_ASSERT(type >= 1 && type <= 5);
    if (type == KDEV_PKCS11) {
        if (kind == 2 && perOperationPin) *mask = 16;
        if (kind == 16) *mask = 64;
    }
    return EKM_OK;
}
