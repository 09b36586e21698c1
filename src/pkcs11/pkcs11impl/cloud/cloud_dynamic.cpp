// The dynamic remote-signature account and the proxy set at run time.

#include "cloud/cloud_manager.h"

namespace quenzelcloud {

CK_RV CPkcs11ColudManager::SetZveraParams(const CK_BYTE *, CK_ULONG, const CK_BYTE *, CK_ULONG)
{
    // Stand-in until the dynamic account is built.
    log.Call("SetZveraParams", Pkcs11Log::Info, CKR_OK, "function disable. set ONLY_DYNAMIC_DEV_ID true");
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::SetRemoteProxy(const CK_BYTE *url, CK_ULONG urlLength, CK_ULONG port, const CK_BYTE *user,
                                          CK_ULONG userLength, const CK_BYTE *password, CK_ULONG passwordLength)
{
    if (!url || urlLength == 0 || port == 0) {
        log.Call("SetRemoteProxy", Pkcs11Log::Error, CKR_ATTRIBUTE_VALUE_INVALID, "Invalid proxy configuration");
        clearProxy();
        return CKR_ATTRIBUTE_VALUE_INVALID;
    }
    const auto text = [](const CK_BYTE *bytes, CK_ULONG length) {
        return std::string(reinterpret_cast<const char *>(bytes), length);
    };
    const bool credentials = user && userLength && password && passwordLength;
    proxy.assign(text(url, urlLength), static_cast<std::int32_t>(port),
                 credentials ? text(user, userLength) : std::string(),
                 credentials ? text(password, passwordLength) : std::string());
    return CKR_OK;
}

void CPkcs11ColudManager::clearProxy() { proxy.clear(); }

}  // namespace quenzelcloud
