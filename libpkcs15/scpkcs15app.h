#pragma once

// One PKCS#15 application on a card: the DF that a record of EF(DIR) names,
// with its EF(ODF) and EF(TokenInfo), the directory-file objects of the
// nine ODF choices, its security references and the PINs verified on it.

#include <cstddef>
#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/objectattr.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15odf.h"
#include "libpkcs15/scpkcs15tokeninfo.h"
#include "libsmartcard/sc_profile.h"
#include "libutils/src/ptrlist.h"

// Bits of the application state.
constexpr std::uint32_t SC_PKCS15_APP_MODIFIABLE = 0x0001;
constexpr std::uint32_t SC_PKCS15_APP_OWN_PROFILE = 0x0002;
constexpr std::uint32_t SC_PKCS15_APP_LOADED = 0x0010;
constexpr std::uint32_t SC_PKCS15_APP_PATHS_SET = 0x0020;
constexpr std::uint32_t SC_PKCS15_APP_TOKEN_FLAG = 0x0100;
constexpr std::uint32_t SC_PKCS15_APP_SKIP_OTHERS = 0xC000;

// Kinds of PIN GetAuthObjectInfo looks for.
constexpr int SC_PKCS15_USER_PIN = 0;
constexpr int SC_PKCS15_SO_PIN = 1;
constexpr int SC_PKCS15_USER_PUK = 2;

// Methods of FindCertificateForKey and FindPublicKeyForKey.
constexpr std::uint32_t SC_PKCS15_MATCH_PUBLIC_KEY = 0x1;
constexpr std::uint32_t SC_PKCS15_MATCH_KEY_HASH = 0x2;
constexpr std::uint32_t SC_PKCS15_MATCH_SUBJECT_KEY_ID = 0x4;
constexpr std::uint32_t SC_PKCS15_MATCH_ID = 0x8;

// Whether `oid` marks an application built to one of the card line's own profiles.
bool IsOwnProfileOid(const ASNobjectId &oid);

// An INTEGER read as a signed value; -1 above a non-zero `upperBound` or
// when it does not fit 64 bits.
std::int64_t scPkcs15ReadInteger(ASNinteger &value, std::int64_t upperBound);

// Mode bits of FindDirectoryFile.
constexpr std::uint32_t SC_PKCS15_DIRFILE_USER_WRITABLE = 0x1;
constexpr std::uint32_t SC_PKCS15_DIRFILE_ADMIN = 0x2;

class ASNPkcs15TokenInfo;
class SCFileHeaderList;

class SCPkcs15App final : public SCPkcs15AppInterface {
public:
    using DirectoryFileList = TypedPointerList<SCPkcs15PathObjectInfo>;

    // A PIN as presented to the card, kept for re-use; the copy is wiped
    // whenever it is released.
    class VerifiedPin {
    public:
        VerifiedPin() = default;
        VerifiedPin(const VerifiedPin &) = delete;
        VerifiedPin &operator=(const VerifiedPin &) = delete;
        ~VerifiedPin();

        // A negative length is measured with the string length of `pin`; a
        // null pin keeps no copy. False (old copy kept) without memory.
        bool Assign(const ASNobject *pinObject, const char *pin, std::int32_t length);
        // The number of PIN bytes, measured the first time when not given.
        std::int32_t GetLength();
        const char *GetPin() const { return m_copy; }
        const ASNobject *GetPinObject() const { return m_pinObject; }

    private:
        void Release();

        const ASNobject *m_pinObject = nullptr;
        char *m_copy = nullptr;
        std::size_t m_capacity = 0;
        std::int32_t m_length = 0;
    };

    class VerifiedPinList : public TypedPointerList<VerifiedPin> {
    public:
        VerifiedPinList() : TypedPointerList(1) {}
        // The entry of `pinObject`, created when missing, holding `pin`;
        // null without memory, and the PIN is then no longer remembered.
        VerifiedPin *Set(const ASNobject *pinObject, const char *pin, std::int32_t length);
        void Remove(VerifiedPin *entry);
        void Clear();
        VerifiedPin *FindPin(const ASNobject *pinObject) const;
    };

    SCPkcs15App(SCCard *card, ASNPkcs15DIRRecord *dirRecord);
    ~SCPkcs15App() override;

    void Reset(bool full);
    ScStatus Logout(bool resetCard);
    void ForgetVerifiedPin(const ASNobject *pinObject);

    // Negated length when `size` is smaller than the label (the truncated copy is made).
    int GetLabel(std::uint8_t *buffer, int size);
    ScStatus GetApplicationPath(SCPath &out);
    std::uint8_t GetPinReference(const ASNobject *pinObject);

    // The directory files.
    SCPkcs15PathObjectInfo *NewDirectoryFile(std::uint8_t tag);
    ScStatus BuildDirectoryLists();
    SCPkcs15PathObjectInfo *FindDirectoryFile(std::uint8_t tag, std::uint32_t mode);
    // The user PIN, SO PIN or user PUK record of the AODF lists.
    ScStatus GetAuthObjectInfo(int kind, ASNobject **out) override;
    // Operations on one object through the list that holds its record:
    // RSA signature and decryption with a private key (modes 1 raw, 2
    // PKCS#1), and a change of attributes written back to the card.
    ScStatus SignRsa(ASNobject *record, int mode, int hashAlgorithm, const std::uint8_t *data,
                     std::uint32_t dataLength, std::uint8_t *signature, std::uint32_t *signatureLength);
    ScStatus DecryptRsa(ASNobject *record, int mode, const std::uint8_t *data, std::uint32_t dataLength,
                        std::uint8_t *out, std::uint32_t *outLength);
    ScStatus SetObjectAttributes(ASNobject *record, const SCPkcs15ObjectAttributeList &attributes);
    // The list of an ODF tag (0xA0..0xA8).
    TypedPointerList<SCPkcs15PathObjectInfo> &DirectoryFiles(std::uint8_t tag);

    // Loading: paths, profile, EF(TokenInfo), EF(ODF), lists, references.
    ScStatus Refresh(bool force);
    void SetCard(SCCard *card);
    // A negative length: NUL-terminated; null clears the label.
    ScStatus SetLabel(const char *label, int length);
    // Negated length when `size` is too small (nothing copied).
    int GetSerialNumber(std::uint8_t *buffer, int size);
    bool IsOwnProfile();

    // Finding objects. `publicOnly` is the search flag of FindObject.
    ScStatus FindFirstObject(DirectoryFileList &lists, const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                             bool publicOnly);
    // The number of records appended to `out`, or a negative status.
    ScStatus CollectObjects(DirectoryFileList &lists, const SCPkcs15ObjectAttributeList *templ,
                            TypedPointerList<ASNobject> &out, bool publicOnly);
    ScStatus FindObjects(const SCPkcs15ObjectAttributeList *templ, TypedPointerList<ASNobject> &out,
                         bool publicOnly);
    // The PIN (or its unblocking PIN) protecting `record`; 0 with `*out`
    // untouched when the record names none.
    ScStatus FindAuthObjectOf(const ASNobject *record, ASNobject **out, bool unblocking) override;
    ScStatus FindCertificateForKey(const ASNobject *privateKey, ASNobject **out, std::uint32_t methods) override;
    ScStatus FindPublicKeyForKey(const ASNobject *privateKey, ASNobject **out, std::uint32_t methods) override;
    ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute);
    ScStatus GetAttributes(const ASNobject *record, SCPkcs15ObjectAttributeList &attributes);
    ScStatus GetObjectType(const ASNobject *record);
    ScStatus GetObjectSize(const ASNobject *record);

    // PINs. Without a PIN VerifyPin asks the card for the PIN's state.
    ScStatus VerifyPin(const ASNobject *pinObject, const char *pin, bool remember, SCPath *current);
    ScStatus ReverifyPin(const ASNobject *pinObject, SCPath *current) override;
    ScStatus UnblockPin(const ASNobject *pinObject, const char *unblockingPin, const char *newPin);
    bool IsAuthObject(const ASNobject *record);
    bool IsPinVerified(const ASNobject *record) override;
    bool CanWriteWithSoPin(SCPkcs15PathObjectInfo &object, bool *exists, bool *bySe);
    bool CanWriteWithUserPin(SCPkcs15PathObjectInfo &object, bool *exists);

    // Security references from the PIN objects, EF(TokenInfo) and, on
    // IAS-ECC cards, the card's security data objects.
    bool ReadSecurityInfo(SCCardProfile &refs);
    bool WriteSecurityInfo(ASNPkcs15TokenInfo &tokenInfo, const SCCardProfile &refs);
    // One SDO header read (after selecting the application unless
    // `sameApp`) and appended to `list`.
    bool ReadSecurityInfoEnvListFromCard(SCCard &card, SCFileHeaderList &list, std::uint32_t reference,
                                         const std::uint8_t *aid, std::size_t aidLength, bool sameApp);

    // What the path objects ask of the application.
    SCCard *GetAppCard() const override { return m_pCard; }
    SCPkcs15PathObjectInfo *GetDirectoryFile(std::uint32_t listBit, std::size_t index) override;
    SCPkcs15PathObjectInfo *GetTokenInfoFile() override { return &m_tokenInfo; }
    SCPkcs15PathObjectInfo *GetOdfFile() override { return &m_odf; }
    SCPkcs15PathObjectInfo *FindObjectList(const ASNobject *record) override;
    ScStatus GetKeyReference(const ASNobject *record) override;
    SCCardProfile *GetSecurityReferences() override { return &m_securityRefs; }
    int GetApplicationIndex() override;

    SCPkcs15ODF &Odf() { return m_odf; }
    SCPkcs15TokenInfo &TokenInfo() { return m_tokenInfo; }
    std::uint32_t GetState() const { return m_state; }
    void SetStateBits(std::uint32_t bits) { m_state |= bits; }
    void ClearStateBits(std::uint32_t bits) { m_state &= ~bits; }
    ASNPkcs15DIRRecord *GetDirRecord() const { return m_pDirRecord; }
    void SetDirRecord(ASNPkcs15DIRRecord *record) { m_pDirRecord = record; }
    VerifiedPinList &VerifiedPins() { return m_verifiedPins; }
    VerifiedPin *GetLastVerifiedPin() const { return m_pLastVerified; }
    void SetLastVerifiedPin(VerifiedPin *entry) { m_pLastVerified = entry; }

private:

    void ClearVerifiedPins();
    void ClearDirectoryLists();
    DirectoryFileList *ListOfBit(std::uint32_t listBit);
    bool AdminWritable(SCPkcs15PathObjectInfo &dirFile, bool &exists);
    // The PIN path below the application path; false when there is none.
    ScStatus PinPath(const ASNobject *pinObject, SCPath &path, bool &hasPath);
    // The key's certificate or public key by the methods of `methods`.
    ScStatus FindForKey(const ASNobject *privateKey, ASNobject **out, std::uint32_t methods, bool certificate);

    SCPkcs15ODF m_odf;
    SCPkcs15TokenInfo m_tokenInfo;
    DirectoryFileList m_privateKeys{1};
    DirectoryFileList m_publicKeys{1};
    DirectoryFileList m_trustedPublicKeys{1};
    DirectoryFileList m_certificates{1};
    DirectoryFileList m_trustedCertificates{1};
    DirectoryFileList m_usefulCertificates{1};
    DirectoryFileList m_secretKeys{1};
    DirectoryFileList m_dataObjects{1};
    DirectoryFileList m_authObjects{1};
    std::uint32_t m_state = 0;
    SCCard *m_pCard;
    ASNPkcs15DIRRecord *m_pDirRecord;
    SCCardProfile m_securityRefs;
    VerifiedPinList m_verifiedPins;
    VerifiedPin *m_pLastVerified = nullptr;
};
