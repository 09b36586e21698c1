// RSA key objects of SCCard_IAS: their SDOs, generation on the card, import
// and the public key's read-out.
//
// The slots carry the IAS-ECC arguments as follows: CreateKeyFile's file id
// holds the key flags (bit 9: the 9E value) and its flags the access
// template; GenerateKeyPair's private reference is `reference` (the low byte
// of keyReference16 when below 0) and its public reference the low byte of
// publicFileId; ImportPrivateKey's key reference is `reference` and its
// access template templateOption; ImportPublicKey's key reference is the low
// byte of fileId and its access template the flags.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_card_ias_support.h"
#include "libsmartcard/sc_filehdr_ias.h"

#include <cstring>

namespace {

constexpr std::uint8_t kNone = 0xFF;
// CreateKeyFile kinds: the key pair (110 or 111) or the public key alone.
constexpr int kKeyPair = 110;
constexpr int kPrivateKey = 111;
constexpr int kPublicKey = 112;
// For a key structure with nothing in it, as distinct from SC_E_INSUFFICIENT_DATA for one that is
// partly filled.
constexpr ScStatus kNoKeyMaterial = 248;
constexpr std::uint32_t kKeyFlag9E = 1u << 9;
// This and the next constant are bits of SCCardInfo::algorithms, tested before an import sends
// anything.
constexpr std::uint32_t kPrivateKeyImport = 1u << 2;
constexpr std::uint32_t kPublicKeyImport = 1u << 3;
// The same bit pattern as the -1 that ImportPrivateKey refuses in templateOption.
constexpr std::uint32_t kNoTemplate = 0xFFFFFFFF;
constexpr std::uint32_t kPrivatePart = 0x7F48;
constexpr std::uint32_t kPublicPart = 0x7F49;
// The one-byte value written as component 80 of the key data.
const std::uint8_t kZero = 0x00;

std::uint32_t bytesOf(std::uint32_t bits)
{
    // Rounds up, so the 17 bits of 65537 take 3 bytes and 1024 bits take 128.
    return (bits + 7) / 8;
}

// 6A84 and 6A89 of a creation.
ScStatus creationStatus(ScStatus rv)
{
    if (rv == scStatusFromSw(0x6A84))
        return SC_E_NO_SPACE_ON_CARD;
    if (rv == SC_IAS_SW_OBJECT_EXISTS)
        return SC_IAS_OBJECT_EXISTS;
    // Other statuses, SC_OK included, pass unchanged, so a caller can wrap its final status
    // without testing it first.
    return rv;
}

}  // namespace

// Creates the SDOs of a key without any key values. Both headers are built before the transaction,
// so an unusable template or profile fails while the card is still unchanged. The header output is
// always null.
ScStatus SCCard_IAS::CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                                   const SCCardProfile *profile, std::uint8_t reference, SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
    const std::uint32_t keyFlags = fileId;
    const std::uint64_t accessTemplate = flags;
    if (type != kKeyPair && type != kPrivateKey && type != kPublicKey)
        return SC_E_INVALID_FILE_TYPE;
    if (reference == kNone)
        return SC_E_BAD_PARAMS;
    // 0 bits is allowed and gives a header with size 0.
    if (bits != 0 && bits != 1024 && bits != 1536 && bits != 2048)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    const bool withPrivate = type != kPublicKey;
    const auto size = static_cast<std::uint16_t>(bits / 8);
    SCFileHeader_IAS privateKey, publicKey;
    ScStatus rv = SC_OK;
    if (withPrivate) {
        rv = scIasKeyHeader(SC_IAS_SDO_RSA_PRIVATE, reference, true, (keyFlags & kKeyFlag9E) != 0 ? 1 : 0, size,
                       accessTemplate, profile, privateKey);
        if (rv != SC_OK)
            return rv;
    }
    rv = scIasKeyHeader(SC_IAS_SDO_RSA_PUBLIC, reference, false, 0, size, accessTemplate, profile, publicKey);
    if (rv != SC_OK)
        return rv;

    SCCardTransaction transaction(*this, true);
    if (withPrivate) {
        rv = PutSdo(privateKey, 0);
        if (rv != SC_OK)
            return creationStatus(rv);
    }
    rv = PutSdo(publicKey, 0);
    // The private key created just before is removed again, so that no half pair stays behind. The
    // caller gets the status of the failed write, not that of the deletion.
    if (rv != SC_OK && withPrivate)
        DeleteKeyObjects(reference, kPrivateKey);
    return creationStatus(rv);
}

// Writes the generation parameters into the key's SDOs, starts the generation and, if wanted,
// reads the public key back. It puts no SDO headers; CreateKeyFile does that.
ScStatus SCCard_IAS::GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16, std::uint16_t publicFileId,
                                     int reference, std::uint32_t exponentBits, const std::uint8_t *exponent,
                                     SCByteBuffer *modulusOut, SCByteBuffer *exponentOut)
{
    const auto privateRef = static_cast<std::uint8_t>(reference >= 0 ? reference : keyReference16);
    const auto publicRef = static_cast<std::uint8_t>(publicFileId);
    // Leaves 1024, 1536 and 2048.
    if (bits < 1024 || bits > 2048 || bits % 512 != 0)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    if (privateRef == 0 || privateRef == kNone)
        return SC_E_UNSUPPORTED_FEATURE;
    std::uint32_t exponentLength = exponent != nullptr ? bytesOf(exponentBits) : 0;
    if (exponent != nullptr) {
        // Leading zeros are dropped so that the length tests and the comparison see the bare
        // number: 00 01 00 01 becomes 01 00 01.
        while (exponentLength > 0 && *exponent == 0) {
            ++exponent;
            --exponentLength;
        }
        // One-byte exponents such as 3 are refused, and so is one that held nothing but zeros.
        if (exponentLength < 2 || exponentLength > 256)
            return SC_E_UNSUPPORTED_EXPONENT;
        // An RSA exponent must be odd.
        if ((exponent[exponentLength - 1] & 1) == 0)
            return SC_E_INVALID_EXPONENT;
        // 65537 is the card's own choice.
        static const std::uint8_t f4[3] = {0x01, 0x00, 0x01};
        // Length 0 now means the default: no exponent is written to the card, and three bytes are
        // reserved when reading it back.
        if (exponentLength == 3 && std::memcmp(exponent, f4, 3) == 0)
            exponentLength = 0;
    }
    // A public reference of 0 or 255 counts as not given. Any other must equal the private one,
    // because both halves share one reference.
    if (publicRef >= 1 && publicRef <= 254 && publicRef != privateRef)
        return SC_E_BAD_PARAMS;

    // The top bit is not part of the SDO tag, so reference 81 addresses object 01.
    const std::uint8_t r = privateRef & 0x7F;
    SCCardTransaction transaction(*this, true);
    ScStatus rv = PutSdoComponent(SC_IAS_SDO_RSA_PRIVATE | r, kPrivatePart, 0x80, &kZero, 1, false);
    if (rv == SC_OK)
        rv = PutSdoComponent(SC_IAS_SDO_RSA_PUBLIC | r, kPublicPart, 0x80, &kZero, 1, false);
    if (rv == SC_OK && exponentLength != 0)
        rv = PutSdoComponent(SC_IAS_SDO_RSA_PUBLIC | r, kPublicPart, 0x81, exponent, exponentLength, false);
    if (rv != SC_OK)
        return rv;
    const std::uint8_t generate[5] = {0x70, 0x03, 0xBF, 0x90, r};
    rv = ExchangeApdu(0x00, 0x47, 0x00, 0x00, generate, sizeof generate, nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    // The exchange itself succeeded; the status word tells whether the card generated the key.
    switch (GetLastSw()) {
    case 0x9000:
        break;
    case 0x6A81:
        return SC_E_UNSUPPORTED_FEATURE;
    case 0x6A88:
        return SC_E_NO_REFERENCED_DATA;
    default:
        return scStatusFromSw(GetLastSw());
    }
    if (modulusOut == nullptr && exponentOut == nullptr)
        return SC_OK;

    // The outputs sized for the key, then cut to what was read.
    SCByteBuffer modulusRoom, exponentRoom;
    SCByteBuffer &modulus = modulusOut != nullptr ? *modulusOut : modulusRoom;
    SCByteBuffer &publicExponent = exponentOut != nullptr ? *exponentOut : exponentRoom;
    // In bytes: 256 for a key of 2048 bits. The exponent gets the length that was sent, or 3 for
    // 65537.
    std::uint32_t modulusLength = bits / 8, readExponentLength = exponentLength != 0 ? exponentLength : 3;
    std::uint8_t *modulusData = modulus.ResizeData(modulusLength, false);
    std::uint8_t *exponentData = publicExponent.ResizeData(readExponentLength, false);
    if (modulusData == nullptr || exponentData == nullptr)
        return SC_E_NO_MEMORY;
    rv = ReadPublicKey(&modulusLength, &readExponentLength, modulusData, exponentData, nullptr, privateRef);
    if (rv != SC_OK)
        return rv;
    modulus.Resize(modulusLength, false);
    publicExponent.Resize(readExponentLength, false);
    return SC_OK;
}

// Imports a private key given by its CRT values, plus the public key if modulus and exponent come
// with it. On failure it removes what it has created itself.
ScStatus SCCard_IAS::ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t, int reference, std::uint32_t flags,
                                      const SCCardProfile *profile, int, int templateOption)
{
    SCCardInfo card{};
    ScStatus rv = GetCardInfo(&card);
    if (rv < 0)
        return rv;
    if ((card.algorithms & kPrivateKeyImport) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    const struct {
        const std::uint8_t *value;
        std::uint32_t bits;
    } parts[] = {{key.modulus, key.modulusBits}, {key.privateExponent, key.privateExponentBits},
                 {key.publicExponent, key.publicExponentBits}, {key.p, key.pBits}, {key.q, key.qBits},
                 {key.dP, key.dPBits}, {key.dQ, key.dQBits}, {key.qInv, key.qInvBits}};
    bool any = false;
    // A length without a value also counts as material, so such a key goes on to the stricter
    // checks below.
    for (const auto &part : parts)
        any = any || part.value != nullptr || part.bits != 0;
    if (!any)
        return kNoKeyMaterial;
    const auto have = [](const std::uint8_t *value, std::uint32_t bits) { return value != nullptr && bits != 0; };
    // The card gets the five CRT values. The private exponent cannot replace them: it counts as
    // material above but is never sent.
    if (!have(key.p, key.pBits) || !have(key.q, key.qBits) || !have(key.dP, key.dPBits) ||
        !have(key.dQ, key.dQBits) || !have(key.qInv, key.qInvBits))
        return SC_E_INSUFFICIENT_DATA;
    const bool withModulus = have(key.modulus, key.modulusBits);
    const bool withExponent = have(key.publicExponent, key.publicExponentBits);
    // Both or neither: with both the public object is written too, with neither just the private
    // one.
    if (withModulus != withExponent)
        return SC_E_INCONSISTENT_DATA;
    const auto keyRef = static_cast<std::uint8_t>(reference >= 0 ? reference : kNone);
    // The low seven bits must lie in 1 to 31, so 01 and 81 are accepted and 00 or 20 are not. A
    // negative reference becomes FF and is refused.
    if (keyRef == kNone || (keyRef & 0x7F) < 1 || (keyRef & 0x7F) > 31 || templateOption == -1 || profile == nullptr)
        return SC_E_BAD_PARAMS;
    // Without a modulus the size is taken from the primes: 1024 and 1024 bits give 2048.
    const std::uint32_t keyBits = withModulus ? key.modulusBits : key.pBits + key.qBits;
    if (keyBits < card.minRsaBits || keyBits > card.maxRsaBits || keyBits % 512 != 0)
        return SC_E_INVALID_DATA_VALUE;
    // The step through 32 bits keeps a negative option from being sign-extended: -2 becomes
    // FFFFFFFE, not a 64-bit value with all upper bits set.
    const auto accessTemplate = static_cast<std::uint64_t>(static_cast<std::uint32_t>(templateOption));
    const auto size = static_cast<std::uint16_t>(keyBits / 8);

    SCFileHeader_IAS privateKey, publicKey;
    rv = scIasKeyHeader(SC_IAS_SDO_RSA_PRIVATE, keyRef, true, (flags & kKeyFlag9E) != 0 ? 1 : 0, size, accessTemplate,
                   profile, privateKey);
    if (rv == SC_OK && withModulus)
        rv = scIasKeyHeader(SC_IAS_SDO_RSA_PUBLIC, keyRef, false, 0, size, accessTemplate, profile, publicKey);
    if (rv != SC_OK)
        return rv;

    SCCardTransaction transaction(*this, true);
    rv = PutSdo(privateKey, 0);
    // Returns without any deletion, because an object that was already there belongs to an earlier
    // key and must survive.
    if (rv != SC_OK)
        return creationStatus(rv);
    const std::uint32_t privateTag = scIasSdoTag(SC_IAS_SDO_RSA_PRIVATE, keyRef);
    // The five secret values are sent with encryption requested just when a secure messaging
    // context exists and the applet is in personalisation; both must hold.
    const bool encrypt = GetSmCtx() != nullptr && GetAppletState() == kStatePersonalisation;
    const struct {
        std::uint32_t tag;
        const std::uint8_t *value;
        std::uint32_t bits;
    } components[] = {{0x92, key.p, key.pBits},
                      {0x93, key.q, key.qBits},
                      {0x95, key.dP, key.dPBits},
                      {0x96, key.dQ, key.dQBits},
                      {0x94, key.qInv, key.qInvBits}};
    rv = PutSdoComponent(privateTag, kPrivatePart, 0x80, &kZero, 1, false);
    // The first failure turns the remaining rounds into no-ops, and its status is kept for the
    // clean-up below.
    for (const auto &component : components)
        if (rv == SC_OK)
            rv = PutSdoComponent(privateTag, kPrivatePart, component.tag, component.value, bytesOf(component.bits),
                                 encrypt);
    if (rv == SC_OK && withModulus) {
        rv = PutSdo(publicKey, 0);
        const std::uint32_t publicTag = scIasSdoTag(SC_IAS_SDO_RSA_PUBLIC, keyRef);
        // Records that this call created the public object. If creation failed because one existed
        // already, that one must not be deleted.
        bool publicWritten = rv == SC_OK;
        if (rv == SC_OK)
            rv = PutSdoComponent(publicTag, kPublicPart, 0x80, &kZero, 1, false);
        if (rv == SC_OK)
            rv = PutSdoComponent(publicTag, kPublicPart, 0x81, key.modulus, bytesOf(key.modulusBits), false);
        if (rv == SC_OK) {
            rv = PutSdoComponent(publicTag, kPublicPart, 0x82, key.publicExponent, bytesOf(key.publicExponentBits),
                                 false);
            // At this step 6A80 is taken as the card's refusal of the exponent, which gets a
            // clearer status than the general one.
            if (rv == scStatusFromSw(0x6A80))
                rv = SC_E_UNSUPPORTED_EXPONENT;
        }
        if (rv != SC_OK && publicWritten)
            DeleteKeyObjects(keyRef, kPublicKey);
    }
    // Also reached when just the public part failed, so a failed import leaves neither half
    // behind.
    if (rv != SC_OK)
        DeleteKeyObjects(keyRef, kPrivateKey);
    return creationStatus(rv);
}

// Creates the public key's SDO and writes modulus and exponent into it. The checks match those of
// ImportPrivateKey, with the reference taken from the low byte of fileId.
ScStatus SCCard_IAS::ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits,
                                     const std::uint8_t *exponent, std::uint32_t exponentBits, std::uint16_t fileId,
                                     std::uint32_t flags, const SCCardProfile *profile)
{
    SCCardInfo card{};
    ScStatus rv = GetCardInfo(&card);
    if (rv < 0)
        return rv;
    if ((card.algorithms & kPublicKeyImport) == 0)
        return SC_E_UNSUPPORTED_FEATURE;
    if (modulus == nullptr || exponent == nullptr || modulusBits == 0 || exponentBits == 0)
        return SC_E_INSUFFICIENT_DATA;
    const auto keyRef = static_cast<std::uint8_t>(fileId);
    if (keyRef == kNone || (keyRef & 0x7F) < 1 || (keyRef & 0x7F) > 31 || flags == kNoTemplate || profile == nullptr)
        return SC_E_BAD_PARAMS;
    if (modulusBits < card.minRsaBits || modulusBits > card.maxRsaBits || modulusBits % 512 != 0)
        return SC_E_INVALID_DATA_VALUE;
    SCFileHeader_IAS publicKey;
    rv = scIasKeyHeader(SC_IAS_SDO_RSA_PUBLIC, keyRef, false, 0, static_cast<std::uint16_t>(modulusBits / 8), flags,
                        profile, publicKey);
    if (rv != SC_OK)
        return rv;
    SCCardTransaction transaction(*this, true);
    rv = PutSdo(publicKey, 0);
    if (rv != SC_OK)
        return creationStatus(rv);
    const std::uint32_t publicTag = scIasSdoTag(SC_IAS_SDO_RSA_PUBLIC, keyRef);
    rv = PutSdoComponent(publicTag, kPublicPart, 0x81, modulus, bytesOf(modulusBits), false);
    if (rv == SC_OK)
        rv = PutSdoComponent(publicTag, kPublicPart, 0x82, exponent, bytesOf(exponentBits), false);
    // Reached only after this call created the object, so the deletion cannot hit an older key.
    if (rv != SC_OK)
        DeleteKeyObjects(keyRef, kPublicKey);
    return creationStatus(rv);
}

// Reads the public part once and takes both values from it. GenerateKeyPair uses this to return a
// new key.
ScStatus SCCard_IAS::ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength, std::uint8_t *modulus,
                                   std::uint8_t *exponent, int *keyType, std::uint8_t keyReference)
{
    if (keyReference == kNone)
        return SC_E_BAD_USAGE;
    // The type is not determined here; a caller who asks for it gets -1.
    if (keyType != nullptr)
        *keyType = -1;
    SCFileHeader_IAS key;
    if (!key.SetTemplateTag(scIasSdoTag(SC_IAS_SDO_RSA_PUBLIC, keyReference)))
        return SC_E_NO_MEMORY;
    const ScStatus rv = ReadSdo(&key, kPublicPart, false);
    if (rv != SC_OK)
        return rv;
    ScStatus result = SC_OK;
    const struct {
        std::uint32_t tag;
        std::uint8_t *out;
        std::uint32_t *length;
    } outputs[2] = {{0x81, modulus, modulusLength}, {0x82, exponent, exponentLength}};
    for (const auto &output : outputs) {
        std::uint32_t length = 0;
        const std::uint8_t *value = key.FindInSdoData(output.tag, &length);
        // Both values must be present on the card, even if the caller wants just one. If the
        // exponent is missing, the modulus may already have been delivered when the error returns.
        if (value == nullptr || length == 0)
            return SC_E_KEY_CONTAINS_NO_DATA;
        // A null length pointer marks a value the caller does not want.
        if (output.length == nullptr)
            continue;
        const ScStatus delivered = scIasDeliverStripped(value, length, output.out, output.length);
        // As with the DH parameters, one failed delivery does not keep the other value from the
        // caller.
        if (delivered != SC_OK)
            result = delivered;
    }
    return result;
}
