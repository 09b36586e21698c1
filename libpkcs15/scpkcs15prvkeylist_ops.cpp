// The key operations of the private key list: RSA signing and decryption
// through the card key object, with a check by the public key and retries
// while the card marks its result unreliable; ECDSA and EC key agreement.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "labasic/lasecure.h"
#include "libpkcs15/scpkcs15eckeyobject.h"
#include "libpkcs15/scpkcs15prvkeylist.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"

namespace {

constexpr int kRsa = 0;
// Compared with getValueChoice(): kValuePath leads to the card key object, kValueDirect to an RSA
// key held in the record and used in software. Any other choice is refused as unsupported.
constexpr int kValuePath = 0;
constexpr int kValueDirect = 1;
constexpr int kModeRaw = 1;
constexpr int kModePkcs1 = 2;
constexpr int kModeDigestInfo = 258;
// Both limits count the first attempt too, so kConsentTries allows one call and up to four
// repeats.
constexpr int kOneTry = 1;
constexpr int kConsentTries = 5;

// Bytes wiped when released.
struct CheckBuffer {
    // Wipes just the storage held at the end. A vector that grows frees its old block unwiped, so
    // size bytes once; both users below keep to one modulus length for the whole operation.
    ~CheckBuffer()
    {
        if (!bytes.empty())
            laSecureZero(bytes.data(), bytes.size());
    }
    std::vector<std::uint8_t> bytes;
};

// Whether userConsent asks for a consent: present, an integer, not -1 and not 0.
bool consentSet(SCPkcs15PathObjectInfo &list, ASNobject *record)
{
    SCPkcs15ObjectAttribute consent(static_cast<std::int32_t>(SC_PKCS15_ATTR_USER_CONSENT));
    std::uint32_t value = 0;
    // A missing or non-integer attribute counts as no consent, so a failed read is not reported to
    // the caller.
    if (list.GetAttribute(record, &consent) != SC_OK || !consent.GetInt(value))
        return false;
    // The value is read unsigned, so -1 arrives as 0xFFFFFFFF; 1 gives true, 0 and 0xFFFFFFFF give
    // false.
    return value != 0 && value != 0xFFFFFFFFu;
}

// The public key of a record, fetched once for the checks of one operation.
class SCPkcs15PublicCheckKey {
public:
    // SC_OK, or the code of the failed fetch.
    ScStatus Fetch(SCPkcs15PathObjectInfo &list, ASNobject *record)
    {
        // Later tries of the same operation reuse the stored key and do not read the attributes
        // again.
        if (m_fetched)
            return SC_OK;
        ScStatus rv = FetchOne(list, record, SC_PKCS15_ATTR_RSA_MODULUS, modulus);
        if (rv == SC_OK)
            rv = FetchOne(list, record, SC_PKCS15_ATTR_RSA_PUBLIC_EXPONENT, exponent);
        // Set only when both parts were read. After a failed exponent read the modulus may already
        // be filled, so rely on the returned status and not on Length() being nonzero.
        m_fetched = rv == SC_OK;
        return rv;
    }
    // Modulus length in bytes, which is also the block size both checks work with; 0 before a
    // fetch.
    std::uint32_t Length() const { return static_cast<std::uint32_t>(modulus.size()); }

    std::vector<std::uint8_t> modulus;
    std::vector<std::uint8_t> exponent;

private:
    static ScStatus FetchOne(SCPkcs15PathObjectInfo &list, ASNobject *record, std::uint32_t id,
                             std::vector<std::uint8_t> &out)
    {
        SCPkcs15ObjectAttribute value(static_cast<std::int32_t>(id));
        const ScStatus rv = list.GetAttribute(record, &value);
        if (rv != SC_OK)
            return rv;
        std::uint32_t length = 0;
        const std::uint8_t *bytes = value.GetBigInt(length);
        try {
            // Copies the number out because the attribute object that supplied it ends with this
            // function.
            out.assign(bytes, bytes + length);
        } catch (const std::bad_alloc &) {
            // Turns the exception into a status, so callers have just one kind of failure to
            // handle.
            return SC_E_NO_MEMORY;
        }
        return SC_OK;
    }

    bool m_fetched = false;
};

}  // namespace

template <class Key>
ScStatus SCPkcs15PrivateKeyList::CardKeyFor(ASNPkcs15PrivateKeyType &record, Key *&key)
{
    SCPkcs15KeyObject *object = nullptr;
    const ScStatus created = KeyObjectFor(record, object);
    if (created != SC_OK)
        return created;
    // The cast is the type check: a record whose key object is of another kind gives null here and
    // is reported as unsupported, not used as the wrong class.
    key = dynamic_cast<Key *>(object);
    return key != nullptr ? SC_OK : SC_E_PKCS15_KEY_UNSUPPORTED;
}

ScStatus SCPkcs15PrivateKeyList::SignRsa(ASNobject *record, int mode, int hashAlgorithm, const std::uint8_t *data,
                                         std::uint32_t dataLength, std::uint8_t *signature,
                                         std::uint32_t *signatureLength)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if (own->chosenIndex() != kRsa)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    // A key value in the record is computed in software and returned directly, with no public key
    // check and no repeat.
    if (own->getValueChoice() != kValuePath) {
        ASNPkcs15RSAPrivateKeyObject *value =
            own->getValueChoice() == kValueDirect ? own->getRSAPrivateKeyObject() : nullptr;
        if (value == nullptr)
            return SC_E_PKCS15_KEY_UNSUPPORTED;
        return SCPkcs15PrivateRsaKeyObject::SoftwareSign(*value, mode, hashAlgorithm, data, dataLength, signature,
                                                         signatureLength);
    }
    SCPkcs15PrivateRsaKeyObject *key = nullptr;
    if (const ScStatus found = CardKeyFor(*own, key); found != SC_OK)
        return found;

    // Modes 2 and 258 are verified as they are; any other mode is verified as raw, so mode 3 would
    // be checked with mode 1.
    const int checkMode = mode == kModePkcs1 || mode == kModeDigestInfo ? mode : kModeRaw;
    int allowed = kOneTry;
    int made = 0;
    bool consentRead = false;
    SCPkcs15PublicCheckKey publicKey;
    CheckBuffer padded;
    for (;;) {
        ++made;
        const ScStatus rv = key->Sign(mode, hashAlgorithm, data, dataLength, signature, signatureLength);
        // Success and real errors both leave here at once. Only the unreliable warning goes on to
        // the check, which then decides between SC_OK and another try.
        if (rv != SC_W_PKCS15_OPERATION_NOT_RELIABLE)
            return rv;
        const ScStatus fetched = publicKey.Fetch(*this, own);
        // On the first try allowed is still 1, so a failed fetch ends the call with the fetch's
        // own code.
        if (fetched != SC_OK) {
            if (made < allowed)
                continue;
            return fetched;
        }
        // The check reads a signature as long as the modulus.
        const std::uint32_t n = publicKey.Length();
        ScStatus checked = SC_E_PKCS15_DIFFERENT;
        const std::uint8_t *value = signature;
        // A short signature is right-aligned behind zeros in a separate buffer, leaving the
        // caller's bytes and length as the card call set them. With n = 256 and a length of 254,
        // two zero bytes precede the 254. The assign clears the buffer on each use, so no bytes of
        // an earlier try remain.
        if (signature != nullptr && *signatureLength < n) {
            try {
                padded.bytes.assign(n, 0);
            } catch (const std::bad_alloc &) {
                if (made < allowed)
                    continue;
                return SC_E_NO_MEMORY;
            }
            std::memcpy(padded.bytes.data() + (n - *signatureLength), signature, *signatureLength);
            value = padded.bytes.data();
        }
        // A null signature or one longer than the modulus is never verified; checked stays
        // SC_E_PKCS15_DIFFERENT and the try counts as failed.
        if (signature != nullptr && *signatureLength <= n)
            checked = VerifyRsaSignature(checkMode, hashAlgorithm, publicKey.modulus.data(), n,
                                         publicKey.exponent.data(), static_cast<std::uint32_t>(publicKey.exponent.size()),
                                         value, data, dataLength);
        // The warning is replaced by plain success once the public key confirms the signature.
        if (checked == SC_OK)
            return SC_OK;
        // Read at most once, and only after a failed check, so an operation that succeeds at first
        // never asks for the attribute.
        if (!consentRead) {
            consentRead = true;
            if (consentSet(*this, own))
                allowed = kConsentTries;
        }
        if (made >= allowed)
            return SC_E_CRYPT_ERROR;
    }
}

ScStatus SCPkcs15PrivateKeyList::DecryptRsa(ASNobject *record, int mode, const std::uint8_t *data,
                                            std::uint32_t dataLength, std::uint8_t *out, std::uint32_t *outLength)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if (own->chosenIndex() != kRsa)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    if (own->getValueChoice() != kValuePath) {
        ASNPkcs15RSAPrivateKeyObject *value =
            own->getValueChoice() == kValueDirect ? own->getRSAPrivateKeyObject() : nullptr;
        if (value == nullptr)
            return SC_E_PKCS15_KEY_UNSUPPORTED;
        return SCPkcs15PrivateRsaKeyObject::SoftwareDecrypt(*value, mode, data, dataLength, out, outLength);
    }
    SCPkcs15PrivateRsaKeyObject *key = nullptr;
    if (const ScStatus found = CardKeyFor(*own, key); found != SC_OK)
        return found;

    int allowed = kOneTry;
    int made = 0;
    bool consentRead = false;
    SCPkcs15PublicCheckKey publicKey;
    CheckBuffer check;
    for (;;) {
        ++made;
        const ScStatus rv = key->Decrypt(mode, data, dataLength, out, outLength);
        // As in SignRsa, only the warning leads on to the check; other results are final.
        if (rv != SC_W_PKCS15_OPERATION_NOT_RELIABLE)
            return rv;
        // Only a raw result can be put to the check.
        if (mode != kModeRaw)
            return SC_OK;
        ScStatus failure = publicKey.Fetch(*this, own);
        const std::uint32_t length = publicKey.Length();
        // Allocated once and kept for later tries, as the modulus length no longer changes after a
        // successful fetch. The minimum of one byte keeps the buffer non-empty even for a zero
        // length.
        if (failure == SC_OK && check.bytes.empty()) {
            try {
                check.bytes.assign(length == 0 ? 1 : length, 0);
            } catch (const std::bad_alloc &) {
                failure = SC_E_NO_MEMORY;
            }
        }
        if (failure != SC_OK) {
            if (made < allowed)
                continue;
            return failure;
        }
        // Raw RSA with the public key undoes the private operation, so encrypting the result again
        // must give back the input. The length tests come first because they bound the later
        // reads: with a 256-byte modulus, 255 bytes of data fail before anything is computed. Only
        // the first length bytes of out are checked.
        const bool passes = out != nullptr && *outLength >= length && length == dataLength &&
                            RsaPublicEncrypt(kModeRaw, publicKey.modulus.data(), length, publicKey.exponent.data(),
                                             static_cast<std::uint32_t>(publicKey.exponent.size()), out, length,
                                             nullptr, check.bytes.data()) == SC_OK &&
                            std::memcmp(check.bytes.data(), data, length) == 0;
        if (passes)
            return SC_OK;
        if (!consentRead) {
            consentRead = true;
            if (!consentSet(*this, own))
                allowed = kConsentTries;
        }
        if (made >= allowed)
            return SC_E_CRYPT_ERROR;
    }
}

ScStatus SCPkcs15PrivateKeyList::CardEcKeyFor(ASNobject *record, SCPkcs15PrivateEcKeyObject *&key)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    // Unlike RSA, an EC key value held in the record has no software path and is refused.
    if (own->getValueChoice() != kValuePath)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    // The record's kind is not tested beforehand; an RSA key object is turned away by the cast in
    // CardKeyFor.
    return CardKeyFor(*own, key);
}

ScStatus SCPkcs15PrivateKeyList::SignEc(ASNobject *record, int mode, const std::uint8_t *data,
                                        std::uint32_t dataLength, std::uint8_t *signature,
                                        std::uint32_t *signatureLength)
{
    SCPkcs15PrivateEcKeyObject *key = nullptr;
    if (const ScStatus found = CardEcKeyFor(record, key); found != SC_OK)
        return found;
    // The key object's status goes back unchanged, an unreliable warning included: the EC
    // operations have no public key check or retry loop.
    return key->SignEc(mode, data, dataLength, signature, signatureLength);
}

ScStatus SCPkcs15PrivateKeyList::DeriveEc(ASNobject *record, const std::uint8_t *peer, std::uint32_t peerLength,
                                          std::uint8_t *out, std::uint32_t *outLength)
{
    SCPkcs15PrivateEcKeyObject *key = nullptr;
    if (const ScStatus found = CardEcKeyFor(record, key); found != SC_OK)
        return found;
    return key->DeriveEc(peer, peerLength, out, outLength);
}
