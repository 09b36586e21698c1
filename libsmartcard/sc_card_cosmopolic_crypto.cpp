// The RSA operations of SCCard_CosmopolIC: the card's signature and its
// decipherment (also the raw operation), with the key named by its file
// path or its key reference in a security environment set just before.
#include "libsmartcard/sc_card_cosmopolic.h"

#include "labasic/lawiped.h"
#include "libsmartcard/sc_smalg.h"

#include "libutils/src/vidid.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kBuffer = 256;
constexpr std::uint32_t kMaxCryptogram = 256;
constexpr std::uint32_t kFirstPart = 8;
constexpr std::uint8_t kPkcs1 = 0x11;
constexpr std::uint8_t kRaw = 0x12;
// 80 01 algorithm and 81 length around the file ids fit one command.
constexpr int kMaxPathIds = 125;

// The security environment's data: the algorithm, then the key's path or reference.
std::uint16_t environmentData(std::uint8_t algorithm, const std::uint16_t *path, int pathLength, std::uint8_t reference,
                              std::uint8_t (&data)[kBuffer])
{
    std::uint16_t n = 0;
    data[n++] = 0x80;
    data[n++] = 0x01;
    data[n++] = algorithm;
    if (path != nullptr && pathLength > 0) {
        data[n++] = 0x81;
        data[n++] = static_cast<std::uint8_t>(2 * pathLength);
        for (int i = 0; i < pathLength; ++i) {
            data[n++] = static_cast<std::uint8_t>(path[i] >> 8);
            data[n++] = static_cast<std::uint8_t>(path[i]);
        }
    } else {
        data[n++] = 0x84;
        data[n++] = 0x01;
        data[n++] = reference;
    }
    return n;
}

bool namesKey(const std::uint16_t *path, int pathLength, std::uint8_t reference)
{
    return (path != nullptr && pathLength > 0) || reference != 0;
}

}  // namespace

ScStatus SCCard_CosmopolIC::ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference,
                                             int kind, int hashAlgorithm, const std::uint8_t *data,
                                             std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength)
{
    VIDID_ASSERT(outLength);
    if (kind == 1)
        return Decipher(path, pathLength, reference, 1, data, length, out, outLength);
    if (kind == 258) {
        const int hashLength = scHashLength(hashAlgorithm);
        if (hashLength <= 0)
            return SC_E_UNSUPPORTED_HASH_ALGO;
        if (length != static_cast<std::uint32_t>(hashLength))
            return SC_E_INVALID_DATA_LENGTH;
    } else if (kind != 2) {
        return SC_E_UNSUPPORTED_RSA_ALGO;
    }
    if ((data == nullptr && length != 0) || length > 0xFFFF)
        return SC_E_INVALID_DATA_LENGTH;
    if (pathLength > kMaxPathIds)
        return SC_E_BAD_PARAMS;

    SCCardTransaction transaction(*this, false);
    std::uint8_t buffer[kBuffer];
    if (namesKey(path, pathLength, reference)) {
        transaction.Begin();
        const std::uint16_t n = environmentData(kPkcs1, path, pathLength, reference, buffer);
        const ScStatus rv = ManageSecurityEnvironment(0x41, 0xB6, buffer, n);
        if (rv != SC_OK)
            return rv;
    }
    const std::uint8_t *input = data;
    std::uint16_t inputLength = static_cast<std::uint16_t>(length);
    if (kind == 258) {
        const int encoded = scDigestInfoEncode(hashAlgorithm, data, static_cast<int>(length), buffer, sizeof buffer);
        if (encoded <= 0)
            return SC_E_INVALID_DATA_LENGTH;
        input = buffer;
        inputLength = static_cast<std::uint16_t>(encoded);
    }
    std::uint16_t received = static_cast<std::uint16_t>(std::min<std::uint32_t>(*outLength, 0xFFFF));
    const ScStatus rv =
        ExchangeApdu(0x00, 0x2A, 0x9E, 0x9A, input, inputLength, out, out != nullptr ? &received : nullptr);
    if (rv != SC_OK)
        return rv;
    *outLength = out != nullptr ? received : 0;
    switch (GetLastSw()) {
    case 0x9000:
        return SC_OK;
    case 0x6700:
        return SC_E_INVALID_DATA_LENGTH;
    case 0x6981:
        return SC_E_INVALID_FILE_TYPE;
    default:
        return scStatusFromSw(GetLastSw());
    }
}

ScStatus SCCard_CosmopolIC::Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                                     const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                                     std::uint32_t *outLength)
{
    VIDID_ASSERT(outLength);
    if (length > kMaxCryptogram || length % 8 != 0 || (data == nullptr && length != 0))
        return SC_E_INVALID_DATA_LENGTH;
    if (pathLength > kMaxPathIds)
        return SC_E_BAD_PARAMS;
    SCCardTransaction transaction(*this, false);
    LaWipedArray<kBuffer> buffer;
    const bool environment = namesKey(path, pathLength, reference);
    if (environment) {
        const std::uint8_t algorithm = kind == 1 ? kRaw : kind == 2 ? kPkcs1 : 0;
        if (algorithm == 0)
            return SC_E_UNSUPPORTED_RSA_ALGO;
        transaction.Begin();
        const std::uint16_t n = environmentData(algorithm, path, pathLength, reference, buffer.bytes);
        const ScStatus rv = ManageSecurityEnvironment(0x41, 0xB8, buffer.bytes, n);
        if (rv != SC_OK)
            return rv;
    }
    // A full-length cryptogram goes in two commands: its first 8 bytes chained.
    const bool chained = length == kMaxCryptogram;
    const std::uint32_t first = chained ? kFirstPart : 0;
    if (length - first > GetConnectedReader()->GetMaxCommandLength())
        return SC_E_TOO_MUCH_DATA;

    // The plaintext may be a session key.
    SCCardSecretTrace secret(*this);
    if (chained) {
        transaction.Begin();
        const ScStatus rv = ExchangeApdu(0x10, 0x2A, 0x80, 0x86, data, static_cast<std::uint16_t>(first), nullptr,
                                         nullptr);
        if (rv != SC_OK)
            return rv;
        switch (GetLastSw()) {
        case 0x9000:
            break;
        case 0x6884:
            return SC_E_INVALID_DATA_LENGTH;
        case 0x6981:
            return SC_E_INVALID_FILE_TYPE;
        default:
            return scStatusFromSw(GetLastSw());
        }
    }
    std::uint16_t received = kBuffer;
    const ScStatus rv = ExchangeApdu(0x00, 0x2A, 0x80, 0x86, length != first ? data + first : nullptr,
                                     static_cast<std::uint16_t>(length - first), buffer.bytes, &received);
    if (rv != SC_OK)
        return rv;
    switch (GetLastSw()) {
    case 0x9000:
        return deliver(buffer.bytes, received, out, outLength);
    case 0x6981:
        return SC_E_INVALID_FILE_TYPE;
    case 0x6985:
        return environment && !chained ? SC_E_INVALID_DATA_LENGTH : scStatusFromSw(0x6985);
    case 0x6A80:
        return SC_E_CRYPT_ERROR;
    default:
        return scStatusFromSw(GetLastSw());
    }
}
