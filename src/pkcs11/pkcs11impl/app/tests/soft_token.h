#pragma once

// Test support: a software token over OpenSSL keys behind the reader desk,
// so the application object can be driven without a card.

#include <openssl/evp.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/object_handle_table.h"
#include "app/tokendesk.h"
#include "p11object.h"
#include "src/pkcs11/pkcs11impl/token/token.h"

struct SoftPin {
    std::string value;
    CK_ULONG triesLeft = 3;
    CK_ULONG maxTries = 3;
    bool initialized = true;
    std::unique_ptr<CPkcs11Object> object;  // the PIN object
};

class SoftToken : public CPkcs11Token {
public:
    // Handles of the objects it was made with are given by the application
    // object on first use.
    explicit SoftToken(const std::string &label);
    ~SoftToken() override;

    CK_RV GetTokenInfo(CK_TOKEN_INFO *info) override;
    CK_RV GetMechanismList(CK_MECHANISM_TYPE *list, CK_ULONG *count) override;
    CK_RV GetMechanismInfo(CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info) override;
    CK_RV CheckMechanism(CK_MECHANISM_TYPE type, CK_FLAGS usage) override;
    bool HasChanged() override { return changedFlag; }
    void AcknowledgeChange() override { changedFlag = false; }
    CK_RV CheckPresence() override
    {
        ++presenceCalls;
        return presence;
    }

    CPkcs11Object *GetPinObject(CK_USER_TYPE userType) override;
    CK_OBJECT_HANDLE GetHandleOfObject(CPkcs11Object *object) override { return m_handles.HandleOf(object); }
    CPkcs11Object *GetObjectOfHandle(CK_OBJECT_HANDLE handle) override;
    CK_USER_TYPE GetUserTypeOfPin(CPkcs11Object *pinObject) override;
    CK_RV Login(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength) override;
    CK_RV Logout() override;
    CK_RV LoginContextSpecific(CK_OBJECT_HANDLE keyHandle, const CK_UTF8CHAR *pin, CK_ULONG pinLength) override;
    CK_RV ChangePin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *oldPin, CK_ULONG oldLength,
                    const CK_UTF8CHAR *newPin, CK_ULONG newLength) override;
    CK_RV InitPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *, CK_ULONG, const CK_UTF8CHAR *newPin,
                  CK_ULONG newLength, const CK_UTF8CHAR *, CK_ULONG) override;
    // The PIN list in the token's order: the SO PIN before the user PIN.
    CK_RV GetPinList(PointerList &pins) override;
    CK_RV GetPinInfo(CK_OBJECT_HANDLE pinHandle, CK_KALVEX_PIN_INFO *info) override;
    CK_RV GetPinStatus(CK_OBJECT_HANDLE pinHandle, CK_ULONG *status) override;
    // The SO PIN unblocks the user PIN.
    CK_RV UnblockPin(CK_OBJECT_HANDLE pinHandle, const CK_UTF8CHAR *puk, CK_ULONG pukLength,
                     const CK_UTF8CHAR *newPin, CK_ULONG newLength) override;
    CK_RV ActivateTokenQualifiedPart(CK_ULONG kind, CK_FLAGS flags) override;
    CK_RV GetQualifiedPartCharacteristics(CK_ULONG kind, CK_FLAGS *flags) override;
    CK_RV GetTokenData(CK_ULONG dataType, CK_BYTE *buffer, CK_ULONG *length) override;
    CK_RV SetTokenData(CK_ULONG dataType, const CK_BYTE *data, CK_ULONG length) override;

    CK_RV CreateObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle) override;
    CK_RV GetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count) override;
    CK_RV SetAttributeValue(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE *pTemplate, CK_ULONG count) override;
    CK_RV DestroyObject(CK_OBJECT_HANDLE handle) override;
    CK_RV CheckObjectHandle(CK_OBJECT_HANDLE handle) override;
    CK_RV FindObjects(CK_ATTRIBUTE *pTemplate, CK_ULONG count, PointerList &objects, bool clearFirst) override;
    CK_RV AssignHandle(CPkcs11Object *object, CK_OBJECT_HANDLE handle, bool force) override;
    CK_RV GetHandle(CPkcs11Object *object, CK_OBJECT_HANDLE *handle) override;
    void PurgeHandles(bool keepLiving) override;

    CK_RV GenerateRandom(CK_BYTE *buffer, CK_ULONG length) override;
    CK_RV GenerateKeyPair(CK_MECHANISM_TYPE mechanismType, CK_ATTRIBUTE *publicTemplate, CK_ULONG publicCount,
                          CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount, CK_OBJECT_HANDLE publicHandle,
                          CK_OBJECT_HANDLE privateHandle, CK_BYTE *flag) override;
    CK_RV Sign(CK_MECHANISM_TYPE mechanismType, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data, CK_ULONG dataLength,
               CK_BYTE *signature, CK_ULONG *signatureLength) override;
    CK_RV Decrypt(CK_MECHANISM_TYPE mechanismType, CK_OBJECT_HANDLE keyHandle, const CK_BYTE *data,
                  CK_ULONG dataLength, CK_BYTE *output, CK_ULONG *outputLength) override;

    // Adds a key pair (RSA-2048 or P-256) with the given id and label; the
    // private key needs its PIN before each use with `alwaysAuthenticate`.
    void AddKeyPair(bool rsa, const std::string &id, const std::string &label, bool alwaysAuthenticate);
    // The same with a key of the caller's (the token takes that reference).
    void AddKey(EVP_PKEY *key, const std::string &id, const std::string &label, bool alwaysAuthenticate);
    // A self-signed certificate of the first key, stored without a label.
    void AddCertificate(const std::string &commonName);
    EVP_PKEY *KeyOf(const std::string &id) const;

    CK_RV presence = CKR_OK;
    bool changedFlag = false;
    int presenceCalls = 0;
    std::string label;
    SoftPin userPin, soPin;
    // Token data items by type.
    std::map<CK_ULONG, std::string> tokenData;
    // The kind and flags of the last activation of the qualified part.
    CK_ULONG activatedKind = 0;
    CK_FLAGS activatedFlags = 0;
    // Calls of Sign that ran at the same time as another one.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> signCalls{0};
    // Objects the token could not make for itself.
    std::vector<CK_RV> setupErrors;
    // Key pairs made by GenerateKeyPair (a reference of each key is held).
    struct GeneratedKey {
        std::string id, label;
        EVP_PKEY *key;
    };
    std::vector<GeneratedKey> generated;
    // Called after a key pair is generated or a PIN changed.
    std::function<void(SoftToken &)> stateChanged;

private:
    CPkcs11Object *objectOf(CK_OBJECT_HANDLE handle) const;
    bool visible(CPkcs11Object *object) const;
    CK_RV addObject(CK_ATTRIBUTE *pTemplate, CK_ULONG count, CK_OBJECT_HANDLE handle, EVP_PKEY *key);
    CK_USER_TYPE pinUser(CK_OBJECT_HANDLE handle);
    CK_RV checkPin(SoftPin &pin, const CK_UTF8CHAR *value, CK_ULONG length);

    std::vector<std::unique_ptr<CPkcs11Object>> m_objects;
    std::map<CPkcs11Object *, EVP_PKEY *> m_keys;
    std::map<std::string, EVP_PKEY *> m_keysById;
    ObjectHandleTable m_handles;
    CK_OBJECT_HANDLE m_contextKey = 0;  // key authenticated for its next use
};

// The reader desk's card layer for tests: named readers, each with a number
// of card applications, each application a SoftToken made by `factory`.
class SoftDesk : public STokenDeskBackend {
public:
    struct Reader {
        std::string name;
        int applications = 1;
        std::uint32_t flags = 0;
    };
    std::vector<Reader> readers;
    // Makes the token of one application; the desk hands ownership to the slot.
    std::function<SoftToken *(const std::string &reader, int application)> factory;
    std::vector<SoftToken *> made;

    ScStatus RefreshReaderList(SCReaderInfoList &list) override;
    ScStatus RefreshReaderInfo(SCReaderInfo &reader, int applicationIndex, bool reread) override;
    CPkcs11Token *CreateToken(const char *readerName, int applicationIndex) override;
    void FillSlotInfo(const char *readerName, int applicationIndex, CK_SLOT_INFO *info) override;
};
