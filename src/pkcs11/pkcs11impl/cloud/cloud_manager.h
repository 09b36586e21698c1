#pragma once

#include <string>

#include "app/pkcs11_log.h"
#include "pkcs11.h"

// The remote-token manager: slots, sessions and objects of remote tokens.
// Until remote tokens are built in it finds no configuration, so it has no
// slots and every slot id is a card slot's.
class CPkcs11ColudManager {
public:
    CPkcs11ColudManager();
    ~CPkcs11ColudManager();
    CPkcs11ColudManager(const CPkcs11ColudManager &) = delete;
    CPkcs11ColudManager &operator=(const CPkcs11ColudManager &) = delete;

    // Re-reads the remote-token configuration file; sets isConfigured.
    bool reload(const std::string &fileName);
    // Drops the configuration and the proxy settings and frees their storage.
    void Release();
    bool isConfigured() const { return m_configured; }
    CK_SLOT_ID firstSlotId() const { return m_firstSlotId; }
    bool hideCardSlots() const { return m_hideCardSlots; }

    CK_ULONG getSlotCount() const { return 0; }
    // Numbers the remote slots from `firstId` upwards.
    CK_RV getSlotList(CK_SLOT_ID firstId);
    CK_RV getSlotInfo(CK_SLOT_ID slotId, CK_SLOT_INFO *info);
    CK_RV getTokenInfo(CK_SLOT_ID slotId, CK_TOKEN_INFO *info);

    CK_RV getSession(CK_SESSION_HANDLE hSession, CK_SESSION_INFO *info);
    CK_RV addSession(CK_SESSION_HANDLE hSession, CK_SLOT_ID slotId, CK_STATE state, CK_FLAGS flags,
                     CK_ULONG deviceError);
    CK_RV closeSession(CK_SESSION_HANDLE hSession);
    CK_RV closeAllSession(CK_SLOT_ID slotId);

    // ---- login and server sessions (cloud_login.cpp) ----
    CK_RV login(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, const CK_UTF8CHAR *pin, CK_ULONG pinLength);
    CK_RV logout(CK_SESSION_HANDLE hSession);
    // ---- end login ----

    // ---- objects (cloud_objects.cpp) ----
    CK_RV CreateObject(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                       CK_OBJECT_HANDLE *phObject);
    CK_RV isValidObjectHandle(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject);
    CK_RV getObjectSize(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ULONG *size);
    CK_RV getAttributeValue_unlocked(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject,
                                     CK_ATTRIBUTE *pTemplate, CK_ULONG count);
    CK_RV SetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate,
                            CK_ULONG count);
    // Appends the handles of the matching objects to `handles`.
    CK_RV findObjectsInit(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                          class IntegerNumberList &handles);
    CK_RV findObjects(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE *phObject, CK_ULONG max, CK_ULONG *pulCount);
    CK_RV findObjectsFinal(CK_SESSION_HANDLE hSession);
    // ---- end objects ----

    // ---- mechanisms and signing (cloud_sign.cpp) ----
    CK_RV getMechanismList(CK_SLOT_ID slotId, CK_MECHANISM_TYPE *list, CK_ULONG *count);
    CK_RV getMechanismInfo(CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info);
    CK_RV signInit(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE hKey);
    CK_RV sign(CK_SESSION_HANDLE hSession, const CK_BYTE *data, CK_ULONG dataLength, CK_BYTE *signature,
               CK_ULONG *signatureLength);
    // ---- end signing ----

    CK_RV getTokenData(CK_ATTRIBUTE_TYPE dataType, CK_BYTE *data, CK_ULONG *dataLength);
    // ---- dynamic account and proxy (cloud_dynamic.cpp) ----
    CK_RV SetZveraParams(const CK_BYTE *deviceId, CK_ULONG deviceIdLength, const CK_BYTE *certificate,
                         CK_ULONG certificateLength);
    CK_RV SetRemoteProxy(const CK_BYTE *url, CK_ULONG urlLength, CK_ULONG port, const CK_BYTE *user,
                         CK_ULONG userLength, const CK_BYTE *password, CK_ULONG passwordLength);
    // ---- end dynamic account ----
    // The result code the last remote-service call left.
    CK_ULONG getLastError() const { return m_lastError; }

    const std::string &ProxyUrl() const { return m_proxyUrl; }
    CK_ULONG ProxyPort() const { return m_proxyPort; }
    const std::string &ProxyUser() const { return m_proxyUser; }

private:
    void clearProxyPassword();

    // ---- private: login (cloud_login.cpp) ----
    // ---- private: objects (cloud_objects.cpp) ----
    // ---- private: signing (cloud_sign.cpp) ----
    // ---- private: dynamic account (cloud_dynamic.cpp) ----
    // ---- private: TLS trust (cloud_trust.cpp) ----

    Pkcs11Log m_log;
    bool m_configured = false;
    bool m_hideCardSlots = false;
    CK_SLOT_ID m_firstSlotId = CK_UNAVAILABLE_INFORMATION;
    CK_ULONG m_lastError = 0;
    std::string m_proxyUrl;
    CK_ULONG m_proxyPort = 0;
    std::string m_proxyUser;
    std::string m_proxyPassword;
};
