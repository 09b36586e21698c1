// The private-key operations of SCCard_IAS: RSA signature by INTERNAL
// AUTHENTICATE, RSA decipherment, decipherment with the padding indicator
// 00 and the ECDSA signature, each after its security environment.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_card_ias_support.h"
#include "libsmartcard/sc_smalg.h"

#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kWorkArea = 1024;
constexpr std::uint32_t kMaxCryptogram = 256;
constexpr std::uint32_t kMaxIndicatedInput = kWorkArea - 1;
constexpr std::uint32_t kCommandLimit = 255;
constexpr std::uint32_t kSmReserve = 32;
constexpr std::uint32_t kMinCommand = 129;
constexpr std::uint32_t kLastPart = 128;
constexpr std::uint16_t kAnswer = 256;

constexpr std::uint8_t kSignatureTemplate = 0xB6;
constexpr std::uint8_t kDecipherTemplate = 0xB8;
constexpr std::uint8_t kRsaSignature = 0x02;
constexpr std::uint8_t kRsaDecipher = 0x1A;
constexpr std::uint8_t kIndicatedDecipher = 0x0B;
constexpr std::uint8_t kRsaIndicator = 0x81;
constexpr std::uint8_t kNoIndicator = 0x00;

ScStatus signatureStatus(std::uint16_t sw, bool algorithmRefused)
{
    switch (sw) {
    case 0x6700:
        return SC_E_INVALID_DATA_LENGTH;
    case 0x6981:
        return SC_E_INVALID_FILE_TYPE;
    case 0x6984:
        return algorithmRefused ? SC_E_UNSUPPORTED_RSA_ALGO : SC_E_NO_REFERENCED_DATA;
    case 0x6985:
        return SC_E_CSE_NOT_SET;
    default:
        return scStatusFromSw(sw);
    }
}

// The answer to the last command of a decipherment.
ScStatus plaintextStatus(std::uint16_t sw)
{
    switch (sw) {
    case 0x6700:
        return SC_E_INVALID_DATA_LENGTH;
    case 0x6A80:
        return SC_E_CRYPT_ERROR;
    case 0x6A88:
        return SC_E_CSE_NOT_SET;
    default:
        return scStatusFromSw(sw);
    }
}

// The answer to the first part of a decipherment sent in two commands.
ScStatus firstPartStatus(std::uint16_t sw)
{
    switch (sw) {
    case 0x6700:
    case 0x6884:
        return SC_E_INVALID_DATA_LENGTH;
    case 0x6984:
        return SC_E_NO_REFERENCED_DATA;
    case 0x6985:
        return SC_E_CSE_NOT_SET;
    case 0x6A80:
        // The card refuses the cryptogram, as it does in the last command.
        return SC_E_CRYPT_ERROR;
    case 0x6F86:
        return SC_E_KEY_CONTAINS_NO_DATA;
    default:
        return scStatusFromSw(sw);
    }
}

// The MSE algorithm reference of an ECDSA signature over a hash of that length.
std::uint8_t ecdsaAlgorithm(std::uint32_t hashLength)
{
    switch (hashLength) {
    case 20:
        return 0x14;
    case 28:
        return 0x34;
    case 32:
        return 0x44;
    case 48:
        return 0x54;
    case 64:
        return 0x64;
    default:
        return 0x00;
    }
}

// The key's directory selected when a path is given.
ScStatus selectPath(SCCard_IAS &card, const std::uint16_t *path, int pathLength)
{
    return path != nullptr && pathLength > 0 ? card.SelectFileByPath(path, pathLength, nullptr) : SC_OK;
}

// MSE SET 00 22 41 P2 with 80 01 algorithm 84 01 key reference; 9000 gives 0.
ScStatus setEnvironment(SCCard_IAS &card, std::uint8_t p2, std::uint8_t algorithm, std::uint8_t keyReference)
{
    const std::uint8_t environment[6] = {0x80, 0x01, algorithm, 0x84, 0x01, keyReference};
    const ScStatus rv = card.ExchangeApdu(0x00, 0x22, 0x41, p2, environment, sizeof environment, nullptr, nullptr);
    return rv != SC_OK ? rv : scStatusFromSw(card.GetLastSw());
}

}  // namespace

ScStatus SCCard_IAS::ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                                      int hashAlgorithm, const std::uint8_t *data, std::uint32_t length,
                                      std::uint8_t *out, std::uint32_t *outLength)
{
    return ComputeSignature(path, pathLength, reference, kind, hashAlgorithm, 0, data, length, out, outLength);
}

ScStatus SCCard_IAS::ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                                      int hashAlgorithm, std::uint32_t flags, const std::uint8_t *data,
                                      std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength)
{
    VIDID_ASSERT_TEXT(outLength != nullptr, "outputLen");
    if (kind != 2 && kind != 258)
        return SC_E_UNSUPPORTED_RSA_ALGO;
    if ((data == nullptr && length != 0) || length > 0xFFFF)
        return SC_E_INVALID_DATA_LENGTH;
    std::uint8_t digestInfo[256];
    const std::uint8_t *input = data;
    std::uint32_t inputLength = length;
    if (kind == 258) {
        const std::uint8_t *prefix = nullptr;
        int prefixLength = 0;
        if (scDigestInfoPrefix(hashAlgorithm, &prefix, &prefixLength) <= 0)
            return SC_E_UNSUPPORTED_HASH_ALGO;
        const int encoded =
            scDigestInfoEncode(hashAlgorithm, data, static_cast<int>(length), digestInfo, sizeof digestInfo);
        if (encoded <= 0)
            return SC_E_INVALID_DATA_LENGTH;
        input = digestInfo;
        inputLength = static_cast<std::uint32_t>(encoded);
    }

    SCCardTransaction transaction(*this, reference != 0);
    if (reference != 0) {
        ScStatus rv = selectPath(*this, path, pathLength);
        if (rv != SC_OK)
            return rv;
        rv = setEnvironment(*this, kSignatureTemplate, kRsaSignature, reference);
        if (rv == scStatusFromSw(0x6985))
            return SC_E_CSE_NOT_SET;
        if (rv != SC_OK)
            return rv;
    }
    std::uint8_t signature[kAnswer];
    std::uint16_t received = sizeof signature;
    const ScStatus rv = ExchangeApdu(0x00, 0x88, 0x00, 0x00, input, static_cast<std::uint16_t>(inputLength),
                                     signature, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return signatureStatus(GetLastSw(), reference != 0 && flags == 0);
    return scIasDeliver(signature, received, out, outLength);
}

ScStatus SCCard_IAS::Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength)
{
    VIDID_ASSERT_TEXT(outLength != nullptr, "outputLen");
    if (length > kMaxCryptogram || length % 8 != 0 || (data == nullptr && length != 0))
        return SC_E_INVALID_DATA_LENGTH;
    if (kind != 2)
        return SC_E_UNSUPPORTED_RSA_ALGO;
    // Indicator, cryptogram and plaintext; the plaintext may be a session key.
    SCIasWorkArea<kWorkArea> work(kWorkArea);
    SCCardTransaction transaction(*this, true);
    if (reference != 0) {
        ScStatus rv = selectPath(*this, path, pathLength);
        if (rv == SC_OK)
            rv = setEnvironment(*this, kDecipherTemplate, kRsaDecipher, reference);
        if (rv != SC_OK)
            return rv;
    }
    const SCReader *reader = GetConnectedReader();
    std::uint32_t commandLimit = std::min<std::uint32_t>(reader->GetMaxCommandLength(), kCommandLimit);
    if (IsSecureMessagingActive())
        commandLimit = commandLimit > kSmReserve ? commandLimit - kSmReserve : 0;
    commandLimit = std::max(commandLimit, kMinCommand);
    const auto answerLimit =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(reader->GetMaxResponseLength(), kAnswer));

    SCCardSecretTrace secret(*this);
    std::uint8_t *command = work.Data();
    const std::uint8_t *rest = data;
    std::uint32_t restLength = length;
    std::uint32_t commandLength = 0;
    if (length > commandLimit) {
        const std::uint32_t last = commandLimit < 130 ? commandLimit : kLastPart;
        command[0] = kRsaIndicator;
        std::memcpy(command + 1, data, length - last);
        const ScStatus rv = ExchangeApdu(0x10, 0x2A, 0x80, 0x86, command, static_cast<std::uint16_t>(length - last + 1),
                                         nullptr, nullptr);
        if (rv != SC_OK)
            return rv;
        if (GetLastSw() != 0x9000)
            return firstPartStatus(GetLastSw());
        rest = data + length - last;
        restLength = last;
    } else {
        command[commandLength++] = kRsaIndicator;
    }
    if (restLength != 0)
        std::memcpy(command + commandLength, rest, restLength);
    commandLength += restLength;
    std::uint8_t *plain = work.Data() + kWorkArea / 2;
    std::uint16_t received = answerLimit;
    const ScStatus rv = ExchangeApdu(0x00, 0x2A, 0x80, 0x86, command, static_cast<std::uint16_t>(commandLength), plain,
                                     &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return plaintextStatus(GetLastSw());
    return scIasDeliver(plain, received, out, outLength);
}

ScStatus SCCard_IAS::DecipherWithKeyReference(const std::uint16_t *path, int pathLength, std::uint8_t keyReference,
                                              const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                                              std::uint32_t *outLength)
{
    VIDID_ASSERT_TEXT(outLength != nullptr, "outputLen");
    // The input goes behind the indicator into the work area.
    if (length > kMaxIndicatedInput || (data == nullptr && length != 0))
        return SC_E_INVALID_DATA_LENGTH;
    SCIasWorkArea<kWorkArea> command(kWorkArea);
    SCIasWorkArea<kAnswer> plain(kAnswer);
    SCCardTransaction transaction(*this, keyReference != 0);
    if (keyReference != 0) {
        ScStatus rv = selectPath(*this, path, pathLength);
        if (rv == SC_OK)
            rv = setEnvironment(*this, kDecipherTemplate, kIndicatedDecipher, keyReference);
        if (rv != SC_OK)
            return rv;
    }
    command.Data()[0] = kNoIndicator;
    if (length != 0)
        std::memcpy(command.Data() + 1, data, length);
    // The result may be a session key.
    SCCardSecretTrace secret(*this);
    std::uint16_t received = kAnswer;
    const ScStatus rv = ExchangeApdu(0x00, 0x2A, 0x80, 0x86, command.Data(), static_cast<std::uint16_t>(length + 1),
                                     plain.Data(), &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return plaintextStatus(GetLastSw());
    return scIasDeliver(plain.Data(), received, out, outLength);
}

ScStatus SCCard_IAS::ComputeEcdsaSignature(const std::uint16_t *path, int pathLength, std::uint8_t keyReference,
                                           const std::uint8_t *hash, std::uint32_t hashLength, std::uint8_t *out,
                                           std::uint32_t *outLength)
{
    VIDID_ASSERT_TEXT(outLength != nullptr, "outputLen");
    if ((hash == nullptr && hashLength != 0) || hashLength > 0xFFFF)
        return SC_E_INVALID_DATA_LENGTH;
    SCCardTransaction transaction(*this, true);
    ScStatus rv = selectPath(*this, path, pathLength);
    if (rv != SC_OK)
        return rv;
    rv = setEnvironment(*this, kSignatureTemplate, ecdsaAlgorithm(hashLength), keyReference);
    if (rv == scStatusFromSw(0x6985))
        return SC_E_CSE_NOT_SET;
    if (rv != SC_OK)
        return rv;
    std::uint8_t signature[kAnswer];
    std::uint16_t received = sizeof signature;
    rv = ExchangeApdu(0x00, 0x2A, 0x9E, 0x9A, hash, static_cast<std::uint16_t>(hashLength), signature, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return signatureStatus(GetLastSw(), false);
    return scIasDeliver(signature, received, out, outLength);
}
