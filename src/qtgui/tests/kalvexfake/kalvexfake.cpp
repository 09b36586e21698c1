// A PKCS#11 module for tests with the card line's vendor exports: the
// standard calls go to softhsm2, the tokens name the card line's maker, and
// the PIN list, PIN states and token data are what the test sets through
// kalvexFakeSet.

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pkcs11.h"

namespace {

CK_FUNCTION_LIST_PTR target = nullptr;
CK_FUNCTION_LIST fake;
std::mutex stateMutex;
std::map<std::string, unsigned long> settings;

unsigned long setting(const char *name, unsigned long otherwise = 0) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    const auto found = settings.find(name);
    return found == settings.end() ? otherwise : found->second;
}

CK_RV fakeGetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info) {
    const CK_RV rv = target->C_GetTokenInfo(slot, info);
    if (rv == CKR_OK) {
        const char maker[] = "Quenzel Sp. z o.o.";
        std::memset(info->manufacturerID, ' ', sizeof info->manufacturerID);
        std::memcpy(info->manufacturerID, maker, sizeof maker - 1);
    }
    return rv;
}

// Only the slots whose token is initialised (softhsm2's free slot is left out).
CK_RV fakeGetSlotList(CK_BBOOL present, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
    CK_ULONG total = 0;
    if (const CK_RV rv = target->C_GetSlotList(present, nullptr, &total); rv != CKR_OK) return rv;
    std::vector<CK_SLOT_ID> all(total);
    if (const CK_RV rv = target->C_GetSlotList(present, all.data(), &total); rv != CKR_OK) return rv;
    std::vector<CK_SLOT_ID> kept;
    for (CK_ULONG i = 0; i < total; ++i) {
        CK_TOKEN_INFO info{};
        if (target->C_GetTokenInfo(all[i], &info) == CKR_OK && (info.flags & CKF_TOKEN_INITIALIZED))
            kept.push_back(all[i]);
    }
    if (list != nullptr && *count < kept.size()) {
        *count = kept.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    if (list != nullptr) std::copy(kept.begin(), kept.end(), list);
    *count = kept.size();
    return CKR_OK;
}

void fillPin(CK_ULONG id, CK_KALVEX_PIN_INFO &info) {
    info.pinId = static_cast<std::uint32_t>(id);
    info.pinType = id == 2 ? CKU_SO : CKU_USER;
    std::memset(info.label, ' ', sizeof info.label);
    std::memcpy(info.label, id == 2 ? "PUK" : "PIN", 3);
    info.minLen = id == 2 ? 8 : 6;
    info.maxLen = id == 2 ? 8 : 12;
    info.protectedBy = id == 2 ? CK_KALVEX_PIN_ID_NOT_PROTECTED : 2;
    info.flags = id == 2 ? CKF_KALVEX_PIN_IS_SO_PIN : CKF_KALVEX_PIN_IS_USER_PIN | CKF_KALVEX_PIN_CAN_BE_UNBLOCKED;
}

}  // namespace

extern "C" {

void kalvexFakeSet(const char *name, unsigned long value) {
    const std::lock_guard<std::mutex> lock(stateMutex);
    settings[name] = value;
}

void kalvexFakeReset() {
    const std::lock_guard<std::mutex> lock(stateMutex);
    settings.clear();
}

// "pin_list_rv": the answer of the list; "so_first": the security officer's PIN listed first.
CK_RV KALVEX_PKCS11_GetPinList(CK_SESSION_HANDLE, CK_ULONG_PTR list, CK_ULONG_PTR count) {
    if (const unsigned long rv = setting("pin_list_rv")) return rv;
    if (count == nullptr) return CKR_ARGUMENTS_BAD;
    if (list == nullptr || *count < 2) {
        *count = 2;
        return list == nullptr ? CKR_OK : CKR_BUFFER_TOO_SMALL;
    }
    const bool soFirst = setting("so_first") != 0;
    list[0] = soFirst ? 2 : 1;
    list[1] = soFirst ? 1 : 2;
    *count = 2;
    return CKR_OK;
}

CK_RV KALVEX_PKCS11_GetPinInfo(CK_SESSION_HANDLE, CK_ULONG pin, CK_KALVEX_PIN_INFO_PTR info) {
    if (info == nullptr || info->structSize != sizeof(CK_KALVEX_PIN_INFO)) return CKR_ARGUMENTS_BAD;
    fillPin(pin, *info);
    return CKR_OK;
}

// "user_status" (3 tries by default) and "status_rv" for the user PIN.
CK_RV KALVEX_PKCS11_GetPinStatus(CK_SESSION_HANDLE, CK_ULONG pin, CK_ULONG_PTR status) {
    *status = pin == 1 ? setting("user_status", 3) : 3;
    return pin == 1 ? setting("status_rv") : CKR_OK;
}

CK_RV KALVEX_PKCS11_InitPin(CK_SESSION_HANDLE, CK_ULONG, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR,
                            CK_ULONG) {
    return CKR_FUNCTION_NOT_SUPPORTED;
}

CK_RV KALVEX_PKCS11_ChangePin(CK_SESSION_HANDLE, CK_ULONG, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG) {
    return CKR_FUNCTION_NOT_SUPPORTED;
}

CK_RV KALVEX_PKCS11_UnblockPin(CK_SESSION_HANDLE, CK_ULONG, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG) {
    return CKR_FUNCTION_NOT_SUPPORTED;
}

// One byte per item: "not_activated", "agent_authenticated", "quenzel_token".
CK_RV KALVEX_PKCS11_GetTokenData(CK_SESSION_HANDLE, CK_ATTRIBUTE_TYPE type, CK_BYTE_PTR data, CK_ULONG_PTR length) {
    const char *name = type == CKA_KALVEX_NOT_ACTIVATED        ? "not_activated"
                       : type == CKA_KALVEX_AGENT_AUTHENTICATED ? "agent_authenticated"
                       : type == CKA_KALVEX_QUENZEL_TOKEN       ? "quenzel_token"
                                                                : nullptr;
    if (name == nullptr) return CKR_ATTRIBUTE_TYPE_INVALID;
    if (data == nullptr || length == nullptr || *length < 1) return CKR_BUFFER_TOO_SMALL;
    data[0] = static_cast<CK_BYTE>(setting(name));
    *length = 1;
    return CKR_OK;
}

CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    if (list == nullptr) return CKR_ARGUMENTS_BAD;
    if (target == nullptr) {
        void *module = dlopen("/usr/lib/softhsm/libsofthsm2.so", RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) return CKR_GENERAL_ERROR;
        const auto get = reinterpret_cast<CK_C_GetFunctionList>(dlsym(module, "C_GetFunctionList"));
        if (get == nullptr || get(&target) != CKR_OK) return CKR_GENERAL_ERROR;
        fake = *target;
        fake.C_GetTokenInfo = fakeGetTokenInfo;
        fake.C_GetSlotList = fakeGetSlotList;
    }
    *list = &fake;
    return CKR_OK;
}

}  // extern "C"
