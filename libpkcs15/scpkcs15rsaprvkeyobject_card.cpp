// Signing and decryption with an RSA private key inside the card: the key
// selected and its PIN re-verified inside one card transaction, the
// retries in other input forms when the card refuses the length (6700),
// software RSA when the key file is a transparent file, and the warning
// that the reader could not pass the whole result.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "labasic/lasecure.h"
#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_smalg.h"

namespace {

constexpr const char *kUnit = "scpkcs15rsaprvkeyobject_card.cpp";
constexpr int kModeRaw = 1;
constexpr int kModePkcs1 = 2;
constexpr int kModeDigestInfo = 258;
constexpr std::uint32_t kMaxCount = 0xFFFF;
constexpr std::uint32_t kSha1Length = 20;
// Stands for a key without a security environment; PrepareCardKey then restores none.
constexpr std::uint8_t kNoEnvironment = 0xFF;

std::uint32_t capped(std::uint32_t count)
{
    return std::min(count, kMaxCount);
}

// Answers of a fallback signature that end the search for another form.
bool endsFallback(ScStatus rv)
{
    // Besides success, these are answers that another input form cannot change: no key data, no
    // card or no memory.
    return rv == SC_OK || rv == SC_E_KEY_CONTAINS_NO_DATA || rv == SC_E_NO_SMARTCARD || rv == SC_E_CARD_REMOVED ||
           rv == SC_E_NO_MEMORY;
}

// The bare hash of a SHA-1 DigestInfo, or null.
const std::uint8_t *sha1OfDigestInfo(const std::uint8_t *data, std::uint32_t length)
{
    const std::uint8_t *prefix = nullptr;
    int prefixLength = 0;
    if (data == nullptr || scDigestInfoPrefix(SC_HASH_ALGO_SHA1, &prefix, &prefixLength) <= 0)
        return nullptr;
    const auto size = static_cast<std::uint32_t>(prefixLength);
    // The length is compared first, so memcmp never reads past the data. With the standard
    // 15-octet SHA-1 prefix only an input of 35 octets can match, and the result points into the
    // caller's data.
    if (length != size + kSha1Length || std::memcmp(data, prefix, size) != 0)
        return nullptr;
    return data + size;
}

// A block of n bytes that is wiped when released.
class WipedBlock {
public:
    bool Allocate(std::uint32_t n)
    {
        // At least one octet is requested, so a length of 0 still gives a non-null block, while
        // m_length keeps the true count for the wipe.
        m_bytes.reset(new (std::nothrow) std::uint8_t[n == 0 ? 1 : n]);
        m_length = n;
        return m_bytes != nullptr;
    }
    // The body runs before the members are destroyed, so the octets are wiped while the block is
    // still allocated.
    ~WipedBlock()
    {
        if (m_bytes != nullptr)
            laSecureZero(m_bytes.get(), m_length);
    }
    std::uint8_t *Get() { return m_bytes.get(); }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::uint32_t m_length = 0;
};

}  // namespace

// Filled by LocateCardKey and used within one Sign or Decrypt call. keyFileId may point into ids,
// so ids must not change, nor the struct be copied, once it is set.
struct SCPkcs15PrivateRsaKeyObject::CardKey {
    std::vector<std::uint16_t> ids;
    std::uint16_t selectCount = 0;
    const std::uint16_t *keyFileId = nullptr;
    int keyFileFlag = 0;
    std::uint32_t modulusLength = 0;
    int family = -1;
    // A key held in a file of the card, not in its key store.
    bool fileHeld = false;
    // The reference the card gets: none (0) for a key held in a file.
    std::uint8_t reference = 0;
};

// Splits the path into what is selected and what is named in the card command, then finds the
// modulus length: from the record if it gives one, otherwise from the loaded value.
ScStatus SCPkcs15PrivateRsaKeyObject::LocateCardKey(CardKey &key, bool storedModulusLength)
{
    const std::uint16_t *ids = nullptr;
    std::uint16_t count = 0;
    const ScStatus rv = AbsolutePathStatus(ids, count);
    if (rv != SC_OK)
        return rv;
    try {
        key.ids.assign(ids, ids + count);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    const SCCardInfo info = CardInfo();
    key.family = CardFamily();
    // With this capability the whole path is selected and no file id is passed. Without it, 3F00
    // 5015 4B01 is selected up to 5015 and 4B01 goes along with each key command.
    if ((info.algorithms & SC_PKCS15_CAP_KEY_AS_FILE) != 0) {
        key.selectCount = count;
    } else {
        key.selectCount = static_cast<std::uint16_t>(count - 1);
        key.keyFileId = &key.ids[count - 1];
        key.keyFileFlag = 1;
    }
    ASNPkcs15CommonKeyAttributes *common = m_pRecord != nullptr ? m_pRecord->getCommonKeyAttributesOrNull() : nullptr;
    key.fileHeld = common != nullptr && !common->isNative();
    key.reference = key.fileHeld ? 0 : m_keyRef;
    ASNPkcs15PrivateRSAKeyAttributes *attributes =
        m_pRecord != nullptr ? m_pRecord->getPrivateRSAKeyAttributes() : nullptr;
    // Bits are rounded up to octets: 2048 gives 256 and 1025 gives 129.
    if (attributes != nullptr && attributes->modulusLength.significantLength() <= 4)
        key.modulusLength = static_cast<std::uint32_t>((attributes->modulusLength.toUint64() + 7) / 8);
    if (key.modulusLength != 0)
        return SC_OK;
    if ((m_state & SC_PKCS15_STATE_LOADED) == 0) {
        const ScStatus loaded = Load(false);
        if (loaded < 0)
            return loaded;
    }
    const std::uint8_t *modulus = m_value.modulus.data;
    std::uint32_t length = modulus != nullptr ? static_cast<std::uint32_t>(m_value.modulus.length) : 0;
    // Sign wants the significant length and Decrypt the stored one: a modulus kept as 257 octets
    // with a leading 00 counts as 256 for Sign and 257 for Decrypt.
    if (!storedModulusLength) {
        while (length > 0 && *modulus == 0) {
            ++modulus;
            --length;
        }
    }
    key.modulusLength = length;
    return SC_OK;
}

// The order matters: the PIN check can move the card's current path, which is carried in current,
// so the key is selected after it and the environment restored last.
ScStatus SCPkcs15PrivateRsaKeyObject::PrepareCardKey(CardKey &key)
{
    SCPath current;
    if (m_pPkcs15App != nullptr) {
        const ScStatus relogin = m_pPkcs15App->ReverifyPin(m_pAuthObject, &current);
        // Without a cached PIN the card decides.
        if (relogin != SC_OK && relogin != SC_E_PKCS15_PIN_UNKNOWN && relogin != SC_E_PKCS15_NOT_LOGGED_IN)
            return relogin;
    }
    // The parent header is requested only while none is kept. One that arrives is taken over
    // before the status is checked, so it has an owner even when the selection failed.
    SCFileHeader *parent = nullptr;
    const ScStatus selected =
        SelectPath(key.ids.data(), key.selectCount, &current, m_pParentHeader == nullptr ? &parent : nullptr);
    if (parent != nullptr)
        ReplaceHeader(m_pParentHeader, parent);
    if (selected != SC_OK)
        return selected;
    const std::uint8_t environment = m_secAttrsSet ? m_secAttrs.GetFlag21() : kNoEnvironment;
    // A key held in a file has no environment on the card: the card's 6981 leads to the software key.
    if (key.family == static_cast<int>(SC_CARD_TYPE_CLASSIC) && environment != kNoEnvironment && !key.fileHeld) {
        auto *classic = dynamic_cast<SCCard_ClassIC *>(m_pCard);
        if (classic != nullptr)
            return classic->RestoreSecurityEnvironment(environment);
    }
    return SC_OK;
}

ScStatus SCPkcs15PrivateRsaKeyObject::SoftwareKeyStatus()
{
    // A value that is already loaded is not read again; the status of that load is answered
    // instead.
    return (m_state & SC_PKCS15_STATE_LOADED) != 0 ? m_lastStatus : Load(false);
}

namespace {

// The card's signature; the drivers that format the block themselves get the modulus length.
ScStatus cardSignature(SCCard &card, const std::uint16_t *keyFileId, int keyFileFlag, std::uint8_t reference,
                       int mode, int hash, std::uint32_t modulusLength, const std::uint8_t *data,
                       std::uint32_t length, std::uint8_t *out, std::uint32_t *count)
{
    // ClassIC and IAS are called through their own types because their signature calls take the
    // modulus length as an extra argument.
    if (auto *classic = dynamic_cast<SCCard_ClassIC *>(&card))
        return classic->ComputeSignature(keyFileId, keyFileFlag, reference, mode, hash, modulusLength, data, length,
                                         out, count);
    if (auto *ias = dynamic_cast<SCCard_IAS *>(&card))
        return ias->ComputeSignature(keyFileId, keyFileFlag, reference, mode, hash, modulusLength, data, length, out,
                                     count);
    return card.ComputeSignature(keyFileId, keyFileFlag, reference, mode, hash, data, length, out, count);
}

bool unreliable(const SCCard &card, std::uint32_t length)
{
    const SCReader *reader = card.GetConnectedReader();
    // A reader that passes 256 octets at most makes a 512-octet result unreliable; without a
    // connected reader there is no warning.
    return reader != nullptr && reader->GetMaxResponseLength() < length;
}

}  // namespace

// Runs in stages: the card's own signature, other input forms if it refuses the length, and
// software RSA if the key file turns out to be transparent. The buffer size is settled before the
// transaction starts.
ScStatus SCPkcs15PrivateRsaKeyObject::Sign(int mode, int hash, const std::uint8_t *data, std::uint32_t length,
                                           std::uint8_t *out, std::uint32_t *outLength)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    if (outLength == nullptr)
        return SC_E_BAD_PARAMS;
    CardKey key;
    ScStatus rv = LocateCardKey(key, false);
    if (rv != SC_OK)
        return rv;
    const std::uint32_t n = key.modulusLength;
    if (n > kMaxCount)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    if (out == nullptr) {
        *outLength = n;
        return SC_OK;
    }
    if (*outLength < n) {
        *outLength = n;
        return SC_E_INSUFFICIENT_BUFFER;
    }

    // Covers the retries too, so they rely on the same PIN state and key selection.
    SCCardTransaction transaction(*m_pCard, true);
    rv = PrepareCardKey(key);
    if (rv != SC_OK)
        return rv;
    std::uint32_t count = capped(*outLength);
    rv = cardSignature(*m_pCard, key.keyFileId, key.keyFileFlag, key.reference, mode, hash, n, data, length, out, &count);
    if (rv == SC_E_INVALID_DATA_LENGTH && mode == kModePkcs1) {
        ScStatus retried = SC_E_INVALID_DATA_LENGTH;
        const std::uint8_t *sha1 = key.family == static_cast<int>(SC_CARD_TYPE_SETCOS441)
                                       ? sha1OfDigestInfo(data, length)
                                       : nullptr;
        if (sha1 != nullptr) {
            // The call before may have changed count, so each retry starts again from the caller's
            // capacity.
            count = capped(*outLength);
            retried = cardSignature(*m_pCard, key.keyFileId, key.keyFileFlag, key.reference, kModeDigestInfo,
                                    SC_HASH_ALGO_SHA1, n, sha1, kSha1Length, out, &count);
        }
        // Testing n >= 4 first keeps n - 4 from wrapping around. The condition also leaves room
        // for the three fixed octets and some padding.
        if (!endsFallback(retried) && n >= 4 && length < n - 4) {
            // The block below is a fixed array of 1024 octets.
            PKCS15_ASSERT(n <= 1024, "modulusLen <= 1024", kUnit);
            retried = SC_E_INVALID_DATA_LENGTH;
            if (length > 0) {
                // PKCS#1 block type 1 built here and signed raw.
                std::uint8_t block[1024];
                block[0] = 0x00;
                block[1] = 0x01;
                // For n = 128 and 35 octets of data, 90 octets of FF fill positions 2 to 91, the
                // zero stands at 92 and the data takes 93 to 127.
                std::memset(block + 2, 0xFF, n - length - 3);
                block[n - length - 1] = 0x00;
                std::memcpy(block + n - length, data, length);
                count = capped(*outLength);
                const ScStatus raw = cardSignature(*m_pCard, key.keyFileId, key.keyFileFlag, key.reference, kModeRaw, 0,
                                                   n, block, n, out, &count);
                // Wiped before the answer is looked at, so it happens on success and failure
                // alike.
                laSecureZero(block, n);
                if (endsFallback(raw))
                    retried = raw;
            }
        }
        // Inconclusive retries are reported as the first refusal. SC_E_INVALID_FILE_TYPE therefore
        // reaches the software branch only from the first card call.
        rv = endsFallback(retried) ? retried : SC_E_INVALID_DATA_LENGTH;
    }
    if (rv == SC_E_INVALID_FILE_TYPE) {
        // The key file is a transparent file holding the key values.
        const ScStatus loaded = SoftwareKeyStatus();
        if (loaded < 0)
            return loaded;
        rv = SoftwareSign(m_value, mode, hash, data, length, out, outLength);
        if (rv != SC_OK)
            return rv;
        // SoftwareSign has set the length itself; taking it into count lets both ways share the
        // ending.
        count = *outLength;
    }
    if (rv != SC_OK)
        return rv;
    *outLength = count;
    return unreliable(*m_pCard, *outLength) ? SC_W_PKCS15_OPERATION_NOT_RELIABLE : SC_OK;
}

ScStatus SCPkcs15PrivateRsaKeyObject::Decrypt(int mode, const std::uint8_t *data, std::uint32_t length,
                                              std::uint8_t *out, std::uint32_t *outLength)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    if (outLength == nullptr)
        return SC_E_BAD_PARAMS;
    CardKey key;
    ScStatus rv = LocateCardKey(key, true);
    if (rv != SC_OK)
        return rv;
    const std::uint32_t n = key.modulusLength;
    // The record's modulus length sizes the work buffer: no larger than a 16-bit count.
    if (n > kMaxCount)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    // Only a raw result has a length known in advance. With PKCS#1 padding the size of the
    // plaintext shows after decryption, so a missing or small buffer is dealt with at the end.
    if (mode == kModeRaw) {
        if (out == nullptr) {
            *outLength = n;
            return SC_OK;
        }
        if (*outLength < n) {
            *outLength = n;
            return SC_E_INSUFFICIENT_BUFFER;
        }
    }
    // The card's answer can take up to n octets, so it goes straight to the caller only if that
    // much fits; otherwise it lands in a block that is wiped on return.
    const bool direct = out != nullptr && *outLength >= n;
    WipedBlock temporary;
    if (!direct && !temporary.Allocate(n))
        return SC_E_NO_MEMORY;
    std::uint8_t *buffer = direct ? out : temporary.Get();

    SCCardTransaction transaction(*m_pCard, true);
    rv = PrepareCardKey(key);
    if (rv != SC_OK)
        return rv;
    // The count offered must match the buffer in use: the caller's full capacity for a direct one,
    // n for the temporary one.
    std::uint32_t count = capped(direct && *outLength > n ? *outLength : n);
    rv = m_pCard->Decipher(key.keyFileId, key.keyFileFlag, key.reference, mode, data, length, buffer, &count);
    if (rv == SC_E_INVALID_FILE_TYPE) {
        const ScStatus loaded = SoftwareKeyStatus();
        if (loaded < 0)
            return loaded;
        return SoftwareDecrypt(m_value, mode, data, length, out, outLength);
    }
    if (rv != SC_OK)
        return rv;
    // A length query in PKCS#1 mode has really decrypted the data; the plaintext is dropped with
    // the temporary block.
    if (out == nullptr) {
        *outLength = count;
        return SC_OK;
    }
    // The capacity is saved before outLength takes the real count, so a caller with too little
    // room learns the size needed. With n = 256, room for 100 and a plaintext of 32, the temporary
    // block is used and 32 octets are copied.
    const std::uint32_t capacity = *outLength;
    *outLength = count;
    if (count > capacity)
        return SC_E_INSUFFICIENT_BUFFER;
    if (!direct)
        std::memcpy(out, buffer, count);
    return unreliable(*m_pCard, count) ? SC_W_PKCS15_OPERATION_NOT_RELIABLE : SC_OK;
}
