#pragma once

// What the path objects and the lookups ask of the PKCS#15 application
// they belong to: its PIN cache, its directory-file lists, EF(TokenInfo)
// and EF(ODF), its security references and its owner. The application
// object implements it; the path and key-reference lookups and the card
// profile operations over it are built here once.

#include <cstddef>
#include <cstdint>

#include "libsmartcard/sc_path.h"
#include "libsmartcard/sc_status.h"

class ASNobject;
class SCCard;
class SCCardProfile;
class SCPkcs15PathObjectInfo;

// Bits of the list mask of the lookups, in the order the lists are visited.
constexpr std::uint32_t SC_PKCS15_LIST_PRIVATE_KEYS = 0x0001;
constexpr std::uint32_t SC_PKCS15_LIST_PUBLIC_KEYS = 0x0002;
constexpr std::uint32_t SC_PKCS15_LIST_TRUSTED_PUBLIC_KEYS = 0x0004;
constexpr std::uint32_t SC_PKCS15_LIST_SECRET_KEYS = 0x0008;
constexpr std::uint32_t SC_PKCS15_LIST_CERTIFICATES = 0x0010;
constexpr std::uint32_t SC_PKCS15_LIST_TRUSTED_CERTIFICATES = 0x0040;
constexpr std::uint32_t SC_PKCS15_LIST_USEFUL_CERTIFICATES = 0x0020;
constexpr std::uint32_t SC_PKCS15_LIST_DATA_OBJECTS = 0x0080;
constexpr std::uint32_t SC_PKCS15_LIST_AUTH_OBJECTS = 0x0100;
constexpr std::uint32_t SC_PKCS15_LIST_TOKENINFO = 0x1000;
constexpr std::uint32_t SC_PKCS15_LIST_ODF = 0x2000;
constexpr std::uint32_t SC_PKCS15_LIST_ALL = 0x31FF;

class SCPkcs15AppInterface {
public:
    SCPkcs15AppInterface() = default;
    SCPkcs15AppInterface(const SCPkcs15AppInterface &) = delete;
    SCPkcs15AppInterface &operator=(const SCPkcs15AppInterface &) = delete;
    virtual ~SCPkcs15AppInterface();

    // The card the application lives on (null: none).
    virtual SCCard *GetAppCard() const = 0;
    // Whether a verified PIN of `authObject` is cached. Without a PIN cache: false.
    virtual bool IsPinVerified(const ASNobject *authObject);
    // Verifies the cached PIN of `authObject` again (`current` may change).
    // Without a PIN cache: SC_E_PKCS15_NOT_LOGGED_IN.
    virtual ScStatus ReverifyPin(const ASNobject *authObject, SCPath *current);
    // The directory-file object `index` of the list named by one mask bit; null past the end.
    virtual SCPkcs15PathObjectInfo *GetDirectoryFile(std::uint32_t listBit, std::size_t index) = 0;
    virtual SCPkcs15PathObjectInfo *GetTokenInfoFile() = 0;
    virtual SCPkcs15PathObjectInfo *GetOdfFile() = 0;
    // The directory-file object whose records hold `record`, or null.
    virtual SCPkcs15PathObjectInfo *FindObjectList(const ASNobject *record) = 0;
    // The key reference of a private key record, SC_E_PKCS15_ATTR_NOT_FOUND without one.
    virtual ScStatus GetKeyReference(const ASNobject *record) = 0;
    // The application's security references (null: none).
    virtual SCCardProfile *GetSecurityReferences() = 0;
    // -1 for the card's main application, else the application's position
    // among the card's applications: -1 without a DIR record or with the
    // DDO OID 1.3.6.1.4.1.32473.2.7.3, else 0, or the position in the
    // owner's list when the card holds more than one application.
    virtual int GetApplicationIndex() = 0;
    // Whether the card's other applications leave key reference `ref`
    // (in the key file `path`, for `object`) free: true without an owner or
    // while the application is being loaded or built (state 0x4000/0x8000),
    // else the owner's answer.
    virtual bool IsReferenceFreeElsewhere(int ref, const std::uint16_t *path, std::uint16_t count,
                                          const ASNobject *object);
    // The PIN object that protects `record` (with `unblocking`, the one
    // that unblocks it). Without a PIN lookup: SC_E_PKCS15_PIN_NOT_FOUND.
    virtual ScStatus FindAuthObjectOf(const ASNobject *record, ASNobject **out, bool unblocking);
    // The user PIN, SO PIN or user PUK record (kinds 0, 1, 2). Without a
    // PIN lookup: SC_E_PKCS15_PIN_NOT_FOUND.
    virtual ScStatus GetAuthObjectInfo(int kind, ASNobject **out);
    // The certificate or public-key record that matches the private key
    // `key`, by the lookup methods in `methods`. Without a lookup:
    // SC_E_PKCS15_ATTR_NOT_FOUND.
    virtual ScStatus FindCertificateForKey(const ASNobject *key, ASNobject **out, std::uint32_t methods);
    virtual ScStatus FindPublicKeyForKey(const ASNobject *key, ASNobject **out, std::uint32_t methods);

    // Whether a file of the lists in `mask` (or EF(TokenInfo), EF(ODF)) is
    // `absPath`; the walk of a directory file ends at `stop`.
    bool IsPathUsed(const std::uint16_t *absPath, std::uint16_t count, std::uint32_t mask, const ASNobject *stop);
    // Whether key reference `ref` in the key file `absPath` is taken.
    bool IsKeyPathUsed(std::uint8_t ref, const std::uint16_t *absPath, std::uint16_t count, std::uint32_t mask,
                       const ASNobject *stop);

    // Card profile: presets of the security references for the card type,
    // a free key reference for a key file, the default key type of a class.
    void SetupCardProfile(SCCardProfile &refs);
    ScStatus FindFreeReference(const std::uint16_t *path, std::uint16_t count, bool checkOthers, int lowest,
                               const ASNobject *object);
    std::uint32_t GetDefaultKeyType(std::uint32_t objectClass);

private:
    // The first match of `absPath` in one directory file's own path or its value files.
    bool DirectoryFileUses(SCPkcs15PathObjectInfo &dirFile, const std::uint16_t *absPath, std::uint16_t count,
                           const ASNobject *stop, bool keys, std::uint8_t ref);
};
