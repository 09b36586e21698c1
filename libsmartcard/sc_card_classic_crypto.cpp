// The private-key operations of SCCard_ClassIC: decipherment (also the raw
// operation a signature is computed with) and the card's signature.
#include "libsmartcard/sc_card_classic.h"

#include "libsmartcard/sc_smalg.h"

#include "labasic/lawiped.h"
#include "libutils/src/vidid.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kMaxInput = 256;
// Bounds the sum of the response parts that Decipher collects, each of at most 256 bytes.
constexpr std::uint32_t kMaxPlaintext = 1024;
constexpr std::uint32_t kSmReserve = 32;
// A floor for the block size: two blocks of at most 129 bytes hold the largest input of 256, so
// one chained command before the last one is enough.
constexpr std::uint32_t kMinCommandBlock = 129;
constexpr std::uint32_t kLastPart = 128;
// 00, 01, the closing 00 and at least eight bytes of FF.
constexpr std::uint32_t kPkcs1Overhead = 11;

// Maps the status words that have their own meaning for a decipherment and leaves the rest to
// scStatusFromSw. SC_E_CRYPT_ERROR is also a signal: ComputeSignature goes on to the card's
// signature command on that result alone, so mapping another word to it changes how signatures are
// made.
ScStatus decipherStatus(std::uint16_t sw)
{
    switch (sw) {
    case 0x6700:
    case 0x6884:
        return SC_E_INVALID_DATA_LENGTH;
    case 0x6981:
        return SC_E_INVALID_FILE_TYPE;
    case 0x6984:
        return SC_E_NO_REFERENCED_DATA;
    case 0x6985:
        return SC_E_CSE_NOT_SET;
    case 0x6A80:
        // The card refuses the cryptogram.
        return SC_E_CRYPT_ERROR;
    case 0x6F86:
        return SC_E_KEY_CONTAINS_NO_DATA;
    default:
        return scStatusFromSw(sw);
    }
}

// The result into the caller's buffer, or its length only without one.
ScStatus deliver(const std::uint8_t *result, std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength)
{
    // The capacity is saved first because the same variable then returns the needed length, also
    // for a null buffer and for SC_E_INSUFFICIENT_BUFFER. The callers come here after the card has
    // answered, so asking for the length alone still costs a card operation.
    const std::uint32_t capacity = *outLength;
    *outLength = length;
    if (out == nullptr)
        return SC_OK;
    if (capacity < length)
        return SC_E_INSUFFICIENT_BUFFER;
    std::memcpy(out, result, length);
    return SC_OK;
}

// PKCS#1 v1.5 block type 1 of `modulusLength` bytes around `data`.
bool padForSignature(const std::uint8_t *data, std::uint32_t length, std::uint32_t modulusLength, std::uint8_t *block)
{
    if (length + kPkcs1Overhead > modulusLength)
        return false;
    block[0] = 0x00;
    block[1] = 0x01;
    // With a 51-byte DigestInfo and a 256-byte modulus this fills 202 bytes from index 2, the 00
    // goes to index 204 and the data starts at 205.
    std::memset(block + 2, 0xFF, modulusLength - length - 3);
    block[modulusLength - length - 1] = 0x00;
    std::memcpy(block + modulusLength - length, data, length);
    return true;
}

}  // namespace

// Sends the cryptogram in one or two commands, gathers the response parts and strips the padding
// for kind 2; with another kind the caller gets the raw block. Reference 0 skips the selection and
// the environment, so the path is ignored and the card works with the environment it already has.
ScStatus SCCard_ClassIC::Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                                  const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                                  std::uint32_t *outLength)
{
    VIDID_ASSERT(outLength);
    // The multiple of 8 also binds the blocks ComputeSignature passes in: a modulus length of 100
    // is refused here. An empty input may come with a null pointer and goes out as a command
    // without data.
    if (length > kMaxInput || length % 8 != 0 || (data == nullptr && length != 0))
        return SC_E_INVALID_DATA_LENGTH;
    SCCardTransaction transaction(*this, true);
    if (reference != 0) {
        if (path != nullptr && pathLength > 0) {
            const ScStatus rv = SelectFileByPath(path, pathLength, nullptr);
            if (rv != SC_OK)
                return rv;
        }
        const std::uint8_t environment[3] = {0x83, 0x01, reference};
        const ScStatus rv = SendCommand(0x00, 0x22, 0xF1, 0xB8, environment, sizeof environment);
        if (rv != SC_OK)
            return rv;
    }
    const SCReader *reader = GetConnectedReader();
    // A reader limit of 255 gives 255, or 223 under secure messaging, where 32 bytes are kept
    // back. Anything smaller than 129 is raised to it below, so that two parts suffice.
    std::uint32_t commandBlock = std::min<std::uint32_t>(reader->GetMaxCommandLength(), 255);
    if (IsSecureMessagingActive())
        commandBlock = commandBlock > kSmReserve ? commandBlock - kSmReserve : 0;
    commandBlock = std::max(commandBlock, kMinCommandBlock);
    const std::uint16_t responseBlock =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(reader->GetMaxResponseLength(), 256));

    // The plaintext may be a session key.
    SCCardSecretTrace secret(*this);
    std::uint32_t first = 0;
    if (length > commandBlock) {
        // An input of 256 bytes splits into 128 + 128 for a block of 130 or more, and into 127 +
        // 129 at the minimum. Neither part exceeds the block.
        first = length - (commandBlock == kMinCommandBlock ? kMinCommandBlock : kLastPart);
        // CLA 10 announces that more of the input follows; the part sent with CLA 00 ends the
        // chain and brings the result.
        const ScStatus rv =
            ExchangeApdu(0x10, 0x2A, 0x80, 0x86, data, static_cast<std::uint16_t>(first), nullptr, nullptr);
        if (rv != SC_OK)
            return rv;
        if (GetLastSw() != 0x9000)
            return decipherStatus(GetLastSw());
    }
    LaWipedArray<kMaxPlaintext> plain;
    LaWipedArray<256> part;
    std::uint32_t total = 0;
    const std::uint8_t *input = data + first;
    std::uint16_t inputLength = static_cast<std::uint16_t>(length - first);
    for (;;) {
        // The variable carries the capacity in and the received count out, so it is set anew in
        // each round. Only the first round sends input; after 6310 the same command goes out
        // without data to fetch the next part.
        std::uint16_t received = responseBlock;
        const ScStatus rv = ExchangeApdu(0x00, 0x2A, 0x80, 0x86, inputLength != 0 ? input : nullptr, inputLength,
                                         part.bytes, &received);
        if (rv != SC_OK)
            return rv;
        const std::uint16_t sw = GetLastSw();
        if (sw != 0x9000 && sw != 0x6310)
            return decipherStatus(sw);
        // A card that announces more must send some.
        if (sw == 0x6310 && received == 0)
            return SC_E_INVALID_DATA_FORMAT;
        if (total + received > kMaxPlaintext)
            return SC_E_TOO_MUCH_DATA;
        std::memcpy(plain.bytes + total, part.bytes, received);
        total += received;
        if (sw == 0x9000)
            break;
        inputLength = 0;
    }

    const std::uint8_t *result = plain.bytes;
    // A result one byte longer than the cryptogram loses its first byte: 129 bytes for an input of
    // 128 become 128, and the check below finds 00 02 at the start of the block.
    if (total == length + 1) {
        ++result;
        --total;
    }
    if (kind == 2) {
        // PKCS#1 v1.5 block type 2: 00 02, at least eight padding bytes, 00, the message.
        if (total < 4 || result[0] != 0x00 || result[1] != 0x02)
            return SC_E_CRYPT_ERROR;
        const std::uint8_t *separator = static_cast<const std::uint8_t *>(std::memchr(result + 2, 0x00, total - 2));
        // The index counts the two header bytes, so 10 is the lowest that leaves eight padding
        // bytes at 2..9. A separator in the last position is accepted and gives an empty message.
        if (separator == nullptr || separator - result < 10)
            return SC_E_CRYPT_ERROR;
        const std::uint32_t skipped = static_cast<std::uint32_t>(separator - result) + 1;
        result += skipped;
        total -= skipped;
    }
    return deliver(result, total, out, outLength);
}

ScStatus SCCard_ClassIC::ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                                          int hashAlgorithm, const std::uint8_t *data, std::uint32_t length,
                                          std::uint8_t *out, std::uint32_t *outLength)
{
    return ComputeSignature(path, pathLength, reference, kind, hashAlgorithm, 0, data, length, out, outLength);
}

ScStatus SCCard_ClassIC::ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                                          int hashAlgorithm, std::uint32_t modulusLength, const std::uint8_t *data,
                                          std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength)
{
    VIDID_ASSERT(outLength);
    // Kind 1 takes a finished block, kind 2 data that still needs padding, kind 258 a bare digest
    // that is first wrapped in a DigestInfo.
    if (kind != 1 && kind != 2 && kind != 258)
        return SC_E_UNSUPPORTED_RSA_ALGO;
    if (data == nullptr && length != 0)
        return SC_E_INVALID_DATA_LENGTH;
    // The DigestInfo of kind 258.
    std::uint8_t digestInfo[128];
    const std::uint8_t *input = data;
    std::uint32_t inputLength = length;
    if (kind == 258) {
        const std::uint8_t *prefix = nullptr;
        int prefixLength = 0;
        // Called for the digest length alone: SHA-256 asks for 32 bytes of input, which the
        // encoding below turns into 51.
        const int digestLength = scDigestInfoPrefix(hashAlgorithm, &prefix, &prefixLength);
        if (digestLength <= 0)
            return SC_E_UNSUPPORTED_HASH_ALGO;
        if (length != static_cast<std::uint32_t>(digestLength))
            return SC_E_INVALID_DATA_LENGTH;
        const int encoded =
            scDigestInfoEncode(hashAlgorithm, data, static_cast<int>(length), digestInfo, sizeof digestInfo);
        if (encoded <= 0)
            return SC_E_INVALID_DATA_LENGTH;
        input = digestInfo;
        inputLength = static_cast<std::uint32_t>(encoded);
    }

    // Opened before the raw attempt so that its scope covers the fallback too; Decipher opens
    // another one inside it.
    SCCardTransaction transaction(*this, true);
    if (modulusLength != 0) {
        if (modulusLength > kMaxInput)
            return SC_E_INVALID_DATA_LENGTH;
        std::uint8_t block[kMaxInput];
        if (kind == 1) {
            if (inputLength != modulusLength)
                return SC_E_INVALID_DATA_LENGTH;
            std::memcpy(block, input, inputLength);
        } else if (!padForSignature(input, inputLength, modulusLength, block)) {
            return SC_E_INVALID_DATA_LENGTH;
        }
        // A raw decipherment fails with SC_E_CRYPT_ERROR only when the card
        // refuses the block (6A80): the key signs with the card's own command.
        const ScStatus rv = Decipher(path, pathLength, reference, 1, block, modulusLength, out, outLength);
        // Other errors end the call. On the fallback, outLength still holds the caller's capacity,
        // because Decipher changes it only when it delivers a result, and input is still the
        // unpadded data, not block.
        if (rv != SC_E_CRYPT_ERROR)
            return rv;
    }

    if (reference != 0) {
        if (path != nullptr && pathLength > 0) {
            const ScStatus rv = SelectFileByPath(path, pathLength, nullptr);
            if (rv != SC_OK)
                return rv;
        }
        // Template B6 selects the key for signatures, where Decipher uses B8, so the environment
        // has to be set again after a raw attempt.
        const std::uint8_t environment[3] = {0x83, 0x01, reference};
        const ScStatus rv = SendCommand(0x00, 0x22, 0xF1, 0xB6, environment, sizeof environment);
        if (rv == scStatusFromSw(0x6985))
            return SC_E_CSE_NOT_SET;
        if (rv != SC_OK)
            return rv;
    }
    std::uint8_t signature[256];
    std::uint16_t received = sizeof signature;
    const ScStatus rv =
        ExchangeApdu(0x00, 0x2A, 0x9E, 0x9A, input, static_cast<std::uint16_t>(inputLength), signature, &received);
    if (rv != SC_OK)
        return rv;
    switch (GetLastSw()) {
    case 0x9000:
        return deliver(signature, received, out, outLength);
    case 0x6700:
        return SC_E_INVALID_DATA_LENGTH;
    case 0x6981:
        return SC_E_INVALID_FILE_TYPE;
    case 0x6984:
        // With a named key and no raw attempt, 6984 is reported as an algorithm the key does not
        // support; after a raw attempt, or with reference 0, as missing data.
        return reference != 0 && modulusLength == 0 ? SC_E_UNSUPPORTED_RSA_ALGO : SC_E_NO_REFERENCED_DATA;
    case 0x6985:
        return SC_E_CSE_NOT_SET;
    default:
        return scStatusFromSw(GetLastSw());
    }
}
