#include "cloud/cloud_manager.h"

#include <cstring>

#include "labasic/lasecure.h"

CPkcs11ColudManager::CPkcs11ColudManager() : m_log("CPkcs11ColudManager : ") {}

CPkcs11ColudManager::~CPkcs11ColudManager() { clearProxyPassword(); }

void CPkcs11ColudManager::clearProxyPassword()
{
    if (!m_proxyPassword.empty()) laSecureZero(m_proxyPassword.data(), m_proxyPassword.size());
    m_proxyPassword.clear();
}

void CPkcs11ColudManager::Release()
{
    clearProxyPassword();
    std::string().swap(m_proxyPassword);
    std::string().swap(m_proxyUser);
    std::string().swap(m_proxyUrl);
    m_proxyPort = 0;
    m_configured = false;
    m_hideCardSlots = false;
    m_firstSlotId = CK_UNAVAILABLE_INFORMATION;
    m_log.Release();
}

bool CPkcs11ColudManager::reload(const std::string &)
{
    m_configured = false;
    return false;
}

CK_RV CPkcs11ColudManager::getSlotList(CK_SLOT_ID firstId)
{
    m_firstSlotId = firstId;
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::getSlotInfo(CK_SLOT_ID, CK_SLOT_INFO *) { return CKR_SLOT_ID_INVALID; }

CK_RV CPkcs11ColudManager::getTokenInfo(CK_SLOT_ID, CK_TOKEN_INFO *) { return CKR_SLOT_ID_INVALID; }

CK_RV CPkcs11ColudManager::getSession(CK_SESSION_HANDLE, CK_SESSION_INFO *) { return CKR_SESSION_HANDLE_INVALID; }

CK_RV CPkcs11ColudManager::addSession(CK_SESSION_HANDLE, CK_SLOT_ID, CK_STATE, CK_FLAGS, CK_ULONG)
{
    return CKR_SLOT_ID_INVALID;
}

CK_RV CPkcs11ColudManager::closeSession(CK_SESSION_HANDLE) { return CKR_SESSION_HANDLE_INVALID; }

CK_RV CPkcs11ColudManager::closeAllSession(CK_SLOT_ID) { return CKR_OK; }

CK_RV CPkcs11ColudManager::getTokenData(CK_ATTRIBUTE_TYPE dataType, CK_BYTE *data, CK_ULONG *dataLength)
{
    if (!dataLength) return CKR_ARGUMENTS_BAD;
    if (data) data[0] = dataType == CKA_KALVEX_QUENZEL_TOKEN ? CK_TRUE : CK_FALSE;
    *dataLength = 1;
    return CKR_OK;
}

