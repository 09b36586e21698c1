/*
 * Holds what is known about key containers (each with up to two key entries, plus name, aliases
 * and token data), finds a container for a caller's selector and joins two descriptions of the
 * same one. Flag words on the container and on its entries say which fields are valid, so readers
 * test the bit before the value. Comparisons between entries give 1 for a match, 0 for a
 * contradiction and -1 for no evidence, and the merges refuse on a contradiction. Identity rests
 * mainly on key identifiers and certificate hashes, which the free functions compute and the
 * entries store or compare. The list owns its containers, and lookup and default selection run
 * over it in list order.
 */
#include "csp/device/cspcontainerinfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "libutils/src/digest.h"
#include "libutils/src/hexcodec.h"

namespace csp {
namespace {

std::string bytesOf(const std::uint8_t *data, std::size_t length) {
    return std::string(reinterpret_cast<const char *>(data), length);
}

const std::uint8_t *u8(const std::string &s) { return reinterpret_cast<const std::uint8_t *>(s.data()); }

// A key whose bit string is empty counts as no key, so no identifier is computed from it.
bool holdsKey(SubPubKeyInfo &key) { return key.subjectPublicKey.bitCount() > 0; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 when `entry`'s identifiers of kinds 1, 2 and 4 of `key` match, 0 when
// none does.
int keyMatches(SubPubKeyInfo &key, const std::uint8_t *hash, std::size_t len, std::size_t minLen) {
    // A caller's hash does not say which kind it is, so the three identifiers are tried in turn.
    // Kinds 1 and 4 give 20 bytes and kind 2 gives 8, so a 20-byte probe can only match kinds 1
    // and 4.
    for (const int kind : {1, 2, 4}) {
        std::uint8_t id[20];
        const std::size_t n = keyIdentifierOf(key, id, kind);
        if (n > 0 && hashMatch(hash, len, id, n, minLen)) return 1;
    }
    return 0;
}

std::size_t certificateKeyIdentifier(SignedCertificate &certificate, std::uint8_t *out, int kind) {
    return keyIdentifierOf(certificate.tbsCertificate.subjectPublicKeyInfo, out, kind);
}

// Casts const away so that a const source, such as the one CspKeyEntry::assign receives, can be
// handed on.
void copyKey(SubPubKeyInfo &to, const SubPubKeyInfo &from) { to.assign(const_cast<SubPubKeyInfo &>(from)); }
void copyName(DistinguishedName &to, const DistinguishedName &from) { to = const_cast<DistinguishedName &>(from); }

}  // namespace

// --- parameters and attributes ---

const std::string *CspParamMap::get(std::uint32_t id) const {
    // With duplicate ids, which add and append can create, the first one wins.
    for (const CspParam &p : params_)
        if (p.id == id) return &p.value;
    return nullptr;
}

CspParam *CspParamMap::find(std::uint32_t id) {
    for (CspParam &p : params_)
        if (p.id == id) return &p;
    return nullptr;
}

// Does not look for an existing id. Use set where an id must stay unique.
CspParam *CspParamMap::add(std::uint32_t id, const std::string &value) {
    params_.push_back(CspParam{id, value});
    return &params_.back();
}

CspParam *CspParamMap::set(std::uint32_t id, const std::string &value) {
    if (CspParam *p = find(id)) {
        p->value = value;
        return p;
    }
    return add(id, value);
}

// Takes out the first parameter with this id only. If a duplicate follows, get returns that one
// from then on.
bool CspParamMap::remove(std::uint32_t id) {
    for (auto it = params_.begin(); it != params_.end(); ++it)
        if (it->id == id) {
            params_.erase(it);
            return true;
        }
    return false;
}

// Values from the other map replace those with the same id here, while ids found only here stay.
void CspParamMap::merge(const CspParamMap &other) {
    for (const CspParam &p : other.params_) set(p.id, p.value);
}

// Unlike merge, keeps the values already here and adds the others behind them, so get goes on
// returning the older value for a shared id.
void CspParamMap::append(const CspParamMap &other) {
    for (const CspParam &p : other.params_) add(p.id, p.value);
}

// An attribute type present on both sides has its whole value list replaced; the two lists are not
// joined. Types found only in the target stay untouched.
void mergeAttributes(CspAttributeList &into, const CspAttributeList &other) {
    for (const CspAttribute &attribute : other) {
        auto found = std::find_if(into.begin(), into.end(),
                                  [&](const CspAttribute &a) { return a.type == attribute.type; });
        if (found != into.end())
            found->values = attribute.values;
        else
            into.push_back(attribute);
    }
}

// Does not compare types, so appending can leave two attributes of the same type; mergeAttributes
// avoids that.
void copyAttributes(CspAttributeList &into, const CspAttributeList &other, bool append) {
    if (!append) into.clear();
    into.insert(into.end(), other.begin(), other.end());
}

// --- free functions ---

void formatGuid(const std::uint8_t *bytes, std::string &out) {
    out = guidText(bytes, GuidLayout::TextOrder, true, false);
}

// Pads with zeros to 20 bytes so that formatGuid never reads past a short hash. An 8-byte hash
// fills the first 8 bytes and leaves zeros behind them; anything beyond 20 bytes is cut off.
void hashToGuid(const std::string &hash, std::string &out) {
    std::uint8_t padded[20] = {};
    std::memcpy(padded, hash.data(), std::min<std::size_t>(hash.size(), 20));
    formatGuid(padded, out);
}

void setGuidText(std::string &target, const std::uint8_t *bytes) { formatGuid(bytes, target); }

// Compares a probe with a stored identifier, whole or in part. A shorter probe matches at the
// start or the end of the stored bytes if it has at least minLen bytes. With minLen 8 and 20
// stored bytes, an 8-byte probe is compared with bytes 0 to 7 and then 12 to 19. A probe longer
// than the stored value never matches.
bool hashMatch(const std::uint8_t *probe, std::size_t len, const std::uint8_t *stored, std::size_t n,
               std::size_t minLen) {
    if (len > n) return false;
    // Equal lengths are compared whole whatever minLen says, and two empty values count as equal.
    if (len == n) return len == 0 || std::memcmp(probe, stored, n) == 0;
    // Zero asks for the full length. As len is below n here, the next test then rejects every
    // partial probe.
    if (minLen == 0) minLen = n;
    if (len < minLen) return false;
    return std::memcmp(probe, stored, len) == 0 || std::memcmp(probe, stored + (n - len), len) == 0;
}

bool hashMatch(const std::string &probe, const std::string &stored, std::size_t minLen) {
    return hashMatch(u8(probe), probe.size(), u8(stored), stored.size(), minLen);
}

// Returns the text just behind the prefix, or null when the prefix is absent. The length test
// comes first so that the loop stays within the text.
const char *hasPrefix(const char *prefix, const char *text, std::size_t len, bool ignoreCase) {
    if (prefix == nullptr || text == nullptr) return nullptr;
    const std::size_t n = std::strlen(prefix);
    if (len < n) return nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 0x7F can have.
        const unsigned char a = static_cast<unsigned char>(prefix[i]), b = static_cast<unsigned char>(text[i]);
        if (ignoreCase ? std::tolower(a) != std::tolower(b) : a != b) return nullptr;
    }
    return text + n;
}

// Fixed-width fields come padded and without a guaranteed terminator, so the length must be given.
// Only trailing blanks and zero bytes go, inner blanks stay, and a field of nothing but padding
// becomes an empty string.
std::string trimmedFixedField(const void *chars, std::size_t count) {
    const char *text = static_cast<const char *>(chars);
    while (count > 0 && (text[count - 1] == ' ' || text[count - 1] == '\0')) --count;
    return std::string(text, count);
}

void sha1Of(const void *bytes, std::size_t length, std::uint8_t *out) { sha1Digest(bytes, length, out, 20); }

// Returns the number of bytes written: 20 for kinds 1 and 4, 8 for kind 2, and 0 when the key is
// empty, the kind is unknown or the identifier cannot be formed. The buffer must hold 20 bytes
// whatever the kind, as the callers here provide.
std::size_t keyIdentifierOf(SubPubKeyInfo &key, std::uint8_t *out, int kind) {
    if (!holdsKey(key)) return 0;
    switch (kind) {
    case 1:
        return key.getKeyIdentifier(out) ? 20 : 0;
    case 2:
        return key.getShortKeyIdentifier(out) ? 8 : 0;
    // Kind 4 is the SHA-1 of the RSA modulus alone. Leading zeros are skipped first, so a modulus
    // stored as 00 C3 ... gives the same identifier as one stored as C3 ...
    case 4: {
        if (!key.isRSA()) return 0;
        const std::uint8_t *modulus = key.rsaKey.modulus.data;
        // A negative length must become 0 before the cast, or it would turn into a huge unsigned
        // count.
        std::size_t length = static_cast<std::size_t>(std::max(0, key.rsaKey.modulus.length));
        while (length > 0 && *modulus == 0) ++modulus, --length;
        if (length == 0) return 0;
        sha1Of(modulus, length, out);
        return 20;
    }
    default:
        return 0;
    }
}

// The entry's own public key takes precedence. Once its flag is set the certificate is not
// consulted, even if the key yields no identifier of this kind.
std::size_t entryKeyIdentifier(CspKeyEntry &entry, std::uint8_t *out, int kind) {
    if (entry.flags & kEntryHasPublicKey) return keyIdentifierOf(entry.publicKeyInfo, out, kind);
    if (entry.flags & kEntryHasCertificate) return certificateKeyIdentifier(entry.certificate, out, kind);
    return 0;
}

// On failure the key hash already stored stays as it was.
bool setKeyHashFromKey(CspKeyEntry &entry, int kind) {
    std::uint8_t id[20];
    const std::size_t n = entryKeyIdentifier(entry, id, kind);
    if (n == 0) return false;
    entry.setKeyHash(bytesOf(id, n));
    return true;
}

// The hash is SHA-1 over what encode writes for the decoded certificate. The buffer must hold 20
// bytes and is left alone when false is returned.
bool certificateHashOf(CspKeyEntry &entry, std::uint8_t *out) {
    if (!(entry.flags & kEntryHasCertificate)) return false;
    std::vector<std::uint8_t> der;
    if (entry.certificate.encode(der) < 1 || der.empty()) return false;
    sha1Of(der.data(), der.size(), out);
    return true;
}

bool setCertHashFromCertificate(CspKeyEntry &entry) {
    std::uint8_t hash[20];
    if (!certificateHashOf(entry, hash)) return false;
    entry.setCertHash(bytesOf(hash, 20));
    return true;
}

void bytesToHexText(const void *bytes, std::size_t length, std::string &out, const char *separator) {
    binaryToHexString(bytes, static_cast<std::int32_t>(length), separator, out);
}

// Splits the form \\.\reader\container. For \\.\R1\key the search for the next backslash starts at
// 4, behind the prefix, and finds it at 6, giving reader R1 and container key. Without that second
// backslash the whole text, prefix included, is the container. The name must not be the same
// object as either output, since both are cleared before it is read.
void splitContainerName(const std::string &name, std::string &reader, std::string &container) {
    reader.clear();
    container.clear();
    if (name.rfind("\\\\.\\", 0) == 0) {
        const std::size_t slash = name.find('\\', 4);
        if (slash != std::string::npos) {
            reader = name.substr(4, slash - 4);
            container = name.substr(slash + 1);
            return;
        }
    }
    container = name;
}

// Reads hexadecimal digits in pairs. A digit left alone before a separator or at the end becomes a
// byte of its own: A:1B gives 0A 1B, and ABC gives AB 0C. A negative length means zero-terminated
// text. Empty text succeeds with an empty result, so callers must test for that themselves.
bool decodeHexString(const char *text, std::ptrdiff_t length, const char *separators, bool uniformSeparator,
                     std::string &out) {
    if (text == nullptr) return false;
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    std::string bytes;
    char separatorSeen = 0;
    int pending = -1;  // a first digit waiting for its second
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const int v = hexValue(c);
        if (v >= 0) {
            if (pending < 0) {
                pending = v;
            } else {
                bytes += static_cast<char>(pending * 16 + v);
                pending = -1;
            }
            continue;
        }
        // The zero byte needs its own test because strchr also finds the terminator of the
        // separator list and would accept it as a separator.
        if (c == '\0' || separators == nullptr || std::strchr(separators, c) == nullptr) return false;
        // The first separator met fixes the one allowed from there on: AA:BB:CC passes, AA:BB-CC
        // does not.
        if (uniformSeparator) {
            if (separatorSeen != 0 && separatorSeen != c) return false;
            separatorSeen = c;
        }
        if (pending >= 0) {
            bytes += static_cast<char>(pending);
            pending = -1;
        }
    }
    if (pending >= 0) bytes += static_cast<char>(pending);
    // Assigned only after the whole text was accepted, so a failed call leaves the output
    // unchanged. findContainer relies on this when it tries several readings.
    out = std::move(bytes);
    return true;
}

// --- key entry ---

bool CspKeyEntry::setRsaPublicKey(const std::uint8_t *modulus, std::size_t modulusLength,
                                  const std::uint8_t *exponent, std::size_t exponentLength) {
    // Lengths are in bytes. The upper limit also keeps the later casts to int in range.
    if (modulus == nullptr || exponent == nullptr || modulusLength == 0 || exponentLength == 0 ||
        modulusLength > 4096 || exponentLength > 4096)
        return false;
    // Unsigned magnitudes: a leading zero keeps the INTEGERs positive.
    auto positive = [](const std::uint8_t *p, std::size_t n) {
        while (n > 1 && *p == 0) ++p, --n;
        // Leading zeros are stripped first and one is put back only if the top bit is set: 00 00
        // C3 becomes C3 and then 00 C3, while 00 7F becomes 7F. The last byte is always kept, so a
        // zero value stays one byte long.
        std::vector<std::uint8_t> v(n + (*p & 0x80 ? 1 : 0), 0);
        std::copy(p, p + n, v.end() - static_cast<std::ptrdiff_t>(n));
        return v;
    };
    const std::vector<std::uint8_t> n = positive(modulus, modulusLength), e = positive(exponent, exponentLength);
    // The key is built in a local object, so a refused modulus or exponent leaves the entry's
    // present key and flags untouched.
    SubPubKeyInfo key;
    if (!key.setRSAKey(n.data(), static_cast<int>(n.size()), e.data(), static_cast<int>(e.size()))) return false;
    publicKeyInfo.assign(key);
    flags |= kEntryHasPublicKey;
    // Must follow the flag, which entryKeyIdentifier tests. The stored hash is replaced by the
    // kind 1 identifier of the new key.
    setKeyHashFromKey(*this, 1);
    return true;
}

bool CspKeyEntry::setCertificateDer(const std::uint8_t *der, std::size_t length) {
    // The 16 MiB limit also keeps the length within the int that readFrom is given.
    if (der == nullptr || length == 0 || length > (16u << 20)) return false;
    // Decoded into a local object first, so bytes that do not parse leave the earlier certificate
    // in place.
    SignedCertificate decoded;
    if (decoded.readFrom(der, static_cast<int>(length), 0) < 1) return false;
    certificate = decoded;
    flags |= kEntryHasCertificate;
    // Reads the certificate through its flag, so both must be set before this call.
    setCertHashFromCertificate(*this);
    std::uint8_t id[20];
    // A public key set on its own already governs the key hash; the certificate's key supplies it
    // only when there is none.
    if (!(flags & kEntryHasPublicKey) && certificateKeyIdentifier(certificate, id, 1) == 20) setKeyHash(bytesOf(id, 20));
    return true;
}

// The name comes from the public key if possible, then from the stored key hash, then from the
// certificate's key. An entry known only by its hash thus gets the same name as one holding the
// key, provided the hash is the kind 1 identifier.
bool CspKeyEntry::guidName(std::string &out) {
    std::uint8_t id[20];
    if ((flags & kEntryHasPublicKey) && keyIdentifierOf(publicKeyInfo, id, 1) == 20) {
        formatGuid(id, out);
        return true;
    }
    if (flags & kEntryHasKeyHash) {
        hashToGuid(keyHash, out);
        return true;
    }
    if ((flags & kEntryHasCertificate) && certificateKeyIdentifier(certificate, id, 1) == 20) {
        formatGuid(id, out);
        return true;
    }
    return false;
}

// The prefix is one that findContainer understands, so this name can be passed back as a selector.
bool CspKeyEntry::keyIdName(std::string &out) const {
    if (!(flags & kEntryHasKeyId) || keyId.empty()) return false;
    std::string hex;
    bytesToHexText(keyId.data(), keyId.size(), hex, nullptr);
    out = "keyid:" + hex;
    return true;
}

bool CspKeyEntry::certIdName(std::string &out) const {
    if (!(flags & kEntryHasCertId) || certId.empty()) return false;
    std::string hex;
    bytesToHexText(certId.data(), certId.size(), hex, nullptr);
    out = "certid:" + hex;
    return true;
}

// Names derived from the key or from IDs come before labels, and the key's label comes before the
// certificate's.
bool CspKeyEntry::displayName(std::string &out) {
    if (guidName(out) || keyIdName(out) || certIdName(out)) return true;
    if ((flags & kEntryHasLabel) && !label.empty()) {
        out = label;
        return true;
    }
    if ((flags & kEntryHasCertLabel) && !certLabel.empty()) {
        out = certLabel;
        return true;
    }
    return false;
}

// Gives 1 for a match, 0 when there was something to compare and nothing fitted, and -1 when the
// entry has no hash, key or certificate. A stored hash that differs does not settle the matter,
// because it may be of another kind than the probe; the key and the certificate are still tried.
int CspKeyEntry::matchesKeyHash(const std::uint8_t *hash, std::size_t len, std::size_t minLen) {
    int result = -1;
    const bool hasHash = (flags & kEntryHasKeyHash) && !keyHash.empty();
    if (hasHash && hashMatch(hash, len, u8(keyHash), keyHash.size(), minLen)) return 1;
    if (flags & kEntryHasPublicKey) {
        if (keyMatches(publicKeyInfo, hash, len, minLen)) return 1;
        result = 0;
    }
    if (flags & kEntryHasCertificate) {
        if (keyMatches(certificate.tbsCertificate.subjectPublicKeyInfo, hash, len, minLen)) return 1;
        result = 0;
    }
    if (hasHash) result = 0;
    return result;
}

// A stored hash can confirm a match, but if it differs the hash computed from the certificate
// decides. Gives -1 when there is neither.
int CspKeyEntry::matchesCertHash(const std::uint8_t *hash, std::size_t len, std::size_t minLen) {
    const bool hasHash = (flags & kEntryHasCertHash) && !certHash.empty();
    if (hasHash && hashMatch(hash, len, u8(certHash), certHash.size(), minLen)) return 1;
    std::uint8_t digest[20];
    if (certificateHashOf(*this, digest)) return hashMatch(hash, len, digest, 20, minLen) ? 1 : 0;
    return hasHash ? 0 : -1;
}

// The hash computed from the certificate is preferred; the stored one serves entries that have no
// certificate or one that cannot be encoded.
bool CspKeyEntry::getCertificateHash(std::string &out) {
    std::uint8_t digest[20];
    if (certificateHashOf(*this, digest)) {
        out = bytesOf(digest, 20);
        return true;
    }
    if ((flags & kEntryHasCertHash) && !certHash.empty()) {
        out = certHash;
        return true;
    }
    return false;
}

// Replaces fields and flags together, so bits set here before do not survive. The handles come
// along, and both entries then refer to the same objects.
void CspKeyEntry::assign(const CspKeyEntry &other) {
    if (&other == this) return;
    kind = other.kind;
    label = other.label;
    keyId = other.keyId;
    keyHash = other.keyHash;
    copyKey(publicKeyInfo, other.publicKeyInfo);
    copyName(subject, other.subject);
    params = other.params;
    attributes = other.attributes;
    certificateState = other.certificateState;
    certLabel = other.certLabel;
    certId = other.certId;
    certificate = other.certificate;
    certHash = other.certHash;
    flags = other.flags;
    privateKeyHandle = other.privateKeyHandle;
    publicKeyHandle = other.publicKeyHandle;
    certificateHandle = other.certificateHandle;
}

// With identifiers on both sides they are compared directly. With one only, it is checked against
// whatever the other entry stores, and the minimum length of 0 rules out partial matches. Gives -1
// when neither entry yields an identifier.
int CspKeyEntry::matchesPublicKey(CspKeyEntry &a, CspKeyEntry &b) {
    std::uint8_t ida[20], idb[20];
    const bool hasA = entryKeyIdentifier(a, ida, 1) == 20;
    const bool hasB = entryKeyIdentifier(b, idb, 1) == 20;
    if (hasA && hasB) return std::memcmp(ida, idb, 20) == 0 ? 1 : 0;
    if (hasA) return b.matchesKeyHash(ida, 20, 0);
    if (hasB) return a.matchesKeyHash(idb, 20, 0);
    return -1;
}

// Weighs the evidence that two entries describe the same key. A differing key or certificate gives
// 0 at once, a positive sign gives 1, and otherwise the answer is -1. The mask limits which of the
// other entry's fields count.
int CspKeyEntry::matches(CspKeyEntry &other, std::uint32_t mask) {
    // A mask of 0 means all fields. Callers that compute a mask must therefore handle an empty
    // result themselves.
    const std::uint32_t f = (mask ? (mask & other.flags) : other.flags) & 0xFFFF;
    int b = -1, c = -1;
    if (f & (kEntryHasCertificate | kEntryHasPublicKey | kEntryHasKeyHash)) {
        b = matchesPublicKey(*this, other);
        if (b == 0) return 0;
    }
    if (f & (kEntryHasCertificate | kEntryHasCertHash)) {
        if ((f & kEntryHasCertificate) && (flags & kEntryHasCertificate)) {
            if (!(certificate == other.certificate)) return 0;
            // Two certificates are compared directly; the hash is used only when one side lacks
            // the certificate. Hashes of three bytes or fewer are ignored as too weak a sign.
            c = 1;
        } else if ((f & kEntryHasCertHash) && other.certHash.size() > 3) {
            c = matchesCertHash(u8(other.certHash), other.certHash.size(), 0);
            if (c == 0) return 0;
        }
    }
    // The field must be flagged on both sides. For IDs, two empty values prove nothing and do not
    // count as equal.
    auto same = [&](std::uint32_t bit, const std::string &mine, const std::string &theirs, bool nonEmpty) {
        if (!(f & bit) || !(flags & bit)) return false;
        if (nonEmpty && (mine.empty() || theirs.empty())) return false;
        return mine == theirs;
    };
    const bool ids = same(kEntryHasKeyId, keyId, other.keyId, true);
    const bool certIds = same(kEntryHasCertId, certId, other.certId, true);
    const bool labels = same(kEntryHasLabel, label, other.label, false);
    const bool certLabels = same(kEntryHasCertLabel, certLabel, other.certLabel, false);
    // One equal ID is enough, but a label counts only if the key label and the certificate label
    // both agree. Differing IDs or labels are not a contradiction; they merely add no evidence.
    if (b > 0 || c > 0 || ids || certIds || (labels && certLabels)) return 1;
    return -1;
}

// Takes over the masked fields of the other entry, whose values win. The conflict checks come
// before the first change, so a refusal leaves this entry as it was.
bool CspKeyEntry::merge(CspKeyEntry &other, std::uint32_t mask) {
    if (&other == this) return true;
    const std::uint32_t f = (mask ? (mask & other.flags) : other.flags) & 0xFFFF;
    if (matchesPublicKey(*this, other) == 0) return false;
    if ((f & kEntryHasCertificate) && (flags & kEntryHasCertificate) && !(certificate == other.certificate))
        return false;
    // Zero or empty values are skipped here and below, so a sparse description does not erase what
    // is already known.
    if ((f & kEntryHasKind) && other.kind != 0) setKind(other.kind);
    if ((f & kEntryHasLabel) && !other.label.empty()) setLabel(other.label);
    if ((f & kEntryHasKeyId) && !other.keyId.empty()) setKeyId(other.keyId);
    if ((f & kEntryHasKeyHash) && !other.keyHash.empty()) setKeyHash(other.keyHash);
    if (f & kEntryHasPublicKey) {
        copyKey(publicKeyInfo, other.publicKeyInfo);
        flags |= kEntryHasPublicKey;
        // Runs after a hash from the other entry may have been taken over. A stored hash that the
        // other entry accepts is kept, even if it is not of kind 1; otherwise it is recomputed
        // from the key just copied.
        if (!(flags & kEntryHasKeyHash) || other.matchesKeyHash(u8(keyHash), keyHash.size(), 0) == 0)
            setKeyHashFromKey(*this, 1);
    }
    if (f & kEntryHasSubject) {
        copyName(subject, other.subject);
        flags |= kEntryHasSubject;
    }
    if (f & kEntryHasParams) {
        params.merge(other.params);
        flags |= kEntryHasParams;
    }
    if (f & kEntryHasAttributes) {
        csp::mergeAttributes(attributes, other.attributes);
        flags |= kEntryHasAttributes;
    }
    if (f & kEntryHasPrivateHandle) setPrivateKeyHandle(other.privateKeyHandle);
    if (f & kEntryHasPublicHandle) setPublicKeyHandle(other.publicKeyHandle);
    if ((f & kEntryHasCertState) && other.certificateState != 0) setCertificateState(other.certificateState);
    if ((f & kEntryHasCertLabel) && !other.certLabel.empty()) setCertLabel(other.certLabel);
    if ((f & kEntryHasCertId) && !other.certId.empty()) setCertId(other.certId);
    if ((f & kEntryHasCertHash) && !other.certHash.empty()) setCertHash(other.certHash);
    if (f & kEntryHasCertificate) {
        certificate = other.certificate;
        flags |= kEntryHasCertificate;
        // Comes after the other entry's stored hash was copied, so the hash computed from the
        // certificate has the last word.
        setCertHashFromCertificate(*this);
    }
    if ((f & kEntryHasCertHandle) && other.certificateHandle != 0) setCertificateHandle(other.certificateHandle);
    return true;
}

// --- container ---

const char *CspContainerInfo::getName() {
    // Tries the container's own name, then a name derived from the first and the second entry,
    // then the first alias. The pointer refers to text inside this object: a derived name lives in
    // nameBuffer and changes when a later call derives another one.
    if ((flags & kContainerHasName) && !name.empty()) return name.c_str();
    if ((hasFirstEntry() && firstEntry.displayName(nameBuffer)) ||
        (hasSecondEntry() && secondEntry.displayName(nameBuffer)))
        return nameBuffer.c_str();
    if ((flags & kContainerHasAliases) && !aliases.empty()) return aliases.front().c_str();
    return nullptr;
}

// Null means that no description is recorded; the text itself may still be empty. The two getters
// below work the same way.
const char *CspContainerInfo::getSlotDescription() const {
    return (flags & kContainerHasSlotDescription) ? slotDescription.c_str() : nullptr;
}

const char *CspContainerInfo::getTokenSerial() const {
    return (flags & kContainerHasTokenSerial) ? tokenSerial.c_str() : nullptr;
}

const char *CspContainerInfo::getTokenLabel() const {
    return (flags & kContainerHasTokenLabel) ? tokenLabel.c_str() : nullptr;
}

// Null or empty text removes the name. Clearing the flag with it lets getName fall back to derived
// names and aliases.
void CspContainerInfo::setName(const char *text) {
    if (text != nullptr && *text != '\0') {
        name = text;
        flags |= kContainerHasName;
    } else {
        name.clear();
        flags &= ~kContainerHasName;
    }
}

bool CspContainerInfo::addAlias(const std::string &text) {
    flags |= kContainerHasAliases;
    if (std::find(aliases.begin(), aliases.end(), text) != aliases.end()) return false;
    aliases.push_back(text);
    return true;
}

// With orIn the new bits join those already recorded, otherwise they replace them.
void CspContainerInfo::setOrigin(std::uint32_t bits, bool orIn) {
    origin = orIn ? (getOrigin() | bits) : bits;
    flags |= kContainerHasOrigin;
}

CspKeyEntry *CspContainerInfo::findEntry(std::uint32_t selector, bool byUsage) {
    // Selector 0 asks for a free place. The entry returned is not yet marked present; that flag is
    // left to the caller.
    if (selector == 0) {
        if (!hasFirstEntry()) return &firstEntry;
        if (!hasSecondEntry()) return &secondEntry;
        return nullptr;
    }
    // Selector 1 asks for the sole entry. Equal flags mean none or two, and neither case gives a
    // clear answer.
    if (selector == 1) {
        if (hasFirstEntry() == hasSecondEntry()) return nullptr;
        return hasFirstEntry() ? &firstEntry : &secondEntry;
    }
    // By usage the place is fixed: 2 and 8 go to the first entry, 4 to the second. Presence is not
    // checked here, unlike in the search by kind below.
    if (byUsage) {
        if (selector == 2 || selector == 8) return &firstEntry;
        if (selector == 4) return &secondEntry;
        return nullptr;
    }
    if (hasFirstEntry() && firstEntry.getKind() == selector) return &firstEntry;
    if (hasSecondEntry() && secondEntry.getKind() == selector) return &secondEntry;
    return nullptr;
}

// An entry of the exact kind is preferred to one that serves both uses. Key specification 0 tries
// exchange, then both, then signature; 3 accepts only an entry for both, and unlisted values find
// nothing.
CspKeyEntry *CspContainerInfo::findEntryForKeySpec(std::uint32_t keySpec) {
    CspKeyEntry *found = nullptr;
    if (keySpec == 1 || keySpec == 0 || keySpec == 0xA400) {
        found = findEntry(kEntryExchange);
        if (found == nullptr) found = findEntry(kEntryBoth);
    }
    if (found == nullptr && (keySpec == 2 || keySpec == 0 || keySpec == 0x2400)) {
        found = findEntry(kEntrySignature);
        if (found == nullptr) found = findEntry(kEntryBoth);
    }
    if (keySpec == 3) found = findEntry(kEntryBoth);
    return found;
}

// Two entries give 6, which is 2 and 4 together. A single entry gives a value according to its
// kind, for example 4 for kind 3, whichever place it occupies.
int CspContainerInfo::usageBits() const {
    if (hasFirstEntry() && hasSecondEntry()) return 6;
    // Two entries were handled above, so equal flags now mean that there are none.
    if (hasFirstEntry() == hasSecondEntry()) return 0;
    switch ((hasFirstEntry() ? firstEntry : secondEntry).getKind()) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 0;
    }
}

// Slot indexes decide alone when both sides have one. Otherwise only texts that are non-empty on
// both sides and differ count against a match, so 1 can also mean that nothing is known to the
// contrary.
int CspContainerInfo::compareToken(const CspContainerInfo &other) const {
    if ((flags & kContainerHasSlotIndex) && (other.flags & kContainerHasSlotIndex))
        return slotIndex == other.slotIndex ? 1 : 0;
    auto differs = [](const char *a, const char *b) {
        return a != nullptr && b != nullptr && *a != '\0' && *b != '\0' && std::strcmp(a, b) != 0;
    };
    if (differs(getSlotDescription(), other.getSlotDescription()) || differs(getTokenLabel(), other.getTokenLabel()) ||
        differs(getTokenSerial(), other.getTokenSerial()))
        return 0;
    return 1;
}

void CspContainerInfo::assign(const CspContainerInfo &other) {
    if (&other == this) return;
    origin = other.origin;
    name = other.name;
    aliases = other.aliases;
    slotDescription = other.slotDescription;
    tokenLabel = other.tokenLabel;
    tokenSerial = other.tokenSerial;
    slotIndex = other.slotIndex;
    // Both entries are copied whether present or not; the container flags copied below tell which
    // of them count.
    firstEntry.assign(other.firstEntry);
    secondEntry.assign(other.secondEntry);
    params.append(other.params);
    attributes = other.attributes;
    flags = other.flags;
    isDefault_ = other.isDefault_;
    nameBuffer = other.nameBuffer;
}

// Joins another description of the same container into this one. First each entry here is paired
// with a source entry in the other container, then the entries are merged, and container data
// follows only once both have succeeded.
bool CspContainerInfo::merge(CspContainerInfo &other) {
    if (&other == this) return true;
    if (!compareToken(other)) return false;
    CspKeyEntry *source1 = nullptr, *source2 = nullptr;
    const bool thisHasKinds = (hasFirstEntry() && firstEntry.getKind() != 0) ||
                              (hasSecondEntry() && secondEntry.getKind() != 0);
    if (thisHasKinds) {
        auto m = [](CspKeyEntry &a, bool aPresent, CspKeyEntry &b, bool bPresent) {
            return aPresent && bPresent ? a.matches(b, kMergeMask) : -1;
        };
        const int f = m(firstEntry, hasFirstEntry(), other.firstEntry, other.hasFirstEntry());
        const int g = m(firstEntry, hasFirstEntry(), other.secondEntry, other.hasSecondEntry());
        const int h = m(secondEntry, hasSecondEntry(), other.firstEntry, other.hasFirstEntry());
        const int l = m(secondEntry, hasSecondEntry(), other.secondEntry, other.hasSecondEntry());
        // Refuses when an entry here contradicts both of the other's entries, or matches both so
        // that the pairing would be ambiguous.
        if ((f == 0 && g == 0) || (h == 0 && l == 0) || (f > 0 && g > 0) || (h > 0 && l > 0)) return false;
        // Pairs may cross: if the first entry here matches the other's second, it takes its data
        // from there. The two containers need not list their keys in the same order.
        source1 = g > 0 ? &other.secondEntry : f > 0 ? &other.firstEntry : nullptr;
        source2 = l > 0 ? &other.secondEntry : h > 0 ? &other.firstEntry : nullptr;
        // Without any positive match, an entry of kind 0 or 1 accepts the one in the same place of
        // the other container.
        if (source1 == nullptr && source2 == nullptr) {
            if (firstEntry.getKind() <= 1 && other.hasFirstEntry()) source1 = &other.firstEntry;
            if (secondEntry.getKind() <= 1 && other.hasSecondEntry()) source2 = &other.secondEntry;
        }
        if (source1 == nullptr && source2 == nullptr) {
            const int mine = usageBits(), theirs = other.usageBits();
            // One side has only a key with usage 2 and the other only one with usage 4, and
            // nothing links them, so they are treated as different containers.
            if ((mine == 4 && theirs == 2) || (mine == 2 && theirs == 4)) return false;
        }
        // With a single pair, the other container may hold a second entry that has no partner
        // here. If its kind is above 1 the merge is refused, as that entry would otherwise be
        // dropped silently.
        if ((source1 == nullptr) != (source2 == nullptr)) {
            CspKeyEntry *source = source1 != nullptr ? source1 : source2;
            const bool sourceIsFirst = source == &other.firstEntry;
            const bool counterpartPresent = sourceIsFirst ? other.hasSecondEntry() : other.hasFirstEntry();
            const CspKeyEntry &counterpart = sourceIsFirst ? other.secondEntry : other.firstEntry;
            if (counterpartPresent && counterpart.getKind() > 1) return false;
        }
    } else {
        // No entry here has a kind yet, so the other's entries keep their places. Those without a
        // kind are not taken.
        if (other.hasFirstEntry() && other.firstEntry.getKind() != 0) source1 = &other.firstEntry;
        if (other.hasSecondEntry() && other.secondEntry.getKind() != 0) source2 = &other.secondEntry;
    }
    auto take = [](CspKeyEntry &entry, CspKeyEntry &source) {
        std::uint32_t mask = source.flags & 0xFFFF;
        // A kind already known here is kept. The test for a zero mask is needed because
        // CspKeyEntry::merge reads 0 as all fields and would then do the opposite.
        if (entry.getKind() != 0) mask &= ~kEntryHasKind;
        return mask == 0 || entry.merge(source, mask);
    };
    if (source1 != nullptr) {
        if (!take(firstEntry, *source1)) return false;
        flags |= kContainerHasFirstEntry;
    }
    if (source2 != nullptr) {
        if (!take(secondEntry, *source2)) return false;
        flags |= kContainerHasSecondEntry;
    }
    setOrigin(other.getOrigin(), true);
    if ((other.flags & kContainerHasName) && !other.name.empty()) setName(other.name.c_str());
    if ((other.flags & kContainerHasSlotDescription) && !other.slotDescription.empty())
        setSlotDescription(other.slotDescription);
    if ((other.flags & kContainerHasTokenLabel) && !other.tokenLabel.empty()) setTokenLabel(other.tokenLabel);
    if ((other.flags & kContainerHasTokenSerial) && !other.tokenSerial.empty()) setTokenSerial(other.tokenSerial);
    // A negative index means that none is known and must not replace a known one.
    if (other.getSlotIndex() >= 0) setSlotIndex(other.slotIndex);
    params.merge(other.params);
    // The flag follows the merged content, so it is also set for parameters that were already
    // here.
    if (!params.empty()) flags |= kContainerHasParams;
    csp::mergeAttributes(attributes, other.attributes);
    if (!attributes.empty()) flags |= kContainerHasAttributes;
    for (const std::string &alias : other.aliases) addAlias(alias);
    return true;
}

// Leaves the values in place; they merely count as absent until their flags are set again.
void CspContainerInfo::clearFlags() {
    flags = 0;
    firstEntry.flags = 0;
    secondEntry.flags = 0;
}

void CspContainerInfo::copyAttributes(const CspContainerInfo &other, bool append) {
    // The csp:: is needed, because inside this class the plain name finds the member function and
    // not the free one.
    csp::copyAttributes(attributes, other.attributes, append);
}

void CspContainerInfo::mergeAttributes(const CspContainerInfo &other) {
    csp::mergeAttributes(attributes, other.attributes);
}

// --- list ---

CspContainerInfo *CspContainerInfoList::addNew() {
    // Running out of memory is reported as null, which copyContainerList turns into a failed copy.
    try {
        items_.push_back(std::make_unique<CspContainerInfo>());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return items_.back().get();
}

CspContainerInfoList::Items::iterator CspContainerInfoList::findNode(const CspContainerInfo *container) {
    return std::find_if(items_.begin(), items_.end(), [&](const auto &p) { return p.get() == container; });
}

// Destroys the container, so pointers to it or to its entries end here. A pointer that is not in
// the list is ignored.
void CspContainerInfoList::remove(CspContainerInfo *container) {
    const auto node = findNode(container);
    if (node != items_.end()) items_.erase(node);
}

void CspContainerInfoList::removeLast() {
    if (!items_.empty()) items_.pop_back();
}

void CspContainerInfoList::moveLastToFront() {
    if (items_.size() < 2) return;
    // Moves the list node without copying, so pointers to containers stay valid. Together with
    // addNew this puts a new container first.
    items_.splice(items_.begin(), items_, std::prev(items_.end()));
}

// Tries readings of the selector in a fixed order: name, key hash, key ID, alias, label. Each goes
// through the whole list before the next begins, so a later container's name beats an earlier
// one's label. A name made of hexadecimal digits, such as cafe, is therefore still found as a name
// before it is read as the bytes CA FE.
CspContainerInfo *CspContainerInfoList::findContainer(const char *selector, std::uint32_t) const {
    if (selector == nullptr || *selector == '\0') return findDefaultContainer(nullptr, -1);
    const std::size_t length = std::strlen(selector);
    const char *separators = " :-";
    for (const auto &c : items_)
        if ((c->flags & kContainerHasName) && c->name == selector) return c.get();

    // Key hash: wholly hexadecimal, or after "keyhash:" / "hash:".
    std::string bytes;
    bool wholeHex = decodeHexString(selector, -1, separators, false, bytes);
    bool haveHash = wholeHex;
    if (!haveHash)
        for (const char *prefix : {"keyhash:", "hash:"})
            if (const char *rest = hasPrefix(prefix, selector, length, true)) {
                haveHash = decodeHexString(rest, -1, separators, false, bytes);
                break;
            }
    if (haveHash && !bytes.empty())
        for (const auto &c : items_) {
            // A partial hash needs at least 8 bytes, 16 digits, and may be the start or the end of
            // an identifier. Shorter ones match only a stored hash of exactly that length.
            if (c->hasFirstEntry() && c->firstEntry.matchesKeyHash(u8(bytes), bytes.size(), 8) == 1) return c.get();
            if (c->hasSecondEntry() && c->secondEntry.matchesKeyHash(u8(bytes), bytes.size(), 8) == 1)
                return c.get();
        }

    // Key ID: the same reading, "keyid:" / "id:"; after a prefix, text that
    // is not hexadecimal is the ID's bytes as written.
    std::string id;
    bool haveId = false;
    // A selector that is wholly hexadecimal and matched no key hash gets a second chance as a key
    // ID, which must be equal in full.
    if (wholeHex) {
        id = bytes;
        haveId = true;
    } else {
        for (const char *prefix : {"keyid:", "id:"})
            if (const char *rest = hasPrefix(prefix, selector, length, true)) {
                if (!decodeHexString(rest, -1, separators, false, id)) id = rest;
                haveId = true;
                break;
            }
    }
    if (haveId && !id.empty())
        for (const auto &c : items_) {
            for (const CspKeyEntry *e : {c->hasFirstEntry() ? &c->firstEntry : nullptr,
                                         c->hasSecondEntry() ? &c->secondEntry : nullptr})
                if (e != nullptr && (e->flags & kEntryHasKeyId) && e->keyId == id) return c.get();
        }

    for (const auto &c : items_)
        if ((c->flags & kContainerHasAliases) &&
            std::find(c->aliases.begin(), c->aliases.end(), selector) != c->aliases.end())
            return c.get();
    for (const auto &c : items_) {
        for (const CspKeyEntry *e : {c->hasFirstEntry() ? &c->firstEntry : nullptr,
                                     c->hasSecondEntry() ? &c->secondEntry : nullptr})
            if (e != nullptr && (e->flags & kEntryHasLabel) && e->label == selector) return c.get();
    }
    return nullptr;
}

// A negative index and a null or empty description each switch their filter off. Among the
// containers that pass, the first marked as default wins, and failing that the first of all; null
// means that none passed.
CspContainerInfo *CspContainerInfoList::findDefaultContainer(const char *slotDescription, int slotIndex) const {
    const std::string wanted = slotDescription != nullptr ? slotDescription : "";
    CspContainerInfo *first = nullptr;
    for (const auto &c : items_) {
        if (slotIndex >= 0 && c->getSlotIndex() != slotIndex) continue;
        if (!wanted.empty()) {
            const char *own = c->getSlotDescription();
            // A container without a description is compared as empty text, so it never passes when
            // a description is asked for.
            if (wanted != (own != nullptr ? own : "")) continue;
        }
        if (c->isDefault()) return c.get();
        if (first == nullptr) first = c.get();
    }
    return first;
}

bool CspContainerInfoList::copyContainerList(CspContainerInfoList &destination, const CspContainerInfoList &source,
                                             bool clearFirst) {
    // Must come before the clearing, which would otherwise empty the source as well.
    if (&destination == &source) return true;
    if (clearFirst) destination.clear();
    for (const auto &c : source.items_) {
        CspContainerInfo *copy = destination.addNew();
        // Containers copied so far remain in the destination when this fails.
        if (copy == nullptr) return false;
        copy->assign(*c);
    }
    return true;
}

}  // namespace csp
