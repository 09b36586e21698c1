#pragma once

// The card manager's one access object to one PKCS#11 module: loading and
// initialisation, one session per slot, PINs (the card line's vendor PIN
// list or two built-in entries), objects, key templates, signing and the
// card line's token extensions. Every operation answers a device result
// code (p11result.h); 1 leaves the module's CK_RV in GetLastRv. GUI thread
// only; the device holds no lock.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "pkcs11.h"
#include "pkcs11/pkcs11module.h"
#include "src/TokenDesk/p11result.h"

class MemFile;

namespace tokendesk {

// A byte string the caller lends to one call; null or empty: absent.
struct ByteView {
    const std::uint8_t *data = nullptr;
    CK_ULONG length = 0;
    bool empty() const { return data == nullptr || length == 0; }
};

// A CK_ULONG attribute value as modules write it: 4 or sizeof(CK_ULONG)
// bytes in host order. False for any other length.
bool UlongFromAttributeValue(const std::uint8_t *value, CK_ULONG length, CK_ULONG &out);

// One slot's PINs: the module's list or the two built-in entries. The four
// arrays have `capacity` as their length; `count` entries are in use.
struct PinList {
    std::vector<CK_ULONG> handles;
    std::vector<CK_KALVEX_PIN_INFO> infos;
    std::vector<std::int32_t> statuses;
    std::vector<CK_RV> statusRvs;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    bool builtIn = false;

    // Index of the first entry with user flag 1 (FindUserPin) or 0
    // (FindAdminPin), else -1.
    int FindUserPin() const;
    int FindAdminPin() const;
};

// An entry as newly allocated arrays hold it.
CK_KALVEX_PIN_INFO FreshPinInfo();

class P11Device {
public:
    static constexpr std::size_t kMaxPathLength = 259;
    static constexpr std::uint32_t kPinListCapacity = 10;
    static constexpr int kFindBatch = 25;
    static constexpr CK_ULONG kFirstAttributeBuffer = 4096;
    // Lengths and counts a module may report; beyond them the device does
    // not allocate (E_P11D_NO_MEMORY).
    static constexpr CK_ULONG kMaxValueLength = 16UL << 20;
    static constexpr CK_ULONG kMaxListCount = 1UL << 16;

    P11Device();
    ~P11Device();
    P11Device(const P11Device &) = delete;
    P11Device &operator=(const P11Device &) = delete;

    // ---- loading and initialisation
    // Replaces the parameter string passed in pReserved (null: none).
    bool SetInitParams(const char16_t *params);
    const char16_t *GetInitParams() const;
    // Unloads, then loads and initialises the module at `path` (null:
    // unload only).
    std::int32_t LoadModule(const char16_t *path);
    // Forgets the vendor part, then LoadModule.
    std::int32_t Reload(const char16_t *path);
    bool IsInitialized() const { return initialised_ != 0; }
    bool HasModule() const { return module_.isOpen(); }
    // The path of the initialised module, empty otherwise.
    const char16_t *GetModulePath() const { return modulePath_; }
    // Why the last load failed (the loader's message), empty after a load.
    const std::string &GetLoadError() const { return module_.loadError(); }
    // manufacturer and description: 33 bytes each, blanks trimmed.
    std::int32_t GetLibraryInfo(int &cryptokiMajor, int &cryptokiMinor, char *manufacturer, char *description,
                                int &libraryMajor, int &libraryMinor);
    bool IsVendorModule();
    int BindPinFunctions();
    int BindTokenFunctions();
    CK_RV GetLastRv() const { return lastRv_; }
    // Puts back a CK_RV remembered before a tolerated failure.
    void SetLastRv(CK_RV rv) { lastRv_ = rv; }

    // ---- result texts
    // 0: "Operacja wykonana pomyślnie"; 1: CkrText of the last rv; else ErrorName.
    QString GetErrorText(std::int32_t code) const;

    // ---- slots, mechanisms, sessions and login
    std::int32_t ReadSlotList(bool tokenPresent);
    std::uint32_t GetSlotCount() const { return static_cast<std::uint32_t>(slotList_.size()); }
    std::int32_t GetSlotInfo(int index, CK_SLOT_INFO *info);
    std::int32_t GetTokenInfo(int index, CK_TOKEN_INFO *info);
    std::int32_t GetSlotId(int index, CK_SLOT_ID *id) const;
    std::int32_t GetMechanismList(int index, CK_MECHANISM_TYPE *list, CK_ULONG *count);
    std::int32_t GetMechanismInfo(int index, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info);
    std::int32_t OpenSession(int index, bool readOnly);
    std::int32_t CloseSession(int index, bool forgetOnly);
    bool GetSessionInfo(int index, CK_SESSION_INFO *info);
    int GetSessionState(int index) const;
    std::int32_t Login(int index, const std::uint8_t *pin, CK_ULONG length, CK_USER_TYPE userType);
    std::int32_t Logout(int index);
    std::int32_t InitToken(int index, const std::uint8_t *soPin, CK_ULONG length, const char *label);
    std::int32_t GenerateRandom(int index, std::uint8_t *buffer, CK_ULONG length);

    // ---- PIN lists and PIN management
    std::int32_t ReadPinLists();
    std::int32_t ReadPinList(int slot);
    const PinList *GetPinList(int slot) const;
    std::int32_t GetPinStatus(int slot, int pin);
    std::int32_t ChangePin(int slot, int pin, const std::uint8_t *oldPin, CK_ULONG oldLength,
                           const std::uint8_t *newPin, CK_ULONG newLength);
    std::int32_t InitPin(int slot, int pin, const std::uint8_t *protecting, CK_ULONG protectingLength,
                         const std::uint8_t *newPin, CK_ULONG newLength, const std::uint8_t *puk, CK_ULONG pukLength);
    std::int32_t UnblockPin(int slot, int pin, const std::uint8_t *puk, CK_ULONG pukLength, const std::uint8_t *newPin,
                            CK_ULONG newLength);
    std::int32_t SetPin(int slot, const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                        CK_ULONG newLength);
    std::int32_t ChangeSoPin(int slot, const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                             CK_ULONG newLength);
    std::int32_t InitUserPin(int slot, const std::uint8_t *soPin, CK_ULONG soLength, const std::uint8_t *newPin,
                             CK_ULONG newLength);
    std::int32_t InitUserPinWide(int slot, const char16_t *soPin, int soLength, const char16_t *newPin,
                                 int newLength);

    // ---- object search, attributes and object creation
    // Handles of every match; empty when nothing matched.
    std::int32_t FindObjects(int slot, CK_ATTRIBUTE *tmpl, CK_ULONG count, std::vector<CK_OBJECT_HANDLE> &found);
    // keyType -1 leaves CKA_KEY_TYPE out (certificateType likewise).
    std::int32_t FindPrivateKeys(int slot, std::vector<CK_OBJECT_HANDLE> &found, long keyType = -1,
                                 bool privateOnly = false, const char *label = nullptr, ByteView id = {},
                                 ByteView subject = {});
    std::int32_t FindPublicKeys(int slot, std::vector<CK_OBJECT_HANDLE> &found, long keyType = -1,
                                bool privateOnly = false, const char *label = nullptr, ByteView id = {},
                                ByteView subject = {});
    std::int32_t FindCertificates(int slot, std::vector<CK_OBJECT_HANDLE> &found, long certificateType = -1,
                                  bool privateOnly = false, const char *label = nullptr, ByteView subject = {},
                                  ByteView id = {}, ByteView issuer = {}, ByteView serial = {});
    std::int32_t FindDataObjects(int slot, std::vector<CK_OBJECT_HANDLE> &found, bool privateOnly = false,
                                 const char *label = nullptr);
    std::int32_t FindSecretKeys(int slot, std::vector<CK_OBJECT_HANDLE> &found, long keyType = -1,
                                bool privateOnly = false, const char *label = nullptr, ByteView id = {});
    std::int32_t GetAttribute(int slot, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                              std::vector<std::uint8_t> &value);
    std::int32_t GetAttributes(int slot, CK_OBJECT_HANDLE object, CK_ATTRIBUTE *tmpl, CK_ULONG count);
    std::int32_t SetAttribute(int slot, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, const void *value,
                              CK_ULONG length);
    std::int32_t DestroyObject(int slot, CK_OBJECT_HANDLE object);
    std::int32_t GetObjectSize(int slot, CK_OBJECT_HANDLE object, CK_ULONG *size);
    std::int32_t CreateDataObject(int slot, CK_OBJECT_HANDLE *handle, const char *label, bool modifiable,
                                  bool isPrivate, const char *application, ByteView value, ByteView objectId);
    std::int32_t WriteCspDataObject(int slot, CK_OBJECT_HANDLE *handle, MemFile &encoded, bool isPrivate);
    // isPrivate and modifiable: -1 leaves the attribute out.
    std::int32_t CreateCertificate(int slot, CK_OBJECT_HANDLE *handle, ByteView certificate, ByteView subject,
                                   const char *label, ByteView id, ByteView issuer, ByteView serial, int isPrivate,
                                   int modifiable);

    // ---- key generation and key import. Flags: -1 leaves the attribute
    // out, else TRUE (non-zero) or FALSE (0).
    std::int32_t GenerateRsaKeyPair(int slot, CK_ULONG modulusBits, ByteView publicExponent, bool sign, bool decrypt,
                                    const char *label, ByteView id, ByteView subject, int publicToken,
                                    int modifiable, CK_OBJECT_HANDLE *privateKey, CK_OBJECT_HANDLE *publicKey);
    std::int32_t GenerateEcKeyPair(int slot, ByteView ecParams, int sign, const char *label, ByteView id,
                                   ByteView subject, int publicToken, int modifiable, CK_OBJECT_HANDLE *privateKey,
                                   CK_OBJECT_HANDLE *publicKey);
    std::int32_t GenerateDsaKeyPair(int slot, ByteView prime, ByteView subprime, ByteView base, int sign,
                                    const char *label, ByteView id, ByteView subject, int publicToken,
                                    int modifiable, CK_OBJECT_HANDLE *privateKey, CK_OBJECT_HANDLE *publicKey);
    std::int32_t GenerateDhKeyPair(int slot, ByteView prime, ByteView base, int usage, const char *label, ByteView id,
                                   ByteView subject, int publicToken, int modifiable, CK_OBJECT_HANDLE *privateKey,
                                   CK_OBJECT_HANDLE *publicKey);
    std::int32_t CreateRsaPrivateKey(int slot, ByteView modulus, ByteView publicExponent, ByteView privateExponent,
                                     ByteView prime1, ByteView prime2, ByteView exponent1, ByteView exponent2,
                                     ByteView coefficient, int sign, int decrypt, const char *label, ByteView id,
                                     ByteView subject, int isPrivate, int modifiable, CK_OBJECT_HANDLE *handle);
    std::int32_t CreateRsaPublicKey(int slot, ByteView modulus, ByteView publicExponent, const char *label,
                                    ByteView id, ByteView subject, int isPrivate, int modifiable,
                                    CK_OBJECT_HANDLE *handle);
    std::int32_t CreateEcPrivateKey(int slot, ByteView value, ByteView ecParams, int sign, const char *label,
                                    ByteView id, ByteView subject, int isPrivate, int modifiable,
                                    CK_OBJECT_HANDLE *handle);
    std::int32_t CreateEcPublicKey(int slot, ByteView ecPoint, ByteView ecParams, int verify, const char *label,
                                   ByteView id, ByteView subject, int isPrivate, int modifiable,
                                   CK_OBJECT_HANDLE *handle);
    std::int32_t CreateDsaPrivateKey(int slot, ByteView value, ByteView prime, ByteView subprime, ByteView base,
                                     int sign, const char *label, ByteView id, ByteView subject, int isPrivate,
                                     int modifiable, CK_OBJECT_HANDLE *handle);
    std::int32_t CreateDsaPublicKey(int slot, ByteView value, ByteView prime, ByteView subprime, ByteView base,
                                    int verify, const char *label, ByteView id, ByteView subject, int isPrivate,
                                    int modifiable, CK_OBJECT_HANDLE *handle);

    // ---- signing on the card; a null signature asks for the length.
    std::int32_t Sign(int slot, CK_OBJECT_HANDLE key, CK_MECHANISM *mechanism, const std::uint8_t *data,
                      CK_ULONG length, std::uint8_t *signature, CK_ULONG *signatureLength,
                      const std::uint8_t *pin = nullptr, CK_ULONG pinLength = 0);
    CK_OBJECT_HANDLE GetActiveOperationKey() const { return activeKey_; }

    // ---- the card line's token extensions
    std::int32_t GetQualifiedPartCharacteristics(int slot, CK_ULONG *flags);
    std::int32_t GetTokenData(int slot, CK_ATTRIBUTE_TYPE type, std::uint8_t *buffer, CK_ULONG *length);
    std::int32_t SetTokenData(int slot, CK_ATTRIBUTE_TYPE type, const std::uint8_t *buffer, CK_ULONG length);
    std::int32_t IsMakerToken(int slot);
    std::int32_t GetQualifiedFlag(int slot, CK_OBJECT_HANDLE object, std::int32_t *value);

private:
    void *Symbol(const char *name) const;
    void Unload();
    std::int32_t Initialise();
    bool SlotValid(int index) const;
    std::int32_t SlotGuard(int index) const;
    std::int32_t SessionGuard(int index) const;
    std::int32_t PinGuard(int slot, int pin) const;
    std::int32_t UseBuiltInPins(int slot);
    std::int32_t ReadVendorPins(int slot, PinList &list);
    std::int32_t SoSession(int slot, const std::uint8_t *soPin, CK_ULONG soLength, const std::uint8_t *newPin,
                           CK_ULONG newLength, bool changeSoPin);
    std::int32_t CreateObject(int slot, CK_ATTRIBUTE *tmpl, CK_ULONG count, CK_OBJECT_HANDLE *handle);
    std::int32_t GenerateKeyPair(int slot, CK_MECHANISM_TYPE mechanism, CK_ATTRIBUTE *publicTemplate,
                                 CK_ULONG publicCount, CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                                 CK_OBJECT_HANDLE *privateKey, CK_OBJECT_HANDLE *publicKey);

    // Generic part.
    std::int32_t initialised_ = 0;
    char16_t modulePath_[kMaxPathLength + 1] = {};
    std::u16string initParams_;
    bool hasInitParams_ = false;
    CK_OBJECT_HANDLE activeKey_ = 0;
    std::vector<CK_SLOT_ID> slotList_;
    std::vector<CK_SESSION_HANDLE> sessionHandles_;
    std::vector<std::int32_t> sessionStates_;
    Pkcs11Module module_;
    CK_RV lastRv_ = CKR_OK;

    // Vendor part.
    bool pinFunctionsBound_ = false;
    int vendorModule_ = -1;
    CK_KALVEX_PKCS11_GetPinList getPinList_ = nullptr;
    CK_KALVEX_PKCS11_GetPinInfo getPinInfo_ = nullptr;
    CK_KALVEX_PKCS11_GetPinStatus getPinStatus_ = nullptr;
    CK_KALVEX_PKCS11_InitPin initPin_ = nullptr;
    CK_KALVEX_PKCS11_ChangePin changePin_ = nullptr;
    CK_KALVEX_PKCS11_UnblockPin unblockPin_ = nullptr;
    CK_KALVEX_PKCS11_GetQualifiedPartCharacteristics getQualifiedPart_ = nullptr;
    CK_KALVEX_PKCS11_GetTokenData getTokenData_ = nullptr;
    CK_KALVEX_PKCS11_SetTokenData setTokenData_ = nullptr;
    std::vector<PinList> pinLists_;
};

}  // namespace tokendesk
