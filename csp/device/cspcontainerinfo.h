#pragma once

// The provider's in-memory key-container records: a container with up to
// two key entries (keys and certificates of the token), a list of them per
// slot, their names, comparison, merging, copying and lookup. Every optional
// field has a presence bit in its record's `flags`. The records log nothing
// and set no last error.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "pkcs11.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/subpubkeyinfo.h"

class CSPContainerObj_v11;

namespace csp {

// A numbered parameter carried along with a record.
struct CspParam {
    std::uint32_t id = 0;
    std::string value;
};

class CspParamMap {
public:
    CspParamMap() = default;
    CspParamMap(const CspParamMap &other) = default;
    CspParamMap &operator=(const CspParamMap &other) = default;

    // The value of the first parameter with `id`, or null.
    const std::string *get(std::uint32_t id) const;
    CspParam *find(std::uint32_t id);
    CspParam *add(std::uint32_t id, const std::string &value);
    // Replaces the value of an existing id or adds it.
    CspParam *set(std::uint32_t id, const std::string &value);
    // Removes the first parameter with `id`; false when there is none.
    bool remove(std::uint32_t id);
    void merge(const CspParamMap &other);
    void append(const CspParamMap &other);
    bool empty() const { return params_.empty(); }
    std::size_t size() const { return params_.size(); }
    void clear() { params_.clear(); }

private:
    std::list<CspParam> params_;
};

// An attribute carried along (type as dotted text, DER values).
struct CspAttribute {
    std::string type;
    std::vector<std::string> values;
};
using CspAttributeList = std::vector<CspAttribute>;
// Values of attributes of a known type replaced, new types appended.
void mergeAttributes(CspAttributeList &into, const CspAttributeList &other);
// Without `append` the list is emptied first; then copies are appended.
void copyAttributes(CspAttributeList &into, const CspAttributeList &other, bool append);

// Entry kinds.
inline constexpr std::uint32_t kEntryUnassigned = 1;
inline constexpr std::uint32_t kEntrySignature = 2;
inline constexpr std::uint32_t kEntryExchange = 3;
inline constexpr std::uint32_t kEntryBoth = 4;

// Presence bits of a key entry.
inline constexpr std::uint32_t kEntryHasKind = 0x1;
inline constexpr std::uint32_t kEntryHasLabel = 0x2;
inline constexpr std::uint32_t kEntryHasKeyId = 0x4;
inline constexpr std::uint32_t kEntryHasKeyHash = 0x8;
inline constexpr std::uint32_t kEntryHasPublicKey = 0x10;
inline constexpr std::uint32_t kEntryHasSubject = 0x20;
inline constexpr std::uint32_t kEntryHasParams = 0x40;
inline constexpr std::uint32_t kEntryHasAttributes = 0x80;
inline constexpr std::uint32_t kEntryHasPrivateHandle = 0x100;
inline constexpr std::uint32_t kEntryHasPublicHandle = 0x200;
inline constexpr std::uint32_t kEntryHasCertState = 0x400;
inline constexpr std::uint32_t kEntryHasCertLabel = 0x800;
inline constexpr std::uint32_t kEntryHasCertId = 0x1000;
inline constexpr std::uint32_t kEntryHasCertificate = 0x2000;
inline constexpr std::uint32_t kEntryHasCertHash = 0x4000;
inline constexpr std::uint32_t kEntryHasCertHandle = 0x8000;

// Certificate states.
inline constexpr std::uint32_t kCertUnknown = 0;
inline constexpr std::uint32_t kCertNone = 1;
inline constexpr std::uint32_t kCertPresent = 2;

class CspKeyEntry {
public:
    CspKeyEntry() = default;
    CspKeyEntry(const CspKeyEntry &other) { assign(other); }
    CspKeyEntry &operator=(const CspKeyEntry &other) {
        assign(other);
        return *this;
    }

    void setKind(std::uint32_t k) { kind = k, flags |= kEntryHasKind; }
    std::uint32_t getKind() const { return (flags & kEntryHasKind) ? kind : 0; }
    void setPrivateKeyHandle(CK_OBJECT_HANDLE h) { privateKeyHandle = h, flags |= kEntryHasPrivateHandle; }
    CK_OBJECT_HANDLE getPrivateKeyHandle() const { return (flags & kEntryHasPrivateHandle) ? privateKeyHandle : 0; }
    void clearPrivateKeyHandle() { privateKeyHandle = 0, flags &= ~kEntryHasPrivateHandle; }
    void setPublicKeyHandle(CK_OBJECT_HANDLE h) { publicKeyHandle = h, flags |= kEntryHasPublicHandle; }
    CK_OBJECT_HANDLE getPublicKeyHandle() const { return (flags & kEntryHasPublicHandle) ? publicKeyHandle : 0; }
    void clearPublicKeyHandle() { publicKeyHandle = 0, flags &= ~kEntryHasPublicHandle; }
    void setCertificateHandle(CK_OBJECT_HANDLE h) { certificateHandle = h, flags |= kEntryHasCertHandle; }
    CK_OBJECT_HANDLE getCertificateHandle() const { return (flags & kEntryHasCertHandle) ? certificateHandle : 0; }
    void clearCertificateHandle() { certificateHandle = 0, flags &= ~kEntryHasCertHandle; }
    void setCertificateState(std::uint32_t s) { certificateState = s, flags |= kEntryHasCertState; }
    std::uint32_t getCertificateState() const { return (flags & kEntryHasCertState) ? certificateState : 0; }
    bool has(std::uint32_t bits) const { return (flags & bits) == bits; }

    void setLabel(const std::string &v) { label = v, flags |= kEntryHasLabel; }
    void setKeyId(const std::string &v) { keyId = v, flags |= kEntryHasKeyId; }
    void setCertLabel(const std::string &v) { certLabel = v, flags |= kEntryHasCertLabel; }
    void setCertId(const std::string &v) { certId = v, flags |= kEntryHasCertId; }
    void setCertHash(const std::string &v) { certHash = v, flags |= kEntryHasCertHash; }
    void setKeyHash(const std::string &v) { keyHash = v, flags |= kEntryHasKeyHash; }
    // The RSA public key from big-endian modulus and exponent; `keyHash`
    // becomes its kind-1 identifier. False when the key cannot be set.
    bool setRsaPublicKey(const std::uint8_t *modulus, std::size_t modulusLength, const std::uint8_t *exponent,
                         std::size_t exponentLength);
    // A DER certificate; `certHash` and `keyHash` computed from it. False
    // when it does not decode.
    bool setCertificateDer(const std::uint8_t *der, std::size_t length);

    bool guidName(std::string &out);
    bool keyIdName(std::string &out) const;
    bool certIdName(std::string &out) const;
    bool displayName(std::string &out);

    // 1 match, 0 mismatch, -1 nothing to compare.
    int matchesKeyHash(const std::uint8_t *hash, std::size_t len, std::size_t minLen);
    int matchesCertHash(const std::uint8_t *hash, std::size_t len, std::size_t minLen);
    // SHA-1 of the held certificate, else the stored non-empty `certHash`.
    bool getCertificateHash(std::string &out);

    void assign(const CspKeyEntry &other);
    bool merge(CspKeyEntry &other, std::uint32_t mask);
    int matches(CspKeyEntry &other, std::uint32_t mask);
    static int matchesPublicKey(CspKeyEntry &a, CspKeyEntry &b);

    std::uint32_t kind = 0;
    std::string label;
    std::string keyId;
    std::string keyHash;
    SubPubKeyInfo publicKeyInfo;
    DistinguishedName subject;
    CspParamMap params;
    CspAttributeList attributes;
    std::uint32_t certificateState = 0;
    std::string certLabel;
    std::string certId;
    SignedCertificate certificate;
    std::string certHash;
    std::uint32_t flags = 0;
    CK_OBJECT_HANDLE privateKeyHandle = 0;
    CK_OBJECT_HANDLE publicKeyHandle = 0;
    CK_OBJECT_HANDLE certificateHandle = 0;
};

// Container origins.
inline constexpr std::uint32_t kOriginDataObject = 2;
inline constexpr std::uint32_t kOriginPrivateKey = 4;
inline constexpr std::uint32_t kOriginPublicKey = 8;
inline constexpr std::uint32_t kOriginCertificate = 16;
inline constexpr std::uint32_t kOriginTokenDefault = 32;
inline constexpr std::uint32_t kOriginNew = 0x8000;

// Presence bits of a container.
inline constexpr std::uint32_t kContainerHasOrigin = 0x10000;
inline constexpr std::uint32_t kContainerHasName = 0x40000;
inline constexpr std::uint32_t kContainerHasSlotIndex = 0x80000;
inline constexpr std::uint32_t kContainerHasSlotDescription = 0x100000;
inline constexpr std::uint32_t kContainerHasTokenLabel = 0x200000;
inline constexpr std::uint32_t kContainerHasTokenSerial = 0x400000;
inline constexpr std::uint32_t kContainerHasFirstEntry = 0x1000000;
inline constexpr std::uint32_t kContainerHasSecondEntry = 0x2000000;
inline constexpr std::uint32_t kContainerHasParams = 0x10000000;
inline constexpr std::uint32_t kContainerHasAttributes = 0x20000000;
inline constexpr std::uint32_t kContainerHasAliases = 0x40000000;

// Masks of the entry comparisons.
inline constexpr std::uint32_t kMergeMask = 0xF31C;
inline constexpr std::uint32_t kCompleteMask = 0x701C;

class CspContainerInfo {
public:
    CspContainerInfo() = default;
    CspContainerInfo(const CspContainerInfo &other) { assign(other); }
    CspContainerInfo &operator=(const CspContainerInfo &other) {
        assign(other);
        return *this;
    }

    // `name`, else the display name of an entry, else the first alias; null.
    const char *getName();
    const char *getSlotDescription() const;
    const char *getTokenSerial() const;
    const char *getTokenLabel() const;
    int getSlotIndex() const { return (flags & kContainerHasSlotIndex) ? slotIndex : -1; }
    void setSlotIndex(int i) { slotIndex = i, flags |= kContainerHasSlotIndex; }
    void setSlotDescription(const std::string &v) { slotDescription = v, flags |= kContainerHasSlotDescription; }
    void setTokenLabel(const std::string &v) { tokenLabel = v, flags |= kContainerHasTokenLabel; }
    void setTokenSerial(const std::string &v) { tokenSerial = v, flags |= kContainerHasTokenSerial; }
    void setName(const char *text);
    bool isDefault() const { return isDefault_ != 0; }
    void setDefault(bool value) { isDefault_ = value ? 1 : 0; }
    bool addAlias(const std::string &text);
    void setOrigin(std::uint32_t bits, bool orIn);
    std::uint32_t getOrigin() const { return (flags & kContainerHasOrigin) ? origin : 0; }

    bool hasFirstEntry() const { return (flags & kContainerHasFirstEntry) != 0; }
    bool hasSecondEntry() const { return (flags & kContainerHasSecondEntry) != 0; }
    CspKeyEntry *findEntry(std::uint32_t selector, bool byUsage = false);
    // The entry for a key type (1, 2, 3; 0 as both) or an RSA ALG_ID; null for none.
    CspKeyEntry *findEntryForKeySpec(std::uint32_t keySpec);
    int usageBits() const;
    int compareToken(const CspContainerInfo &other) const;
    void assign(const CspContainerInfo &other);
    bool merge(CspContainerInfo &other);
    void clearFlags();
    void copyAttributes(const CspContainerInfo &other, bool append);
    void mergeAttributes(const CspContainerInfo &other);
    // The record of the data object; false when the container cannot be
    // expressed as one.
    bool containerToRecord(CSPContainerObj_v11 &record);

    std::uint32_t origin = 0;
    std::string name;
    std::vector<std::string> aliases;
    std::string slotDescription;
    std::string tokenLabel;
    std::string tokenSerial;
    int slotIndex = -1;
    CspKeyEntry firstEntry;
    CspKeyEntry secondEntry;
    CspParamMap params;
    CspAttributeList attributes;
    std::uint32_t flags = 0;
    std::uint8_t isDefault_ = 0;
    std::string nameBuffer;
};

class CspContainerInfoList {
public:
    using Items = std::list<std::unique_ptr<CspContainerInfo>>;

    CspContainerInfoList() = default;
    CspContainerInfoList(const CspContainerInfoList &) = delete;
    CspContainerInfoList &operator=(const CspContainerInfoList &) = delete;

    // An empty container appended; null when memory fails.
    CspContainerInfo *addNew();
    void remove(CspContainerInfo *container);
    void removeLast();
    // The container moved from the end to the front (nothing when it is not last).
    void moveLastToFront();
    Items::iterator findNode(const CspContainerInfo *container);
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    CspContainerInfo *last() const { return items_.empty() ? nullptr : items_.back().get(); }
    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }

    CspContainerInfo *findContainer(const char *selector, std::uint32_t flags = 0) const;
    CspContainerInfo *findDefaultContainer(const char *slotDescription, int slotIndex) const;
    static bool copyContainerList(CspContainerInfoList &destination, const CspContainerInfoList &source,
                                  bool clearFirst);

private:
    Items items_;
};

// 16 bytes as the 36-character GUID text (4-2-2-2-6 bytes, upper case).
void formatGuid(const std::uint8_t *bytes, std::string &out);
// The GUID text of the first 16 bytes of a hash (zero-filled below 20 bytes).
void hashToGuid(const std::string &hash, std::string &out);
void setGuidText(std::string &target, const std::uint8_t *bytes);
bool hashMatch(const std::uint8_t *probe, std::size_t len, const std::uint8_t *stored, std::size_t n,
               std::size_t minLen);
bool hashMatch(const std::string &probe, const std::string &stored, std::size_t minLen);
// The rest of `text` after `prefix`, or null.
const char *hasPrefix(const char *prefix, const char *text, std::size_t len, bool ignoreCase);
// `count` characters without trailing blanks and zero bytes.
std::string trimmedFixedField(const void *chars, std::size_t count);

// Key identifier of a public key: kind 1 (20 bytes, RFC 5280 method 1),
// kind 2 (8 bytes, method 2), kind 4 (SHA-1 of the raw public value, RSA
// modulus without leading zeros). Its length, 0 when none.
std::size_t keyIdentifierOf(SubPubKeyInfo &key, std::uint8_t *out, int kind);
// The identifier from the entry's public key, else from its certificate.
std::size_t entryKeyIdentifier(CspKeyEntry &entry, std::uint8_t *out, int kind);
bool setKeyHashFromKey(CspKeyEntry &entry, int kind);
bool setCertHashFromCertificate(CspKeyEntry &entry);
bool certificateHashOf(CspKeyEntry &entry, std::uint8_t *out);
void sha1Of(const void *bytes, std::size_t length, std::uint8_t *out);
void bytesToHexText(const void *bytes, std::size_t length, std::string &out, const char *separator);

// "\\.\reader\container" into reader and container; other names are the container.
void splitContainerName(const std::string &name, std::string &reader, std::string &container);
// Hexadecimal text (length -1: terminated) to bytes, digits optionally
// separated by characters of `separators`; a lone digit is one byte. False
// (target unchanged) for any other character.
bool decodeHexString(const char *text, std::ptrdiff_t length, const char *separators, bool uniformSeparator,
                     std::string &out);

}  // namespace csp
