#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cloud/cloud_manager.h"
#include "app/pin_prompt.h"
#include "app/pkcs11_lock.h"
#include "app/pkcs11_log.h"
#include "libutils/src/ptrlist.h"
#include "p11object.h"
#include "pkcs11.h"
#include "src/pkcs11/pkcs11impl/token/session.h"

using quenzelcloud::CPkcs11ColudManager;

class CPkcs11Slot;
class CPkcs11Token;
class SCardSlotManager;

// The module's one application object: every exported function calls the
// member of its name. It owns the module lock, the call log, the card slot
// manager, the remote-token manager and the open sessions, and sends each
// call to a card token or to the remote-token manager.
class CPkcs11App {
public:
    static CPkcs11App &Instance();

    CPkcs11App();
    virtual ~CPkcs11App();
    CPkcs11App(const CPkcs11App &) = delete;
    CPkcs11App &operator=(const CPkcs11App &) = delete;

    // Life cycle and slot queries.
    CK_RV Initialize(CK_C_INITIALIZE_ARGS *args);
    CK_RV Finalize(void *reserved);
    bool IsInitialized() const { return m_initializedBy != 0; }
    // The module's unloading: Finalize, then the object's own resources are
    // released; every later call answers CKR_CRYPTOKI_NOT_INITIALIZED.
    void Detach();
    // The module's loading: an object an earlier unload detached (the library
    // holding it stayed loaded) is built afresh, as at the first load.
    static void Attach();
    bool IsDetached() const { return m_detached; }
    CK_RV GetInfo(CK_INFO *info);
    CK_RV GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID *slotList, CK_ULONG *count);
    CK_RV GetSlotInfo(CK_SLOT_ID slotId, CK_SLOT_INFO *info);
    CK_RV GetTokenInfo(CK_SLOT_ID slotId, CK_TOKEN_INFO *info);
    CK_RV GetMechanismList(CK_SLOT_ID slotId, CK_MECHANISM_TYPE *list, CK_ULONG *count);
    CK_RV GetMechanismInfo(CK_SLOT_ID slotId, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info);

    // Sessions and login.
    CK_RV OpenSession(CK_SLOT_ID slotId, CK_FLAGS flags, void *application, CK_NOTIFY notify,
                      CK_SESSION_HANDLE *phSession);
    CK_RV CloseSession(CK_SESSION_HANDLE hSession);
    CK_RV CloseAllSessions(CK_SLOT_ID slotId);
    CK_RV GetSessionInfo(CK_SESSION_HANDLE hSession, CK_SESSION_INFO *info);
    CK_RV Login(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, CK_UTF8CHAR *pin, CK_ULONG pinLength);
    CK_RV Logout(CK_SESSION_HANDLE hSession);
    CK_RV InitPIN(CK_SESSION_HANDLE hSession, CK_UTF8CHAR *pin, CK_ULONG pinLength);
    CK_RV SetPIN(CK_SESSION_HANDLE hSession, CK_UTF8CHAR *oldPin, CK_ULONG oldLength, CK_UTF8CHAR *newPin,
                 CK_ULONG newLength);
    CK_RV InitToken(CK_SLOT_ID slotId, CK_UTF8CHAR *pin, CK_ULONG pinLength, CK_UTF8CHAR *label);

    // Objects and object search.
    CK_RV CreateObject(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                       CK_OBJECT_HANDLE *phObject);
    CK_RV CopyObject(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate, CK_ULONG count,
                     CK_OBJECT_HANDLE *phNewObject);
    CK_RV DestroyObject(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject);
    CK_RV GetObjectSize(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ULONG *pulSize);
    CK_RV GetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate,
                            CK_ULONG count);
    // The reader behind GetAttributeValue; the caller holds the module lock.
    CK_RV GetAttributeValueUnlocked(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate,
                                    CK_ULONG count);
    CK_RV SetAttributeValue(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate,
                            CK_ULONG count);
    CK_RV FindObjectsInit(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE *pTemplate, CK_ULONG count);
    CK_RV FindObjects(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE *phObject, CK_ULONG max, CK_ULONG *pulCount);
    CK_RV FindObjectsFinal(CK_SESSION_HANDLE hSession);

    // Cryptographic operations: single-part signing and decryption with
    // token keys, key-pair generation and random numbers.
    CK_RV SignInit(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE hKey);
    CK_RV Sign(CK_SESSION_HANDLE hSession, CK_BYTE *data, CK_ULONG dataLength, CK_BYTE *signature,
               CK_ULONG *signatureLength);
    CK_RV DecryptInit(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE hKey);
    CK_RV Decrypt(CK_SESSION_HANDLE hSession, CK_BYTE *encrypted, CK_ULONG encryptedLength, CK_BYTE *data,
                  CK_ULONG *dataLength);
    CK_RV GenerateKeyPair(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_ATTRIBUTE *publicTemplate,
                          CK_ULONG publicCount, CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                          CK_OBJECT_HANDLE *phPublicKey, CK_OBJECT_HANDLE *phPrivateKey);
    CK_RV SeedRandom(CK_SESSION_HANDLE hSession, CK_BYTE *seed, CK_ULONG seedLength);
    CK_RV GenerateRandom(CK_SESSION_HANDLE hSession, CK_BYTE *buffer, CK_ULONG length);
    // The functions the module does not support; they check nothing.
    static CK_RV NotSupported() { return CKR_FUNCTION_NOT_SUPPORTED; }
    // A multi-part call (update or final) of the family `kind` (CKF_SIGN,
    // CKF_DECRYPT, ...): the module works in one part only, so the call fails
    // and, its error ending the operation, takes the session's operation of
    // that family with it.
    CK_RV EndUnsupportedPart(CK_SESSION_HANDLE hSession, CK_FLAGS kind);

    // The card line's vendor members: PINs, the qualified part, token data and
    // card initialisation by reader name.
    CK_RV KALVEX_PKCS11_GetPinList(CK_SESSION_HANDLE hSession, CK_ULONG *pinList, CK_ULONG *count);
    CK_RV KALVEX_PKCS11_GetPinInfo(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_KALVEX_PIN_INFO *info);
    CK_RV KALVEX_PKCS11_GetPinStatus(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_ULONG *status);
    CK_RV KALVEX_PKCS11_InitPin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, const CK_BYTE *protecting,
                                CK_ULONG protectingLength, const CK_BYTE *newPin, CK_ULONG newLength,
                                const CK_BYTE *puk, CK_ULONG pukLength);
    CK_RV KALVEX_PKCS11_ChangePin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, const CK_BYTE *oldPin,
                                  CK_ULONG oldLength, const CK_BYTE *newPin, CK_ULONG newLength);
    CK_RV KALVEX_PKCS11_UnblockPin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, const CK_BYTE *puk, CK_ULONG pukLength,
                                   const CK_BYTE *newPin, CK_ULONG newLength);
    CK_RV KALVEX_PKCS11_TerminateTokenUsage(CK_SLOT_ID slotId, const CK_BYTE *pin, CK_ULONG pinLength);
    CK_RV KALVEX_PKCS11_ActivateTokenQualifiedPart(CK_SESSION_HANDLE hSession, CK_FLAGS flags);
    CK_RV KALVEX_PKCS11_GetQualifiedPartCharacteristics(CK_SLOT_ID slotId, CK_FLAGS *flags, void *reserved);
    CK_RV KALVEX_PKCS11_GetTokenData(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_TYPE dataType, CK_BYTE *data,
                                     CK_ULONG *dataLength);
    CK_RV KALVEX_PKCS11_SetTokenData(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_TYPE dataType, const CK_BYTE *data,
                                     CK_ULONG dataLength);
    CK_RV InitializeCard(const char *readerName, const CK_UTF8CHAR *pin, CK_ULONG pinLength,
                         const char *profileName);
    // The remote-token extensions, handed to the remote-token manager.
    CK_RV SetZveraParams(const CK_BYTE *deviceId, CK_ULONG deviceIdLength, const CK_BYTE *certificate,
                         CK_ULONG certificateLength);
    CK_RV SetRemoteProxy(const CK_BYTE *url, CK_ULONG urlLength, CK_ULONG port, const CK_BYTE *user,
                         CK_ULONG userLength, const CK_BYTE *password, CK_ULONG passwordLength);
    // No lock and no initialisation test.
    CK_ULONG KALVEX_PKCS_CLOUD_GetLastError() { return m_cloudManager.getLastError(); }

    // Slot helpers shared by the members.
    CK_RV CloseSlotSessions(CK_SLOT_ID slotId);
    CK_RV MapTokenError(CK_RV rv, CK_SLOT_ID slotId);
    CK_RV MapSessionError(CK_RV rv, CK_SESSION_HANDLE hSession);
    CK_ULONG SlotCount();
    CPkcs11Slot *GetSlotByIndex(CK_ULONG index);
    CPkcs11Slot *GetSlot(CK_SLOT_ID slotId);
    CPkcs11Token *GetToken(CK_SLOT_ID slotId);
    CPkcs11Token *GetTokenByIndex(CK_ULONG index);
    CK_SLOT_ID NextSlotId();
    CK_RV SyncSlotIds();
    static bool IsUsableState(CK_RV state);
    bool IsCardSlot(CK_SLOT_ID slotId) const { return slotId < m_cloudManager.firstSlotId; }

    // Session table.
    CK_SESSION_HANDLE NewSessionHandle();
    // The session with that handle and its table position; none for handle 0.
    CPkcs11Session *FindSession(CK_SESSION_HANDLE hSession, ListPosition *position = nullptr);
    bool SlotHasSessions(CK_SLOT_ID slotId);
    bool SlotHasReadOnlySession(CK_SLOT_ID slotId);
    void SetSlotSessionsState(CK_SLOT_ID slotId, CK_USER_TYPE userType);

    // The module-wide object handle allocator.
    bool IsHandleFree(CK_OBJECT_HANDLE handle);
    CK_OBJECT_HANDLE NextHandle(CK_OBJECT_HANDLE handle);
    CK_OBJECT_HANDLE AllocHandle();
    void ReserveHandles(CK_OBJECT_HANDLE *first, CK_OBJECT_HANDLE *second);
    bool ClaimHandle(CK_OBJECT_HANDLE handle);
    bool ClaimHandles(const CK_OBJECT_HANDLE *handles, CK_ULONG count);
    CPkcs11Session *FindSessionObjectOwner(CK_OBJECT_HANDLE handle);
    CPkcs11Token *FindTokenObjectOwner(CK_OBJECT_HANDLE handle);
    // `owner` is the session holding the object when it is a session object.
    CK_RV FindSessionObject(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CPkcs11Session **owner);

    // Options, set by the module configuration outside any call.
    bool SetHotplugType(CK_ULONG type);
    CK_ULONG GetHotplugType() const { return m_hotplugType; }
    bool SetGenerateCertLabels(CK_ULONG mode);
    CK_ULONG GetGenerateCertLabels() const { return m_generateCertLabels; }
    void SetMaxTokenCount(CK_ULONG count);
    CK_ULONG GetMaxTokenCount() const { return m_maxTokenCount; }
    void SetInitTokenConfigFile(const char *name);
    const std::string &GetInitTokenConfigFile() const { return m_initTokenConfigFile; }
    bool SetInitProfile(const char *name);
    const char *GetInitProfile() const;
    void SetCloudIniName(const char *name);
    const std::string &GetCloudIniName() const { return m_cloudIniName; }
    void SetPinPromptCallback(PinPromptCallback callback, void *context);
    void UpdateSlotManagerOptions();
    void SetHideUnsupportedSlots(bool hide) { m_hideUnsupportedSlots = hide; }
    bool GetHideUnsupportedSlots() const { return m_hideUnsupportedSlots; }

    // The last error text; empty when none is stored.
    const char *GetLastErrorText() const { return m_lastErrorText ? m_lastErrorText.get() : ""; }
    bool SetLastErrorText(const char *text);
    static const char *StatusText(CK_RV rv);

    Pkcs11Log &Log() { return m_log; }
    Pkcs11Lock &Lock() { return m_lock; }
    CPkcs11ColudManager &CloudManager() { return m_cloudManager; }
    SCardSlotManager *SlotManager() const { return m_slotManager.get(); }

private:
    CK_RV getAttributesWithLabels(CPkcs11Session *owner, CPkcs11Token *token,
                                  CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate, CK_ULONG count);
    CK_RV readObjectAttributes(CPkcs11Session *owner, CPkcs11Token *token, bool cardReady,
                               CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE *pTemplate, CK_ULONG count);
    CK_RV generateLabel(CPkcs11Session *owner, CPkcs11Token *token, bool cardReady, CK_OBJECT_HANDLE hObject,
                        CK_ATTRIBUTE *entry, bool cnOnly);
    CK_RV checkOperationKey(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hKey, CK_ATTRIBUTE_TYPE usage);
    CK_RV startOperation(CK_SESSION_HANDLE hSession, CK_MECHANISM *pMechanism, CK_OBJECT_HANDLE hKey,
                         CK_FLAGS kind);
    CK_RV runOperation(CK_SESSION_HANDLE hSession, CK_FLAGS kind, CK_BYTE *input, CK_ULONG inputLength,
                       CK_BYTE *output, CK_ULONG *outputLength);
    CK_RV promptContextPin(CPkcs11Session *session, CPkcs11Token *token, CK_OBJECT_HANDLE hKey, CK_FLAGS kind);
    CK_RV randomCall(CK_SESSION_HANDLE hSession, CK_BYTE *buffer, CK_ULONG length, bool seed);
    CK_RV publicKeySessionObject(CPkcs11Session *session, CPkcs11Token *token, CK_OBJECT_HANDLE hPrivate,
                                 CK_OBJECT_HANDLE hPublic, CK_KEY_TYPE keyType, const CK_ATTRIBUTE *publicTemplate,
                                 CK_ULONG publicCount);
    // The token of an open session's card slot (CKR_GENERAL_ERROR for none).
    CK_RV sessionToken(CK_SESSION_HANDLE hSession, CPkcs11Token **token, CK_SLOT_ID *slotId);
    // sessionToken, then the token's usable state and changed check.
    CK_RV readySessionToken(CK_SESSION_HANDLE hSession, CPkcs11Token **token, CK_SLOT_ID *slotId);
    CK_RV forwardPin(CK_SESSION_HANDLE hSession, const std::function<CK_RV(CPkcs11Token *)> &operation);
    CK_RV pinObjectHandle(CPkcs11Token *token, CK_USER_TYPE userType, CK_OBJECT_HANDLE *handle);
    bool isHandleInUse(CK_OBJECT_HANDLE handle);
    void dropSlotIds();
    void resetCounters();

    std::unique_ptr<char[]> m_lastErrorText;
    CK_SLOT_ID m_nextSlotId = 0;
    CK_SESSION_HANDLE m_lastSessionHandle = 0;
    CK_OBJECT_HANDLE m_lastObjectHandle = 0;
    CK_OBJECT_HANDLE m_highestObjectHandle = 0;
    Pkcs11Log m_log;
    std::uint32_t m_initializedBy = 0;
    bool m_detached = false;
    std::unique_ptr<SCardSlotManager> m_slotManager;
    CPkcs11ColudManager m_cloudManager;
    std::string m_cloudIniName;
    Pkcs11Lock m_lock;
    TypedPointerList<CPkcs11Session> m_sessions{1};
    PinPromptCallback m_pinCallback = nullptr;
    void *m_pinCallbackContext = nullptr;
    std::unique_ptr<CK_SLOT_ID[]> m_slotIds;
    CK_ULONG m_slotIdCount = 0;
    bool m_hideUnsupportedSlots = false;
    CK_ULONG m_hotplugType = 1;
    CK_ULONG m_generateCertLabels = 2;
    CK_ULONG m_maxTokenCount = 1;
    std::string m_initTokenConfigFile;
};
