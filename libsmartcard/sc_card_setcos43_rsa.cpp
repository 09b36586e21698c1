// SCCard_SetCOS43: the RSA key files and the card's raw private-key
// command (INS 8C) with its length-and-shift data format; the driver pads
// signature blocks and removes the padding of deciphered ones.
#include "libsmartcard/sc_card_setcos43.h"

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smalg.h"

#include "labasic/lawiped.h"
#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>

namespace {

// Work buffers of the RSA command: the card's largest modulus (1056 bits)
// with the format's two bytes.
constexpr std::uint32_t kWorkBuffer = 134;
constexpr std::uint32_t kMaxModulus = kWorkBuffer - 2;
constexpr std::uint16_t kKeyAnswer = 256;
constexpr std::uint32_t kPkcs1Overhead = 11;
constexpr std::uint32_t kMinPadding = 8;

constexpr int kRawBlock = 1;
constexpr int kPkcs1Padding = 2;
constexpr int kDigestInfoPadding = 258;

// The value of an answer in the command's format: length byte n, shift u,
// then n - 1 bytes shifted right by u bits. Its length, written to `out`
// when given (`capacity` bytes).
ScStatus readFormat(const std::uint8_t *answer, std::uint32_t answerLength, std::uint8_t *out,
                    std::uint32_t capacity)
{
    if (answerLength < 2)
        return SC_E_INVALID_DATA_FORMAT;
    const std::uint32_t n = answer[0];
    const unsigned shift = answer[1];
    if (n == 0 || shift > 7 || n + 1 > answerLength)
        return SC_E_INVALID_DATA_FORMAT;
    const std::uint32_t length = n - 1;
    if (out == nullptr)
        return static_cast<ScStatus>(length);
    if (capacity < length)
        return SC_E_INSUFFICIENT_BUFFER;
    const std::uint8_t *value = answer + 2;
    for (std::uint32_t i = 0; i < length; ++i) {
        const unsigned carried = shift != 0 && i > 0 ? static_cast<unsigned>(value[i - 1]) << (8 - shift) : 0;
        out[i] = static_cast<std::uint8_t>((value[i] >> shift) | carried);
    }
    return static_cast<ScStatus>(length);
}

// Writes c + 1, 00 and the value; the bytes written.
std::uint32_t writeFormat(const std::uint8_t *value, std::uint32_t length, std::uint8_t *out)
{
    out[0] = static_cast<std::uint8_t>(length + 1);
    out[1] = 0x00;
    if (length != 0)
        std::memcpy(out + 2, value, length);
    return length + 2;
}

ScStatus mapRsaStatus(std::uint16_t sw)
{
    switch (sw) {
    case 0x6981:
        return SC_E_INVALID_FILE_TYPE;
    case 0x9851:
        return SC_E_CRYPT_ERROR;
    case 0x9852:
        return SC_E_UNSUPPORTED_FEATURE;
    case 0x9853:
        return SC_E_KEY_CONTAINS_NO_DATA;
    case 0x9854:
        return SC_E_INVALID_KEY_LENGTH;
    default:
        return scStatusFromSw(sw);
    }
}

// 00 01 FF .. FF 00 prefix data: a block of `modulus` bytes.
void signatureBlock(const std::uint8_t *prefix, std::uint32_t prefixLength, const std::uint8_t *data,
                    std::uint32_t length, std::uint32_t modulus, std::uint8_t *block)
{
    const std::uint32_t fill = modulus - 3 - prefixLength - length;
    block[0] = 0x00;
    block[1] = 0x01;
    std::memset(block + 2, 0xFF, fill);
    block[2 + fill] = 0x00;
    if (prefixLength != 0)
        std::memcpy(block + 3 + fill, prefix, prefixLength);
    if (length != 0)
        std::memcpy(block + 3 + fill + prefixLength, data, length);
}

// The message of a PKCS#1 v1.5 encryption block: 00 02, at least eight
// non-zero bytes, 00; its offset, or -1.
int messageOffset(const std::uint8_t *block, std::uint32_t length)
{
    if (length < kPkcs1Overhead || block[0] != 0x00 || block[1] != 0x02)
        return -1;
    std::uint32_t i = 2;
    while (i < length && block[i] != 0x00)
        ++i;
    if (i >= length || i - 2 < kMinPadding)
        return -1;
    return static_cast<int>(i + 1);
}

}  // namespace

ScStatus SCCard_SetCOS43::ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength,
                                        std::uint8_t *modulus, std::uint8_t *exponent, int *state)
{
    if (GetConnectedReader() == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    if (state != nullptr)
        *state = -1;
    SCCardTransaction transaction(*this, true);
    std::uint8_t answer[kKeyAnswer];
    if (exponentLength != nullptr) {
        std::uint16_t received = sizeof answer;
        const ScStatus rv = ExchangeApdu(0x00, 0x8C, 0x01, 0x02, nullptr, 0, answer, &received);
        if (rv != SC_OK)
            return rv;
        if (GetLastSw() == 0x9853 && state != nullptr)
            *state = 0;
        if (GetLastSw() != 0x9000)
            return mapRsaStatus(GetLastSw());
        const ScStatus length = readFormat(answer, std::min<std::uint32_t>(received, sizeof answer), exponent,
                                           exponent != nullptr ? *exponentLength : 0);
        if (length < 0)
            return length;
        *exponentLength = static_cast<std::uint32_t>(length);
    }
    if (modulusLength != nullptr) {
        std::uint16_t received = sizeof answer;
        const ScStatus rv =
            ExchangeApdu(0x00, 0x8C, 0x01, modulus != nullptr ? 0x01 : 0x00, nullptr, 0, answer, &received);
        if (rv != SC_OK)
            return rv;
        if (GetLastSw() != 0x9000)
            return mapRsaStatus(GetLastSw());
        received = std::min<std::uint16_t>(received, sizeof answer);
        if (modulus == nullptr) {
            if (received < 2)
                return SC_E_INVALID_DATA_FORMAT;
            *modulusLength = (static_cast<std::uint32_t>(answer[0] << 8 | answer[1]) + 7) / 8;
            return SC_OK;
        }
        const ScStatus length = readFormat(answer, received, modulus, *modulusLength);
        if (length < 0)
            return length;
        *modulusLength = static_cast<std::uint32_t>(length);
    }
    return SC_OK;
}

ScStatus SCCard_SetCOS43::PrepareKey(const std::uint16_t *path, int pathLength, const std::uint8_t *out,
                                     std::uint32_t *outLength, std::uint32_t *modulusLength)
{
    if (path != nullptr && pathLength > 0) {
        SCFileHeader *header = nullptr;
        const ScStatus rv = pathLength == 1 ? SelectEf(path[0], &header) : SelectEfByPath(path, pathLength, &header);
        const bool keyFile = header != nullptr && header->GetFileType() == SC_FILE_TYPE_SETCOS43_KEY;
        ReleaseHeader(header);
        if (rv != SC_OK)
            return rv;
        if (!keyFile)
            return SC_E_INVALID_FILE_TYPE;
    }
    const ScStatus rv = ReadPublicKey(modulusLength, nullptr, nullptr, nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    VIDID_ASSERT_TEXT(outLength != nullptr, "outputLen != NULL");
    // The work buffers hold no longer modulus.
    if (*modulusLength > kMaxModulus)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    if (out != nullptr && *outLength < *modulusLength) {
        *outLength = *modulusLength;
        return SC_E_INSUFFICIENT_BUFFER;
    }
    return SC_OK;
}

ScStatus SCCard_SetCOS43::RsaOperation(const std::uint8_t *block, std::uint32_t length, std::uint8_t *result,
                                       std::uint32_t *resultLength)
{
    LaWipedArray<kWorkBuffer> command;
    const std::uint32_t commandLength = writeFormat(block, length, command.bytes);
    std::uint16_t received = kWorkBuffer;
    const ScStatus rv = ExchangeApdu(0x00, 0x8C, 0x00, 0x01, command.bytes, static_cast<std::uint16_t>(commandLength),
                                     result, &received);
    if (rv != SC_OK)
        return rv;
    if (GetLastSw() != 0x9000)
        return mapRsaStatus(GetLastSw());
    *resultLength = std::min<std::uint32_t>(received, kWorkBuffer);
    return SC_OK;
}

ScStatus SCCard_SetCOS43::ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t, int kind,
                                           int hashAlgorithm, const std::uint8_t *data, std::uint32_t length,
                                           std::uint8_t *out, std::uint32_t *outLength)
{
    if (data == nullptr && length != 0)
        return SC_E_BAD_PARAMS;
    SCCardTransaction transaction(*this, true);
    std::uint32_t modulus = 0;
    ScStatus rv = PrepareKey(path, pathLength, out, outLength, &modulus);
    if (rv != SC_OK)
        return rv;

    LaWipedArray<kWorkBuffer> block;
    if (kind == kRawBlock) {
        if (length != modulus)
            return SC_E_INVALID_DATA_VALUE;
        if (length != 0)
            std::memcpy(block.bytes, data, length);
    } else if (kind == kPkcs1Padding) {
        if (modulus < length + kPkcs1Overhead)
            return SC_E_INVALID_DATA_VALUE;
        signatureBlock(nullptr, 0, data, length, modulus, block.bytes);
    } else if (kind == kDigestInfoPadding) {
        const std::uint8_t *prefix = nullptr;
        int prefixLength = 0;
        const int hashLength = scDigestInfoPrefix(hashAlgorithm, &prefix, &prefixLength);
        if (hashLength == 0)
            return SC_E_UNSUPPORTED_HASH_ALGO;
        const std::uint32_t prefixBytes = static_cast<std::uint32_t>(prefixLength);
        if (length != static_cast<std::uint32_t>(hashLength) || modulus < prefixBytes + length + kPkcs1Overhead)
            return SC_E_INVALID_DATA_VALUE;
        signatureBlock(prefix, prefixBytes, data, length, modulus, block.bytes);
    } else {
        return SC_E_UNSUPPORTED_RSA_ALGO;
    }

    LaWipedArray<kWorkBuffer> answer;
    std::uint32_t answerLength = 0;
    rv = RsaOperation(block.bytes, modulus, answer.bytes, &answerLength);
    if (rv != SC_OK)
        return rv;
    const ScStatus signatureLength = readFormat(answer.bytes, answerLength, nullptr, 0);
    if (signatureLength < 0)
        return signatureLength;
    const std::uint32_t capacity = *outLength;
    *outLength = static_cast<std::uint32_t>(signatureLength);
    if (out == nullptr)
        return SC_OK;
    rv = readFormat(answer.bytes, answerLength, out, capacity);
    return rv < 0 ? rv : SC_OK;
}

ScStatus SCCard_SetCOS43::Decipher(const std::uint16_t *path, int pathLength, std::uint8_t, int kind,
                                   const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                                   std::uint32_t *outLength)
{
    if (kind != kRawBlock && kind != kPkcs1Padding)
        return SC_E_UNSUPPORTED_RSA_ALGO;
    if (data == nullptr && length != 0)
        return SC_E_BAD_PARAMS;
    SCCardTransaction transaction(*this, true);
    std::uint32_t modulus = 0;
    ScStatus rv = PrepareKey(path, pathLength, out, outLength, &modulus);
    if (rv != SC_OK)
        return rv;
    if (length != modulus)
        return SC_E_INVALID_DATA_VALUE;

    LaWipedArray<kWorkBuffer> answer;
    std::uint32_t answerLength = 0;
    {
        // The plaintext may be a session key.
        const SCCardSecretTrace secret(*this);
        rv = RsaOperation(data, length, answer.bytes, &answerLength);
    }
    if (rv != SC_OK)
        return rv;
    LaWipedArray<kWorkBuffer> plain;
    const ScStatus plainLength = readFormat(answer.bytes, answerLength, plain.bytes, sizeof plain.bytes);
    if (plainLength < 0)
        return plainLength;
    const std::uint8_t *message = plain.bytes;
    std::uint32_t messageLength = static_cast<std::uint32_t>(plainLength);
    if (kind == kPkcs1Padding) {
        const int offset = messageOffset(plain.bytes, messageLength);
        if (offset < 0)
            return SC_E_CRYPT_ERROR;
        message += offset;
        messageLength -= static_cast<std::uint32_t>(offset);
    }
    const std::uint32_t capacity = *outLength;
    *outLength = messageLength;
    if (out == nullptr)
        return SC_OK;
    if (capacity < messageLength)
        return SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(out, message, messageLength);
    return SC_OK;
}
