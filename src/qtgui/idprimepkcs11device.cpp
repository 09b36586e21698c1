/*
 * Loads a PKCS#11 module and, where it exports ETC_GetFunctionListEx, changes PINs through that
 * extended list; a module without it still loads, but its PIN change fails as not supported.
 * loadLibrary comes first, then a session, since the PIN calls use the session handle of the base
 * class. Direct module calls leave their CK_RV in lastRv, while the methods return E_P11D codes.
 * The remaining vendor operations are refused without touching their output arguments.
 */
#include "src/qtgui/idprimepkcs11device.h"

#include <dlfcn.h>

#include <cstring>

namespace {

using ExtendedChangePin = CK_RV (*)(CK_SESSION_HANDLE, CK_USER_TYPE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG,
                                    CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG);
using GetFunctionListEx = CK_RV (*)(void **);

}  // namespace

std::int32_t IdPrimePKCS11Device::loadLibrary(const char *path) {
    // The list lives in the module: it goes with the module, also when the load fails.
    extendedFunctions = nullptr;
    if (const std::int32_t r = initLibMap(path, false); r != E_P11D_OK) return r;
    if (path == nullptr || !libInfo || !libInfo->module) return E_P11D_OK;
    // dlsym gives null when the module does not export the function; extendedFunctions then stays
    // null and the load still succeeds.
    if (const auto get = reinterpret_cast<GetFunctionListEx>(dlsym(libInfo->module, "ETC_GetFunctionListEx")))
        get(&extendedFunctions);
    return E_P11D_OK;
}

std::int32_t IdPrimePKCS11Device::changePinForUserType(const std::uint8_t *oldPin, CK_ULONG oldLength,
                                                       const std::uint8_t *newPin, CK_ULONG newLength,
                                                       CK_USER_TYPE userType) {
    if (isSession == -1 || !libInfo) return E_P11D_NO_SESSION;
    ExtendedChangePin change = nullptr;
    // The list has no declared type here, so the entry is copied out as raw bytes at its offset.
    if (extendedFunctions)
        std::memcpy(&change, static_cast<const unsigned char *>(extendedFunctions) + kIdPrimeChangePinOffset,
                    sizeof change);
    // A list without the entry is no list to call through.
    if (!change) {
        lastRv = CKR_FUNCTION_NOT_SUPPORTED;
        return E_P11D_PKCS;
    }
    try {
        lastRv = change(hSession, userType, nullptr, 0, nullptr, 0, const_cast<CK_BYTE_PTR>(oldPin), oldLength,
                        const_cast<CK_BYTE_PTR>(newPin), newLength);
    } catch (...) {
        lastRv = CKR_GENERAL_ERROR;
        return E_P11D_PKCS;
    }
    return lastRv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

std::int32_t IdPrimePKCS11Device::setUserPinWithSoLogin(const std::string &soPin, const std::string &newPin,
                                                        std::int32_t slotIndex) {
    // A session already open on this slot is reused. With slotIndex -1 openSession is still
    // called, because -1 would otherwise match the value that means no session.
    if (isSession != slotIndex || slotIndex == -1)
        if (const std::int32_t r = openSession(slotIndex, false); r != E_P11D_OK) return r;
    if (const std::int32_t r = login(reinterpret_cast<const std::uint8_t *>(soPin.data()), soPin.size(), CKU_SO);
        r != E_P11D_OK)
        return r;
    // C_InitPIN works only while the security officer is logged in, so the login above has to
    // succeed first.
    lastRv = fn().C_InitPIN(hSession, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char *>(newPin.data())),
                            newPin.size());
    return lastRv == CKR_OK ? E_P11D_OK : E_P11D_PKCS;
}

// Gives 2 when the token's flags say that the user PIN has to be changed and 0 otherwise; status
// keeps its old value when getTokenInfo fails.
std::int32_t IdPrimePKCS11Device::getPinStatus(int &status, std::int32_t slotIndex) {
    CK_TOKEN_INFO token{};
    if (const std::int32_t r = getTokenInfo(slotIndex, &token); r != E_P11D_OK) return r;
    status = (token.flags & CKF_USER_PIN_TO_BE_CHANGED) ? 2 : 0;
    return E_P11D_OK;
}

std::int32_t IdPrimePKCS11Device::unblockPin(const std::string &, const std::string &, std::int32_t, int &) {
    return E_P11D_NOT_SUPPORTED;
}

std::int32_t IdPrimePKCS11Device::setExpiredUserPin(const std::string &, const std::string &, const std::string &,
                                                    std::int32_t, int &, bool &) {
    return E_P11D_NOT_SUPPORTED;
}

std::int32_t IdPrimePKCS11Device::getPinInfo(int &, int &, int &, int &, bool &, std::int32_t) {
    return E_P11D_NOT_SUPPORTED;
}

std::int32_t IdPrimePKCS11Device::setRemoteProxy(const std::string &, CK_ULONG, const std::string &,
                                                 const std::string &) {
    return E_P11D_NOT_SUPPORTED;
}

std::int32_t IdPrimePKCS11Device::getCardFlags(bool &, bool &, bool &) { return E_P11D_NOT_SUPPORTED; }

std::int32_t IdPrimePKCS11Device::activateCard(const std::string &, std::int32_t) { return E_P11D_NOT_SUPPORTED; }
