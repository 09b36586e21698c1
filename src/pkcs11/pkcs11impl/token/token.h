#pragma once

#include "libutils/src/ptrlist.h"
#include "pkcs11.h"

class CPkcs11Object;
struct PinPromptInfo;

// The abstract token behind a card slot. Every PKCS#11 operation on a card
// slot reaches one of these operations; the base answers as a token that
// supports nothing but its objects, which each token must provide. Object
// lists are plain lists of CPkcs11Object pointers.
class CPkcs11Token {
public:
    // The logged-in user when nobody is logged in; the user type of no PIN.
    static constexpr CK_USER_TYPE kNoUser = CK_UNAVAILABLE_INFORMATION;

    CPkcs11Token() = default;
    CPkcs11Token(const CPkcs11Token &) = delete;
    CPkcs11Token &operator=(const CPkcs11Token &) = delete;
    virtual ~CPkcs11Token();

    virtual CK_RV GetTokenInfo(CK_TOKEN_INFO *info);
    virtual CK_RV GetMechanismList(CK_MECHANISM_TYPE *list, CK_ULONG *count);
    virtual CK_RV GetMechanismInfo(CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info);
    // CKR_OK or CKR_TOKEN_WRITE_PROTECTED.
    virtual CK_RV CheckWriteAccess();
    virtual CK_RV CheckMechanism(CK_MECHANISM_TYPE type, CK_FLAGS usage);
    // The card was replaced or removed since the last look.
    virtual bool HasChanged();
    // Forgets the change and resets the per-card state.
    virtual void AcknowledgeChange();
    virtual CK_ULONG GetDeviceError();
    virtual const char *GetApplicationLabel();
    // CK_RV, or CKR_KALVEX_CARD_NOT_INITIALIZED / CKR_KALVEX_CARD_NOT_ACTIVATED.
    virtual CK_RV CheckPresence();
    virtual CK_RV InitToken(const CK_UTF8CHAR *pin, CK_ULONG pinLength, const CK_UTF8CHAR *label);
    virtual CK_RV InitTokenFromConfig(const CK_UTF8CHAR *pin, CK_ULONG pinLength, const char *configFileName,
                                      const CK_UTF8CHAR *label);

    // PINs and login.
    virtual CK_OBJECT_HANDLE GetPinHandleForUser(CK_USER_TYPE userType);
    virtual CPkcs11Object *GetPinObject(CK_USER_TYPE userType);
    virtual CK_OBJECT_HANDLE GetHandleOfObject(CPkcs11Object *object);
    virtual CPkcs11Object *GetObjectOfHandle(CK_OBJECT_HANDLE handle);
    // CKU_SO when no object has the handle.
    virtual CK_USER_TYPE GetUserTypeOfHandle(CK_OBJECT_HANDLE handle);
    virtual CK_USER_TYPE GetUserTypeOfPin(CPkcs11Object *pinObject);
    // The base checks no PIN: the PIN's user type becomes the logged-in user.
    virtual CK_RV Login(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength);
    virtual CK_RV Logout();
    virtual CK_USER_TYPE GetLoggedInUser() final;
    virtual CK_RV LoginContextSpecific(CK_OBJECT_HANDLE keyHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength);
    // Fills the key-dependent part of a PIN prompt; the caller ignores the result.
    virtual CK_RV FillPinRequest(CK_OBJECT_HANDLE keyHandle, PinPromptInfo *request);
    virtual CK_RV GetPinList(PointerList &pins);
    virtual CK_RV GetPinInfo(CK_OBJECT_HANDLE pinHandle, CK_KALVEX_PIN_INFO *info);
    virtual CK_RV GetPinStatus(CK_OBJECT_HANDLE pinHandle, CK_ULONG *status);
    virtual CK_RV ChangePin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *oldPin, CK_ULONG oldLength,
                            const CK_UTF8CHAR *newPin, CK_ULONG newLength);
    virtual CK_RV UnblockPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *puk, CK_ULONG pukLength,
                             const CK_UTF8CHAR *newPin, CK_ULONG newLength);
    virtual CK_RV InitPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *protectingPin, CK_ULONG protectingLength,
                          const CK_UTF8CHAR *newPin, CK_ULONG newLength, const CK_UTF8CHAR *puk, CK_ULONG pukLength);

    // Token objects; `handle` is the one the application object chose.
    virtual CK_RV CreateObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle) = 0;
    virtual CK_RV GetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count) = 0;
    virtual CK_RV SetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count) = 0;
    virtual CK_RV DestroyObject(CK_OBJECT_HANDLE handle) = 0;
    // CKR_OK when the handle names a token object.
    virtual CK_RV CheckObjectHandle(CK_OBJECT_HANDLE handle) = 0;
    virtual CK_RV GetObjectSize(CK_OBJECT_HANDLE handle, CK_ULONG *size);
    // Appends the matching token objects to `objects`.
    virtual CK_RV FindObjects(CK_ATTRIBUTE *pTemplate, CK_ULONG count, PointerList &objects, bool clearFirst);

    // Handles of token objects.
    virtual CK_RV AssignHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle, bool force);
    virtual void AddHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle);
    // `handle` is 0 when the object has none.
    virtual CK_RV GetHandle(CPkcs11Object *object, CK_OBJECT_HANDLE *handle);
    virtual void RemoveHandle(CK_OBJECT_HANDLE handle);
    // `keepLiving`: drop only the handles whose objects are gone.
    virtual void PurgeHandles(bool keepLiving);

    // Cryptography; `flag` is a one-byte in/out value of the application object.
    virtual CK_RV SeedRandom(const CK_BYTE *seed, CK_ULONG length);
    virtual CK_RV GenerateRandom(CK_BYTE *buffer, CK_ULONG length);
    virtual CK_RV GenerateKeyPair(CK_MECHANISM_TYPE mechanismType, CK_ATTRIBUTE *publicTemplate,
                                  CK_ULONG publicCount, CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                                  CK_OBJECT_HANDLE publicHandle, CK_OBJECT_HANDLE privateHandle, CK_BYTE *flag);
    virtual CK_RV Sign(CK_MECHANISM_TYPE mechanismType, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data,
                       CK_ULONG dataLength, CK_BYTE *signature, CK_ULONG *signatureLength);
    virtual CK_RV Decrypt(CK_MECHANISM_TYPE mechanismType, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data,
                          CK_ULONG dataLength, CK_BYTE *output, CK_ULONG *outputLength);

    // The card line's vendor operations.
    virtual CK_RV TerminateTokenUsage(const CK_UTF8CHAR *pin, CK_ULONG pinLength);
    virtual CK_RV ActivateTokenQualifiedPart(CK_ULONG kind, CK_FLAGS flags);
    virtual CK_RV GetQualifiedPartCharacteristics(CK_ULONG kind, CK_FLAGS *flags);
    virtual CK_RV GetTokenData(CK_ULONG dataType, CK_BYTE *buffer, CK_ULONG *length);
    virtual CK_RV SetTokenData(CK_ULONG dataType, const CK_BYTE *data, CK_ULONG length);

    // Kept by the application object; 0 and CK_UNAVAILABLE_INFORMATION as a
    // maximum mean "no limit".
    CK_ULONG openSessions = 0;
    CK_ULONG openRwSessions = 0;
    CK_ULONG maxSessions = CK_UNAVAILABLE_INFORMATION;
    CK_ULONG maxRwSessions = CK_UNAVAILABLE_INFORMATION;
    // The CK_TOKEN_INFO flags last reported by GetTokenInfo.
    CK_FLAGS tokenFlags = 0;

protected:
    CK_USER_TYPE m_loggedInUser = kNoUser;
};
