#pragma once

// One PKCS#15 application on a card: the DF that a record of EF(DIR) names,
// with its EF(ODF) and EF(TokenInfo), the directory-file objects of the
// nine ODF choices, its security references and the PINs verified on it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/objectattr.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15odf.h"
#include "libpkcs15/scpkcs15tokeninfo.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_secretbytes.h"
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

// Option bits of the creating operations.
constexpr std::uint32_t SC_PKCS15_OPTION_ADMIN = 0x02;
constexpr std::uint32_t SC_PKCS15_OPTION_NO_NEW_DIRECTORY_FILE = 0x10;
constexpr std::uint32_t SC_PKCS15_OPTION_MEMORY_ONLY = 0x40;
constexpr std::uint32_t SC_PKCS15_OPTION_SOFTWARE_KEY_FALLBACK = 0x100;
constexpr std::uint32_t SC_PKCS15_OPTION_SOFTWARE_KEY = 0x200;
// The value file exists already and stays when the record cannot be written.
constexpr std::uint32_t SC_PKCS15_OPTION_EXISTING_VALUE_FILE = 0x400;
// Call flag of the key-pair generations: the public key is not a token object.
constexpr std::uint32_t SC_PKCS15_OPTION_SESSION_PUBLIC_KEY = 0x8000;

class ASNPkcs15TokenInfo;
class RSAPublicKey;
class SCFileHeaderList;
class SCPkcs15Card;
struct SCPkcs15PinPolicy;
class SCPkcs15PrivateKeyList;
class SCPkcs15PublicKeyList;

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

    // A new structure: EF(TokenInfo), EF(ODF), empty directory files and
    // the PIN objects, in memory and marked for writing.
    ScStatus CreateStructure(const char *label, const SCCardProfile &refs);
    // A null path with length 0xFFFF: the application path. A null AODF:
    // the one FindDirectoryFile picks, or a new one entered into EF(ODF).
    ScStatus CreatePinObject(const char *label, std::uint8_t reference, std::uint8_t authId,
                             std::uint8_t protectingAuthId, int minLength, std::uint32_t policy, ASNobject **out,
                             const std::uint16_t *path, std::uint16_t pathLength, SCPkcs15PathObjectInfo *aodf);

    // AddDirectoryFile and CommitNewDirectoryFiles at once, with the
    // creation template `access`; undone on failure.
    ScStatus NewListedDirectoryFile(std::uint8_t tag, std::uint16_t firstId, std::uint64_t access,
                                    SCPkcs15PathObjectInfo **out);

    // PIN change with the old value, and the logout of one PIN (null: the
    // last verified one), resetting the card when asked.
    ScStatus ChangePin(const ASNobject *pinObject, const char *oldPin, const char *newPin);
    ScStatus LogoutPin(const ASNobject *pinObject, bool resetCard);
    // Sets a PIN by `policy` (read from the PIN objects first), after the
    // authentication the card type asks for; `outPath` gets the PIN's path.
    ScStatus SetPin(const ASNobject *pinObject, const char *auth, const char *newPin, SCPkcs15PinPolicy &policy,
                    SCPath *outPath);
    // Brings a new structure to life: the application DF, the SO PIN and the
    // user PIN initialised and verified, the directories ("SYS DIR",
    // "USER DIR") and files of the structure written.
    ScStatus InitPins(const char *userPin, SCPkcs15PinPolicy *userPolicy, const char *soPin,
                      SCPkcs15PinPolicy *soPolicy);

    // Erasing: the application DF with everything in it, the card files of
    // the objects of a class (0 all), the directory files one PIN may delete.
    ScStatus EraseApplicationDir();
    ScStatus CollectFilePaths(SCPathList &list, std::uint32_t objectClass, bool clearFirst);
    ScStatus DeleteObjectsOfPin(const ASNobject *pinObject, bool includeAuthObjects);
    // Creating objects from attribute templates; out pointers may be null.
    ScStatus CreateObject(const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options);
    ScStatus CreateCertificateObject(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                     std::uint32_t options);
    ScStatus CreateDataObject(const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options);
    // A certificate record whose value is the card file at `ids` (from
    // 3F00), written there by the caller; the template's value is not used.
    ScStatus CreateCertificateObjectAt(const SCPkcs15ObjectAttributeList *templ, const std::uint16_t *ids,
                                       std::uint16_t count, ASNobject **out);
    // A certificate given as its DER encoding.
    ScStatus AddCertificate(const std::uint8_t *certificate, std::uint32_t length,
                            const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options);
    // Key records ready for generation or import (not yet written).
    ScStatus NewPrivateKeyRecord(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                 SCPkcs15PathObjectInfo **outFile, std::uint64_t accessFlags, bool native,
                                 std::uint32_t options);
    ScStatus NewPublicKeyRecord(const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                                SCPkcs15PathObjectInfo **outFile, std::uint64_t accessFlags, bool native,
                                std::uint32_t options);
    // Key pairs generated on the card with their records.
    ScStatus GenerateRsaKeyPair(const SCPkcs15ObjectAttributeList *privateTemplate,
                                const SCPkcs15ObjectAttributeList *publicTemplate, ASNobject **outPrivate,
                                ASNobject **outPublic, std::uint32_t flags);
    ScStatus GenerateEcKeyPair(const SCPkcs15ObjectAttributeList *privateTemplate,
                               const SCPkcs15ObjectAttributeList *publicTemplate, ASNobject **outPrivate,
                               ASNobject **outPublic, std::uint32_t options);
    ScStatus SignEc(ASNobject *record, int mode, const std::uint8_t *data, std::uint32_t dataLength,
                    std::uint8_t *signature, std::uint32_t *signatureLength);
    ScStatus DeriveEc(ASNobject *record, const std::uint8_t *peer, std::uint32_t peerLength, std::uint8_t *out,
                      std::uint32_t *outLength);
    ScStatus DeleteObject(ASNobject *record, bool deleteValueFile);
    // Keys imported from their components.
    ScStatus ImportRsaPrivateKey(const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options);
    ScStatus ImportDsaPrivateKey(const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options);
    ScStatus ImportEcPrivateKey(const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options);
    ScStatus ImportPublicKey(const SCPkcs15ObjectAttributeList *templ, ASNobject **out, std::uint32_t options);

    // A directory file of `tag` the application lacks: a free file id below
    // the application DF and a record in EF(ODF), both pending until
    // CommitNewDirectoryFiles writes EF(ODF). The file id is the first free
    // one from `firstId`.
    static constexpr std::uint16_t kFirstNewDirectoryFileId = 0x4401;
    ScStatus AddDirectoryFile(std::uint8_t tag, SCPkcs15PathObjectInfo **out,
                              std::uint16_t firstId = kFirstNewDirectoryFileId);
    ScStatus CommitNewDirectoryFiles();
    bool IsNewDirectoryFile(const SCPkcs15PathObjectInfo *dirFile) const;
    // A pending directory file forgotten with its EF(ODF) record (and its
    // card file when it holds no records).
    void DropNewDirectoryFile(SCPkcs15PathObjectInfo *dirFile);

    SCPkcs15ODF &Odf() { return m_odf; }
    SCPkcs15TokenInfo &TokenInfo() { return m_tokenInfo; }
    std::uint32_t GetState() const { return m_state; }
    void SetStateBits(std::uint32_t bits) { m_state |= bits; }
    void ClearStateBits(std::uint32_t bits) { m_state &= ~bits; }
    ASNPkcs15DIRRecord *GetDirRecord() const { return m_pDirRecord; }
    SCPkcs15Card *GetOwner() const { return m_pOwner; }
    void SetOwner(SCPkcs15Card *owner) { m_pOwner = owner; }
    bool IsReferenceFreeElsewhere(int ref, const std::uint16_t *path, std::uint16_t count,
                                  const ASNobject *object) override;
    void SetDirRecord(ASNPkcs15DIRRecord *record) { m_pDirRecord = record; }
    VerifiedPinList &VerifiedPins() { return m_verifiedPins; }
    VerifiedPin *GetLastVerifiedPin() const { return m_pLastVerified; }
    void SetLastVerifiedPin(VerifiedPin *entry) { m_pLastVerified = entry; }

private:
    // A new directory-file object of `tag` bound to the application, with
    // its creation template, path and the state of a file not yet written;
    // with `odf`, also its EF(ODF) record. Null without memory.
    SCPkcs15PathObjectInfo *NewStructureFile(std::uint8_t tag, const SCPath &path, std::uint64_t access,
                                             bool odf);
    struct NewDirectoryFileEntry {
        SCPkcs15PathObjectInfo *file;
        SCPkcs15OdfRecord *record;
        std::uint8_t tag;
    };

    void ClearVerifiedPins();
    void ClearDirectoryLists();
    DirectoryFileList *ListOfBit(std::uint32_t listBit);
    bool AdminWritable(SCPkcs15PathObjectInfo &dirFile, bool &exists);
    // A PIN padded as its object asks into `out` (length set), or length -1
    // for a PIN sent as its text; a storedLength above 256 is refused.
    ScStatus PinAsSent(const ASNobject *pinObject, const char *pin, SCSecretBytes &out, int &length);
    // The PIN path below the application path; false when there is none.
    ScStatus PinPath(const ASNobject *pinObject, SCPath &path, bool &hasPath);
    // The key's certificate or public key by the methods of `methods`.
    ScStatus FindForKey(const ASNobject *privateKey, ASNobject **out, std::uint32_t methods, bool certificate);

    // Object creation (scpkcs15app_newobject.cpp).
    bool HasSoPin();
    // The authId (attribute 4) naming `pinObject`.
    ScStatus AuthIdOf(const ASNobject *pinObject, SCPkcs15ObjectAttribute &authId);
    // The record's authId: the directory file's PIN, else the user PIN.
    ScStatus SetProtectingPin(SCPkcs15PathObjectInfo &dirFile, ASNobject *record);
    ScStatus DirectoryFileForNewObject(std::uint8_t tag, std::uint32_t options, SCPkcs15PathObjectInfo **out,
                                       bool &created);
    std::uint64_t DirectoryFileAccessWord(std::uint32_t options);
    std::uint64_t ValueFileAccessWord(bool privateObject);
    ScStatus CreateValueObject(std::uint8_t tag, const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                               std::uint32_t options,
                               const std::function<ScStatus(SCPkcs15PathObjectInfo &, ASNobject *, std::uint64_t)> &fill,
                               bool fromCertificate);
    ScStatus NewKeyRecord(bool privateKey, const SCPkcs15ObjectAttributeList *templ, ASNobject **out,
                          SCPkcs15PathObjectInfo **outFile, std::uint64_t accessFlags, bool native,
                          std::uint32_t options);
    // The directory file of `record` when it is a key of `objectClass`;
    // SC_E_PKCS15_INVALID_HANDLE or SC_E_PKCS15_WRONG_HANDLE_TYPE otherwise.
    ScStatus ListOfKey(ASNobject *record, std::uint32_t objectClass, SCPkcs15PathObjectInfo *&list);
    // The first steps of a key-pair generation: the out records cleared, a
    // card and a modifiable application; the card's capabilities out.
    ScStatus BeginKeyPairGeneration(ASNobject **outPrivate, ASNobject **outPublic, SCCardInfo &info);
    // The records of a key pair being generated, with their directory files.
    struct NewKeyPair {
        ASNobject *privateRecord = nullptr;
        SCPkcs15PrivateKeyList *privateList = nullptr;
        ASNobject *publicRecord = nullptr;
        SCPkcs15PublicKeyList *publicList = nullptr;
    };
    // The private record of a pair the card generates (access flags 29, native).
    ScStatus NewGeneratedPrivateKey(const SCPkcs15ObjectAttributeList *templ, std::uint32_t options,
                                    NewKeyPair &pair);
    // Both records (either may be missing) taken out again.
    ScStatus RemoveNewKeyPair(NewKeyPair &pair, ScStatus failure);
    static ScStatus DeliverKeyPair(const NewKeyPair &pair, ASNobject **outPrivate, ASNobject **outPublic);
    // A new record of `type` in a directory file of `tag` (found, or made
    // and marked `created`), the file given its creation template.
    ScStatus NewRecordForObject(std::uint8_t tag, std::uint32_t type, std::uint32_t options,
                                SCPkcs15PathObjectInfo **dirFile, ASNobject **record, bool &created);
    // Such a record taken out again with the directory file made for it.
    void ForgetNewRecord(SCPkcs15PathObjectInfo *dirFile, ASNobject *record, bool created);
    // Writes the directory files of a new key pair; on a failure the key is
    // deleted, the records removed, and a file without room rewritten.
    ScStatus WriteNewKeyRecords(ASNobject *privateRecord, SCPkcs15PathObjectInfo *privateFile,
                                ASNobject *publicRecord, SCPkcs15PathObjectInfo *publicFile);
    // The last steps of an import: nothing written with option 0x40 or
    // without a value object; else `write` puts the key into its value
    // object (clearing it when nothing reached the card), then the
    // directory file is written, or the key deleted and the record removed.
    ScStatus StoreImportedKey(SCPkcs15PathObjectInfo *dirFile, ASNobject *record, std::uint32_t options,
                              ASNobject **out, const std::function<ScStatus(SCPkcs15PathObjectInfo *&value)> &write);
    // The key's type-4 identifier: SHA-1 of `bytes`.
    static ScStatus SetKeyHash(SCPkcs15PathObjectInfo &dirFile, ASNobject *record, const std::uint8_t *bytes,
                               std::uint32_t length);
    // The identifiers of an RSA private key: type 4 (SHA-1 of the modulus
    // without leading zeros) and type 9999 (the RSAPublicKey).
    static ScStatus SetRsaKeyIdentifiers(SCPkcs15PathObjectInfo &dirFile, ASNobject *record, RSAPublicKey &key);
    // The answer of a directory-file write refused with 6A84.
    static ScStatus NoSpaceResult(ScStatus failure);
    // Takes a new record out again; a file that had no room (0xE0000027)
    // and counts as written is rewritten: SC_E_NO_SPACE_ON_CARD when that succeeds.
    ScStatus RemoveNewRecord(SCPkcs15PathObjectInfo *dirFile, ASNobject *record, ScStatus failure, bool written);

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
    SCPkcs15Card *m_pOwner = nullptr;
    ASNPkcs15DIRRecord *m_pDirRecord;
    SCCardProfile m_securityRefs;
    VerifiedPinList m_verifiedPins;
    VerifiedPin *m_pLastVerified = nullptr;
    std::vector<NewDirectoryFileEntry> m_newDirectoryFiles;
};
