#include "src/qtgui/idprimepkcs11device.h"

#include <dlfcn.h>

std::int32_t IdPrimePKCS11Device::initLib(const char *path) {
    if (const std::int32_t r = initLibMap(path, false); r != E_P11D_OK) return r;
    extendedFunctions = nullptr;
    if (path == nullptr || !libInfo || !libInfo->module) return E_P11D_OK;
    using GetFunctionListEx = CK_RV (*)(void **);
    if (const auto get = reinterpret_cast<GetFunctionListEx>(dlsym(libInfo->module, "ETC_GetFunctionListEx")))
        get(&extendedFunctions);
    return E_P11D_OK;
}

std::int32_t IdPrimePKCS11Device::getPinInfo(int &, int &, int &, int &, bool &, std::int32_t) {
    return E_P11D_NOT_SUPPORTED;
}

std::int32_t IdPrimePKCS11Device::setRemoteProxy(const std::string &, CK_ULONG, const std::string &,
                                                 const std::string &) {
    return E_P11D_NOT_SUPPORTED;
}

std::int32_t IdPrimePKCS11Device::getCardFlags(bool &, bool &, bool &) { return E_P11D_NOT_SUPPORTED; }
