// The dynamic remote-signature account and the proxy set at run time.

#include "cloud/cloud_manager.h"

CK_RV CPkcs11ColudManager::SetZveraParams(const CK_BYTE *, CK_ULONG, const CK_BYTE *, CK_ULONG)
{
    // Without a remote-token configuration ONLY_DYNAMIC_DEV_ID is never on.
    m_log.Call("SetZveraParams", Pkcs11Log::Info, CKR_OK, "function disable. set ONLY_DYNAMIC_DEV_ID true");
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::SetRemoteProxy(const CK_BYTE *url, CK_ULONG urlLength, CK_ULONG port, const CK_BYTE *user,
                                          CK_ULONG userLength, const CK_BYTE *password, CK_ULONG passwordLength)
{
    if (!url || urlLength == 0 || port == 0) {
        m_log.Call("SetRemoteProxy", Pkcs11Log::Error, CKR_ATTRIBUTE_VALUE_INVALID, "Invalid proxy configuration");
        return CKR_ATTRIBUTE_VALUE_INVALID;
    }
    m_proxyUrl.assign(reinterpret_cast<const char *>(url), urlLength);
    m_proxyPort = port;
    clearProxyPassword();
    m_proxyUser.clear();
    if (user && userLength && password && passwordLength) {
        m_proxyUser.assign(reinterpret_cast<const char *>(user), userLength);
        m_proxyPassword.assign(reinterpret_cast<const char *>(password), passwordLength);
    }
    return CKR_OK;
}
