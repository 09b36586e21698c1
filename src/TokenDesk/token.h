#pragma once

// The card tree's node of the token in one PKCS#11 slot: its token
// information, its objects in five lists by class with the links between
// keys and certificates, login and PIN operations, the card line's token
// data, the CSP data object's container assignments and its rows. It names
// its slot to the device by the slot index (the position in the module's
// slot list).

#include <cstdint>
#include <vector>

#include "libutils/src/ptrlist.h"
#include "pkcs11.h"
#include "src/TokenDesk/cardobjectinfo.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/cspdataobj.h"
#include "src/TokenDesk/dataobj.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/objectinfo.h"

class PrivateKeyInfo;
class Slot;
class SubPubKeyInfo;

// Node kind code of a token (a reader answers 1).
inline constexpr int kKindToken = 2;
// Token::CountObjects over all five lists.
inline constexpr int kCountAllObjects = 0x1000;

class Token : public ObjectInfo, public CardObjectOwner {
public:
    // The card line's token data (declaration order of its attributes).
    static constexpr int kTokenDataCount = 9;
    struct TokenDataValue {
        CK_ATTRIBUTE_TYPE type = 0;
        bool present = false;  // false: absent or unread
        std::vector<std::uint8_t> value;
    };

    Token();
    ~Token() override;

    // ObjectInfo
    void BuildProperties() override;
    int GetImageIndex() override;
    int GetKind() override { return kKindToken; }
    // 1 when the token information was read or the slot holds no token; 0
    // on a read error or without a device.
    int ReadFromCard() override;

    // CardObjectOwner
    int GetSlotIndex() const override { return static_cast<int>(slotIndex); }
    CString GetDefaultContainerName() const override { return defaultContainerName; }

    // ---- reading, lists, links
    void Clear();
    int ReadObjects();
    int AddCertificates(const CK_OBJECT_HANDLE *handles, std::size_t count);
    int AddPrivateKeys(const CK_OBJECT_HANDLE *handles, std::size_t count);
    int AddPublicKeys(const CK_OBJECT_HANDLE *handles, std::size_t count);
    int AddDataObjects(const CK_OBJECT_HANDLE *handles, std::size_t count);
    int AddSecretKeys(const CK_OBJECT_HANDLE *handles, std::size_t count);
    int LinkObject(CardObjectInfo *node, bool onlyUnlinked);

    // ---- lookups
    CardObjectInfo *FindObject(CK_OBJECT_HANDLE handle) const;
    PublKey *FindPublicKeyForCertificate(CertificateObj &certificate) const;
    PublKey *FindPublicKeyForX509(SignedCertificate &certificate) const;
    PublKey *FindPublicKeyForPrivateKey(PrvKey &key, bool onlyUnlinked) const;
    PublKey *FindPublicKeyForKeyFile(PrivateKeyInfo &keyFile) const;
    PrvKey *FindPrivateKeyForCertificate(CertificateObj &certificate) const;
    PrvKey *FindPrivateKeyForPublicKeyInfo(SubPubKeyInfo &info) const;
    PrvKey *FindPrivateKeyForPublicKeyInfo(SignedCertificate &certificate) const;
    PrvKey *FindPrivateKeyForPublicKey(PublKey &key, bool onlyUnlinked) const;
    PrvKey *FindPrivateKeyForKeyFile(PrivateKeyInfo &keyFile) const;
    PrvKey *FindPrivateKeyById(const std::uint8_t *id, std::size_t length) const;
    PrvKey *FindPrivateKeyByContainerName(const CString &name, int keySpec) const;
    CertificateObj *FindCertificateByX509(SignedCertificate &certificate) const;
    CertificateObj *FindCertificateForPrivateKey(PrvKey &key, CertificateObj *start) const;
    CertificateObj *FindCertificateForKeyFile(PrivateKeyInfo &keyFile, CertificateObj *start) const;
    CertificateObj *FindCertificateByHash(const std::uint8_t *hash, std::size_t length, CertificateObj *start) const;
    CertificateObj *FindCertificateByContainerName(const CString &name, int keySpec, CertificateObj *start) const;
    // The same two rules over one key's certificate list.
    static CertificateObj *FindCertificateByHash(const std::vector<CertificateObj *> &list, const std::uint8_t *hash,
                                                 std::size_t length, CertificateObj *start);
    static CertificateObj *FindCertificateByContainerName(const std::vector<CertificateObj *> &list,
                                                          const CString &name, int keySpec, CertificateObj *start);

    // ---- deletion (1 done, 0 failed or without a device)
    int DeleteCertificate(CertificateObj *certificate, bool withKeys);
    int DeletePrivateKey(PrvKey *key, bool withRelated);
    int DeletePublicKey(PublKey *key, bool withRelated);
    int DeleteDataObject(DataObj *object);
    int DeleteSecretKey(SecretKeyObj *key);
    int DeleteAllObjects();

    // ---- counting; `total` (optional) gets the sizes
    std::uint32_t CountObjects(int kind, std::uint32_t *total = nullptr) const;
    std::uint32_t CountCertificates(long keyType, std::uint32_t *total = nullptr) const;
    std::uint32_t CountCertificatesWithPrivateKey(long keyType, std::uint32_t *total = nullptr) const;
    std::uint32_t CountPrivateKeys(long keyType, std::uint32_t *total = nullptr) const;
    std::uint32_t CountPrivateKeysWithCertificates(long keyType, std::uint32_t *total = nullptr) const;
    std::uint32_t CountPublicKeys(long keyType, std::uint32_t *total = nullptr) const;
    std::uint32_t CountSecretKeys(long keyType, std::uint32_t *total = nullptr) const;
    std::uint32_t CountDataObjects(std::uint32_t *total = nullptr) const;

    // ---- derived states
    bool IsPresent() const { return present != 0; }
    bool IsUnrecognized() const { return unrecognized != 0; }
    bool IsInitialized() const { return initialized != 0; }
    bool IsLoggedIn(std::int64_t type = -1) const { return userType != -1 && (type == -1 || type == userType); }
    bool IsInactive() const;
    // The card line's token data was read (at least one item answered).
    bool HasVendorInfo() const { return activationInfo == 1; }
    // The card stays inactive after an initialisation and is activated
    // later (CKA_KALVEX_ACTIVATE_FOLLOWS_INITIALIZE set).
    bool SupportsActivation() const;

    // ---- login, PINs, activation
    int RefreshLoginState();
    CK_RV Login(const std::uint8_t *pin, CK_ULONG length, CK_USER_TYPE type);
    CK_RV LoginWide(const char16_t *pin, int length, CK_USER_TYPE type);
    CK_RV Logout();
    std::int64_t GetLoggedInUserType() const { return userType; }
    CK_RV ChangePin(int pinIndex, const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                    CK_ULONG newLength);
    CK_RV InitPin(int pinIndex, const std::uint8_t *protecting, CK_ULONG protectingLength,
                  const std::uint8_t *newPin, CK_ULONG newLength, const std::uint8_t *puk, CK_ULONG pukLength);
    CK_RV InitPinWide(int pinIndex, const char16_t *protecting, int protectingLength, const char16_t *newPin,
                      int newLength, const char16_t *puk, int pukLength);
    CK_RV UnblockPin(int pinIndex, const std::uint8_t *puk, CK_ULONG pukLength, const std::uint8_t *newPin,
                     CK_ULONG newLength);
    std::int32_t InitToken(const char *soPin, const char *label);
    std::int32_t InitTokenWide(const char16_t *soPin, const char16_t *label);
    std::int32_t MarkActivated();
    int MakeRandomDigits(CString &out);
    int ReadTokenInfo();
    const CK_MECHANISM_TYPE *GetMechanisms(CK_ULONG &count);
    bool SupportsMechanism(CK_MECHANISM_TYPE type);
    int ReadActivationInfo();
    int IsMakerToken();
    bool HasQualifiedObject() const;
    void ReadQualifiedPartState();
    void UpdateStateRows();
    // The stored token-data value, null when absent.
    const TokenDataValue *GetTokenData(CK_ATTRIBUTE_TYPE type) const;

    // ---- the CSP data object
    int ApplyCspDataObject();
    int RefreshCspAssignments(bool reapply);
    int RebuildCspDataObject(bool write);
    int WriteCspDataObject();
    int MakeContainerName(SubPubKeyInfo &info, CString &name);
    int GetContainerNameChoices(std::vector<std::string> &names);
    // The label, or label ":" serial number (by the configured CSP name).
    CString GetDefaultName() const;
    CString GetLabelText() const { return label; }
    // The label field decoded.
    CString DecodedLabel() const;

    CK_TOKEN_INFO tokenInfo{};
    CString label = EmptyCString();
    CSPDataObj_v11 cspRecord;
    DataObj *cspObjectNode = nullptr;         // not owned
    PrvKey *exchangeKey = nullptr;            // not owned
    PrvKey *signatureKey = nullptr;           // not owned
    CertificateObj *exchangeCertificate = nullptr;   // not owned
    CertificateObj *signatureCertificate = nullptr;  // not owned
    CString defaultContainerName = EmptyCString();
    TypedPointerList<CertificateObj> certificates{1};
    TypedPointerList<PublKey> publicKeys{1};
    TypedPointerList<PrvKey> privateKeys{1};
    TypedPointerList<DataObj> dataObjects{1};
    TypedPointerList<SecretKeyObj> secretKeys{1};
    std::uint32_t slotIndex = 0;
    std::uint8_t present = 1;
    void *treeItem = nullptr;
    CString readError = EmptyCString();
    Slot *slot = nullptr;  // not owned
    std::uint32_t qualifiedPartState = 0;
    std::uint32_t slotFlags = 0;
    std::int64_t userType = -1;
    std::uint8_t unrecognized = 0;
    std::uint8_t initialized = 1;
    std::vector<CK_MECHANISM_TYPE> mechanisms;
    // The module refused the mechanism list (cached until Clear).
    bool mechanismsRefused = false;
    TokenDataValue tokenData[kTokenDataCount];
    ObjectProperties *stateRow = nullptr;    // not owned
    ObjectProperties *objectsRow = nullptr;  // not owned
    std::int32_t activationInfo = -1;

private:
    template <class Node>
    int AddNodes(TypedPointerList<Node> &list, const CK_OBJECT_HANDLE *handles, std::size_t count);
    void ClearDesignationsOf(const CardObjectInfo *node);
    bool IsUserOrAgentLoggedIn() const;
    int LinkPrivateKey(PrvKey &key, bool onlyUnlinked);
    int LinkPublicKey(PublKey &key, bool onlyUnlinked);
    int LinkCertificate(CertificateObj &certificate);
    int DestroyOnCard(CardObjectInfo &node, const char *title);
    void ResetTokenData();
    void AddObjectsRows();
    bool MakeKeyContainerName(PrvKey &key, CString &name);
    bool MakeCertificateContainerName(CertificateObj &certificate, CString &name);
};

