/*
 * Stores proxy settings for remote tokens and answers the slot, session and object calls of a
 * manager that has no remote slot to offer. Calls that name a slot, session or object fail with
 * the matching invalid-handle or invalid-id code and leave their output arguments untouched;
 * closing all sessions of a slot succeeds. The proxy password is the one member with a special
 * life cycle: it is overwritten before its buffer is reused or freed.
 */
#include "app/cloud_manager.h"

#include <cstring>

#include "labasic/lasecure.h"

CPkcs11ColudManager::CPkcs11ColudManager() : m_log("CPkcs11ColudManager : ") {}

// The string's own destructor frees its buffer without clearing it, so the overwrite has to come
// first.
CPkcs11ColudManager::~CPkcs11ColudManager() { clearProxyPassword(); }

// The order matters: clear() only sets the length to zero and leaves the characters in the buffer,
// and after it size() would give nothing to overwrite.
void CPkcs11ColudManager::clearProxyPassword()
{
    if (!m_proxyPassword.empty()) laSecureZero(m_proxyPassword.data(), m_proxyPassword.size());
    m_proxyPassword.clear();
}

// Brings the object back to an empty state without destroying it. Swapping with a temporary gives
// the heap buffers back at once, whereas clear() would keep them allocated; CPkcs11App::Detach
// relies on this.
void CPkcs11ColudManager::Release()
{
    clearProxyPassword();
    std::string().swap(m_proxyPassword);
    std::string().swap(m_proxyUser);
    std::string().swap(m_proxyUrl);
    m_proxyPort = 0;
    m_configured = false;
    m_hideCardSlots = false;
    // This is the largest CK_ULONG, so slot ids counted up from 0 stay below it.
    m_firstSlotId = CK_UNAVAILABLE_INFORMATION;
    m_log.Release();
}

// The name is ignored: whatever is passed, the manager ends up unconfigured and the result is
// false.
bool CPkcs11ColudManager::reload(const std::string &)
{
    m_configured = false;
    return false;
}

// Fills no list. It only records where remote ids start: with three card slots,
// CPkcs11App::GetSlotList passes 3.
CK_RV CPkcs11ColudManager::getSlotList(CK_SLOT_ID firstId)
{
    m_firstSlotId = firstId;
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::getSlotInfo(CK_SLOT_ID, CK_SLOT_INFO *) { return CKR_SLOT_ID_INVALID; }

CK_RV CPkcs11ColudManager::getTokenInfo(CK_SLOT_ID, CK_TOKEN_INFO *) { return CKR_SLOT_ID_INVALID; }

CK_RV CPkcs11ColudManager::getMechanismList(CK_SLOT_ID, CK_MECHANISM_TYPE *, CK_ULONG *) { return CKR_SLOT_ID_INVALID; }

CK_RV CPkcs11ColudManager::getMechanismInfo(CK_MECHANISM_TYPE, CK_MECHANISM_INFO *) { return CKR_MECHANISM_INVALID; }

CK_RV CPkcs11ColudManager::getSession(CK_SESSION_HANDLE, CK_SESSION_INFO *) { return CKR_SESSION_HANDLE_INVALID; }

CK_RV CPkcs11ColudManager::addSession(CK_SESSION_HANDLE, CK_SLOT_ID, CK_STATE, CK_FLAGS, CK_ULONG)
{
    return CKR_SLOT_ID_INVALID;
}

CK_RV CPkcs11ColudManager::closeSession(CK_SESSION_HANDLE) { return CKR_SESSION_HANDLE_INVALID; }

// Having nothing to close counts as success; CPkcs11App::CloseSlotSessions returns this result as
// its own for a slot that is not a card slot.
CK_RV CPkcs11ColudManager::closeAllSession(CK_SLOT_ID) { return CKR_OK; }

CK_RV CPkcs11ColudManager::login(CK_SESSION_HANDLE, CK_USER_TYPE, const CK_UTF8CHAR *, CK_ULONG)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::logout(CK_SESSION_HANDLE) { return CKR_SESSION_HANDLE_INVALID; }

CK_RV CPkcs11ColudManager::CreateObject(CK_SESSION_HANDLE, CK_ATTRIBUTE *, CK_ULONG, CK_OBJECT_HANDLE *)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::isValidObjectHandle(CK_SESSION_HANDLE, CK_OBJECT_HANDLE) { return CKR_OBJECT_HANDLE_INVALID; }

CK_RV CPkcs11ColudManager::getObjectSize(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ULONG *)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::getAttributeValue_unlocked(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::SetAttributeValue(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE *, CK_ULONG)
{
    return CKR_OBJECT_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjectsInit(CK_SESSION_HANDLE, CK_ATTRIBUTE *, CK_ULONG, IntegerNumberList &)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjects(CK_SESSION_HANDLE, CK_OBJECT_HANDLE *, CK_ULONG, CK_ULONG *)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::findObjectsFinal(CK_SESSION_HANDLE) { return CKR_SESSION_HANDLE_INVALID; }

CK_RV CPkcs11ColudManager::signInit(CK_SESSION_HANDLE, CK_MECHANISM *, CK_OBJECT_HANDLE)
{
    return CKR_SESSION_HANDLE_INVALID;
}

CK_RV CPkcs11ColudManager::sign(CK_SESSION_HANDLE, const CK_BYTE *, CK_ULONG, CK_BYTE *, CK_ULONG *)
{
    return CKR_SESSION_HANDLE_INVALID;
}

// Answers with a single byte: CK_TRUE for CKA_KALVEX_QUENZEL_TOKEN, CK_FALSE for other types. A
// null data pointer asks for the length alone and still gets 1.
CK_RV CPkcs11ColudManager::getTokenData(CK_ATTRIBUTE_TYPE dataType, CK_BYTE *data, CK_ULONG *dataLength)
{
    if (!dataLength) return CKR_ARGUMENTS_BAD;
    if (data) data[0] = dataType == CKA_KALVEX_QUENZEL_TOKEN ? CK_TRUE : CK_FALSE;
    *dataLength = 1;
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::SetZveraParams(const CK_BYTE *, CK_ULONG, const CK_BYTE *, CK_ULONG)
{
    // Without a remote-token configuration ONLY_DYNAMIC_DEV_ID is never on.
    m_log.Call("SetZveraParams", Pkcs11Log::Info, CKR_OK, "function disable. set ONLY_DYNAMIC_DEV_ID true");
    return CKR_OK;
}

CK_RV CPkcs11ColudManager::SetRemoteProxy(const CK_BYTE *url, CK_ULONG urlLength, CK_ULONG port, const CK_BYTE *user,
                                          CK_ULONG userLength, const CK_BYTE *password, CK_ULONG passwordLength)
{
    // Checked before anything is stored, so a rejected call keeps the previous proxy.
    if (!url || urlLength == 0 || port == 0) {
        m_log.Call("SetRemoteProxy", Pkcs11Log::Error, CKR_ATTRIBUTE_VALUE_INVALID, "Invalid proxy configuration");
        return CKR_ATTRIBUTE_VALUE_INVALID;
    }
    m_proxyUrl.assign(reinterpret_cast<const char *>(url), urlLength);
    m_proxyPort = port;
    // The old password is overwritten before the new one is assigned. Otherwise a 4-byte password
    // stored over a 10-byte one would leave the old tail in the buffer, or a reallocation would
    // free the old text uncleared.
    clearProxyPassword();
    m_proxyUser.clear();
    // Credentials are kept as a pair or not at all. A user without a password leaves both empty,
    // while the address and port still take effect and the call succeeds.
    if (user && userLength && password && passwordLength) {
        m_proxyUser.assign(reinterpret_cast<const char *>(user), userLength);
        m_proxyPassword.assign(reinterpret_cast<const char *>(password), passwordLength);
    }
    return CKR_OK;
}
