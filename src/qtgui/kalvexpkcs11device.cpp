#include "src/qtgui/kalvexpkcs11device.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "libalispp/labasic/lasecure.h"

namespace {

constexpr std::size_t kInitialPins = 10;
constexpr std::uint32_t kNoPinType = 0xFFFFFFFFU;

CK_KALVEX_PIN_INFO emptyPinInfo() {
    CK_KALVEX_PIN_INFO info{};
    info.structSize = sizeof(CK_KALVEX_PIN_INFO);
    info.pinType = kNoPinType;
    std::memset(info.label, ' ', sizeof info.label);
    info.protectedBy = CK_KALVEX_PIN_ID_NOT_PROTECTED;
    return info;
}

void resizePinList(KalvexPKCS11Device::PinList &list, std::size_t count) {
    list.pinIds.resize(count, 0);
    list.infos.resize(count, emptyPinInfo());
    list.statuses.resize(count, CKS_KALVEX_PIN_STATUS_UNAVAILABLE);
}

// A token length as one byte of the PIN record; "negative" values are 0.
CK_BYTE pinLength(CK_ULONG value) {
    if (static_cast<long>(value) < 0) return 0;
    return static_cast<CK_BYTE>(std::min<CK_ULONG>(value, 255));
}

void setLabel(CK_KALVEX_PIN_INFO &info, const char *text) {
    std::memset(info.label, ' ', sizeof info.label);
    std::memcpy(info.label, text, std::min(std::strlen(text), sizeof info.label));
}

std::ptrdiff_t indexOfType(const KalvexPKCS11Device::PinList &list, CK_USER_TYPE type) {
    for (std::size_t i = 0; i < list.infos.size(); ++i)
        if (list.infos[i].pinType == type) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

}  // namespace

KalvexPKCS11Device::~KalvexPKCS11Device() { KalvexPKCS11Device::initLib(nullptr); }

void *KalvexPKCS11Device::symbol(const char *name) const {
    return libInfo && libInfo->module ? dlsym(libInfo->module, name) : nullptr;
}

std::int32_t KalvexPKCS11Device::initLib(const char *path) {
    const std::int32_t result = initLibMap(path, false);
    getPinList_ = nullptr;
    getPinInfo_ = nullptr;
    getPinStatus_ = nullptr;
    getTokenData_ = nullptr;
    vendorBound = false;
    pinLists_.clear();
    if (path == nullptr || !libInfo || !libInfo->module) return result;
    // The PIN exports the card line's module always has; without one of them
    // the module serves as any vendor's.
    static const char *const kRequired[] = {"KALVEX_PKCS11_GetPinList", "KALVEX_PKCS11_GetPinInfo",
                                            "KALVEX_PKCS11_GetPinStatus", "KALVEX_PKCS11_InitPin",
                                            "KALVEX_PKCS11_ChangePin", "KALVEX_PKCS11_UnblockPin"};
    for (const char *name : kRequired)
        if (!symbol(name)) return result;
    getPinList_ = reinterpret_cast<CK_KALVEX_PKCS11_GetPinList>(symbol("KALVEX_PKCS11_GetPinList"));
    getPinInfo_ = reinterpret_cast<CK_KALVEX_PKCS11_GetPinInfo>(symbol("KALVEX_PKCS11_GetPinInfo"));
    getPinStatus_ = reinterpret_cast<CK_KALVEX_PKCS11_GetPinStatus>(symbol("KALVEX_PKCS11_GetPinStatus"));
    getTokenData_ = reinterpret_cast<CK_KALVEX_PKCS11_GetTokenData>(symbol("KALVEX_PKCS11_GetTokenData"));
    vendorBound = true;
    return result;
}

std::int32_t KalvexPKCS11Device::vendorResult(CK_RV rv) {
    lastRv = rv;
    switch (rv) {
    case CKR_OK: return E_P11D_OK;
    case CKR_ATTRIBUTE_SENSITIVE:
    case CKR_ATTRIBUTE_TYPE_INVALID: return E_P11D_ATTRIBUTE_NOT_FOUND;
    case CKR_FUNCTION_NOT_SUPPORTED: return E_P11D_NOT_SUPPORTED;
    case CKR_BUFFER_TOO_SMALL: return E_P11D_NO_MEMORY;
    default: return E_P11D_PKCS;
    }
}

std::int32_t KalvexPKCS11Device::getTokenData(CK_ATTRIBUTE_TYPE type, CK_BYTE *data, CK_ULONG &length) {
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    if (!getTokenData_) {
        lastRv = CKR_FUNCTION_NOT_SUPPORTED;
        return E_P11D_NOT_SUPPORTED;
    }
    return vendorResult(getTokenData_(hSession, type, data, &length));
}

std::int32_t KalvexPKCS11Device::getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken) {
    const std::pair<CK_ATTRIBUTE_TYPE, bool *> items[] = {{CKA_KALVEX_QUENZEL_TOKEN, &quenzelToken},
                                                          {CKA_KALVEX_NOT_ACTIVATED, &notActivated},
                                                          {CKA_KALVEX_AGENT_AUTHENTICATED, &agentAuthenticated}};
    for (const auto &[type, flag] : items) {
        CK_BYTE value = 0;
        CK_ULONG length = 1;
        if (const std::int32_t r = getTokenData(type, &value, length); r != E_P11D_OK) return r;
        if (value == 1) *flag = true;
    }
    return E_P11D_OK;
}

std::int32_t KalvexPKCS11Device::setRemoteProxy(const std::string &url, CK_ULONG port, const std::string &user,
                                                const std::string &password) {
    const auto set = reinterpret_cast<CK_KALVEX_PKCS_CLOUD_SetRemoteProxy>(symbol("KALVEX_PKCS_CLOUD_SetRemoteProxy"));
    if (!set) return E_P11D_NOT_SUPPORTED;
    std::string u = url, n = user, p = password;  // the module takes writable buffers
    const CK_RV rv = set(reinterpret_cast<CK_BYTE_PTR>(u.data()), u.size(), port,
                         reinterpret_cast<CK_BYTE_PTR>(n.data()), n.size(), reinterpret_cast<CK_BYTE_PTR>(p.data()),
                         p.size());
    laSecureZero(p.data(), p.size());
    return vendorResult(rv);
}

std::uint32_t KalvexPKCS11Device::getVendorLastError() {
    const auto last = reinterpret_cast<CK_KALVEX_PKCS_CLOUD_GetLastError>(symbol("KALVEX_PKCS_CLOUD_GetLastError"));
    return last ? static_cast<std::uint32_t>(last()) : 0;
}

std::int32_t KalvexPKCS11Device::loadPinLists() {
    if (!vendorBound) return E_P11D_NOT_SUPPORTED;
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    try {
        pinLists_.assign(static_cast<std::size_t>(slotNum), PinList{});
    } catch (const std::bad_alloc &) {
        pinLists_.clear();
        return E_P11D_NO_MEMORY;
    }
    for (std::int32_t slot = 0; slot < slotNum; ++slot)
        if (const std::int32_t r = readPinList(slot); r != E_P11D_OK) return r;
    return E_P11D_OK;
}

void KalvexPKCS11Device::setDefaultPinList(std::int32_t slot) {
    CK_TOKEN_INFO token{};
    getTokenInfo(slot, &token);  // lengths of 0 when it cannot be read
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    list.pinIds.assign(2, 0);
    list.infos.assign(2, emptyPinInfo());
    list.statuses.assign(2, CKS_KALVEX_PIN_STATUS_UNAVAILABLE);
    list.defaultList = true;
    CK_KALVEX_PIN_INFO &user = list.infos[0];
    user.pinId = 1;
    user.pinType = CKU_USER;
    setLabel(user, "PIN użytkownika");
    user.minLen = pinLength(token.ulMinPinLen);
    user.maxLen = pinLength(token.ulMaxPinLen);
    user.protectedBy = 2;
    user.flags = CKF_KALVEX_PIN_IS_USER_PIN | CKF_KALVEX_PIN_USED_FOR_LOG_IN;
    CK_KALVEX_PIN_INFO &so = list.infos[1];
    so.pinId = 2;
    so.pinType = CKU_SO;
    setLabel(so, "PIN aministratora");
    so.minLen = user.minLen;
    so.maxLen = user.maxLen;
    so.protectedBy = CK_KALVEX_PIN_ID_NOT_PROTECTED;
    so.flags = CKF_KALVEX_PIN_IS_SO_PIN | CKF_KALVEX_PIN_USED_FOR_LOG_IN;
}

std::int32_t KalvexPKCS11Device::readPinList(std::int32_t slot) {
    if (!vendorBound) return E_P11D_NOT_SUPPORTED;
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    if (slot < 0 || static_cast<std::size_t>(slot) >= pinLists_.size()) return E_P11D_BAD_PARAMETERS;
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    list = PinList{};
    try {
        resizePinList(list, kInitialPins);
        CK_ULONG count = list.pinIds.size();
        lastRv = getPinList_(hSession, list.pinIds.data(), &count);
        if (lastRv == CKR_BUFFER_TOO_SMALL) {
            resizePinList(list, count);
            lastRv = getPinList_(hSession, list.pinIds.data(), &count);
        }
        if (lastRv != CKR_OK || count > list.pinIds.size()) {
            setDefaultPinList(slot);
            return E_P11D_OK;
        }
        list.pinIds.resize(count);
        list.infos.resize(count);
        list.statuses.resize(count);
    } catch (const std::bad_alloc &) {
        return E_P11D_NO_MEMORY;
    }
    for (std::size_t i = 0; i < list.pinIds.size(); ++i) {
        list.infos[i].structSize = sizeof(CK_KALVEX_PIN_INFO);
        lastRv = getPinInfo_(hSession, list.pinIds[i], &list.infos[i]);
        if (lastRv != CKR_OK) {
            setDefaultPinList(slot);
            return E_P11D_OK;
        }
    }
    // The security officer's PIN goes last.
    if (list.infos.size() > 1) {
        const std::size_t last = list.infos.size() - 1;
        for (std::size_t i = 0; i < last; ++i) {
            if (list.infos[i].pinType != CKU_SO) continue;
            std::swap(list.pinIds[i], list.pinIds[last]);
            std::swap(list.infos[i], list.infos[last]);
            std::swap(list.statuses[i], list.statuses[last]);
            break;
        }
    }
    return E_P11D_OK;
}

std::int32_t KalvexPKCS11Device::refreshPinStatus(std::int32_t slot, std::size_t pin) {
    if (!vendorBound) return E_P11D_NOT_SUPPORTED;
    if (slot < 0 || slot >= slotNum) return E_P11D_BAD_SLOT_INDEX;
    if (isSession == -1 || !libInfo || static_cast<std::size_t>(slot) >= pinLists_.size()) return E_P11D_NO_SESSION;
    PinList &list = pinLists_[static_cast<std::size_t>(slot)];
    if (pin >= list.statuses.size()) return E_P11D_BAD_PARAMETERS;
    if (!getPinStatus_ || list.defaultList) {
        list.statuses[pin] = CKS_KALVEX_PIN_STATUS_UNAVAILABLE;
        return E_P11D_OK;
    }
    lastRv = getPinStatus_(hSession, list.pinIds[pin], &list.statuses[pin]);
    if (lastRv == CKR_OK) return E_P11D_OK;
    if (lastRv == CKR_FUNCTION_NOT_SUPPORTED) {
        list.statuses[pin] = CKS_KALVEX_PIN_STATUS_UNAVAILABLE;
        return E_P11D_OK;
    }
    return E_P11D_PKCS;
}

std::int32_t KalvexPKCS11Device::getPinInfo(int &minLength, int &maxLength, int &state, int &tries,
                                            bool &soLoginUnblock, std::int32_t slotIndex) {
    closeSession();
    if (const std::int32_t r = openSession(slotIndex, false); r != E_P11D_OK) return r;
    if (const std::int32_t r = loadPinLists(); r != E_P11D_OK) return r;
    if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= pinLists_.size()) return E_P11D_PIN_LIST_REFUSES;
    const PinList &list = pinLists_[static_cast<std::size_t>(slotIndex)];
    const std::ptrdiff_t user = indexOfType(list, CKU_USER);
    if (user < 0) return E_P11D_PIN_LIST_REFUSES;
    const CK_KALVEX_PIN_INFO &info = list.infos[static_cast<std::size_t>(user)];
    minLength = info.minLen;
    maxLength = info.maxLen;
    soLoginUnblock = info.pinId != CK_KALVEX_PIN_ID_NOT_PROTECTED && info.pinId != info.protectedBy &&
                     !(info.flags & CKF_KALVEX_PIN_CAN_BE_UNBLOCKED);
    tries = 0;
    const std::int32_t r = refreshPinStatus(slotIndex, static_cast<std::size_t>(user));
    const bool expired = r == E_P11D_PKCS && lastRv == CKR_PIN_EXPIRED;
    if (r != E_P11D_OK && !expired) {
        state = 1;
        return E_P11D_OK;
    }
    // The module answers the 32-bit state values, also in a 64-bit CK_ULONG.
    const std::uint32_t status = static_cast<std::uint32_t>(list.statuses[static_cast<std::size_t>(user)]);
    if (status == static_cast<std::uint32_t>(CKS_KALVEX_PIN_BLOCKED))
        state = 3;
    else if (status == static_cast<std::uint32_t>(CKS_KALVEX_PIN_NOT_INITIALIZED))
        state = 2;
    else if (status == static_cast<std::uint32_t>(CKS_KALVEX_PIN_STATUS_UNAVAILABLE))
        state = 1;
    else if (status == 0)
        state = 0;
    else {
        tries = static_cast<int>(status);
        state = expired ? 4 : 0;
    }
    return E_P11D_OK;
}
