// Random, key, cryptography and Diffie-Hellman commands of SCCard.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_bytebuffer.h"

#include "labasic/lasecure.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// What the base reads a transform result or a Diffie-Hellman value into.
constexpr std::uint32_t kValueBufferSize = 2048;
constexpr std::uint32_t kMaxCommandLength = 0xFFFF;

// A stack buffer for card values, wiped when left.
class WipedValue {
public:
    WipedValue() = default;
    WipedValue(const WipedValue &) = delete;
    WipedValue &operator=(const WipedValue &) = delete;
    ~WipedValue() { laSecureZero(bytes, sizeof bytes); }

    // The received length, bounded by the buffer.
    std::uint32_t Used() const { return std::min(length, kValueBufferSize); }

    std::uint8_t bytes[kValueBufferSize];
    std::uint32_t length = kValueBufferSize;
};

// Sets `out` (when given) from what the card delivered.
ScStatus setValue(SCByteBuffer *out, const WipedValue &value)
{
    if (out != nullptr && !out->Assign(value.bytes, value.Used()))
        return SC_E_NO_MEMORY;
    return SC_OK;
}

}  // namespace

ScStatus SCCard::ResetSecurityStatus(std::uint8_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::GenerateKeyPair(std::uint32_t, std::uint16_t, std::uint16_t, int, std::uint32_t,
                                 const std::uint8_t *, SCByteBuffer *, SCByteBuffer *)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::ImportPrivateKey(const SCRsaPrivateKey &, std::uint16_t, int, std::uint32_t, const SCCardProfile *,
                                  int, int)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::ImportPublicKey(const std::uint8_t *, std::uint32_t, const std::uint8_t *, std::uint32_t,
                                 std::uint16_t, std::uint32_t, const SCCardProfile *)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard::ReadPublicKey(std::uint32_t *, std::uint32_t *, std::uint8_t *, std::uint8_t *, int *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ComputeSignature(const std::uint16_t *, int, std::uint8_t, int, int, const std::uint8_t *,
                                  std::uint32_t, std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::PublicKeyTransform(int, int, int, int, int, const std::uint8_t *, std::uint32_t, std::uint8_t *,
                                    std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::VerifyByTransform(int op1, int op2, int op3, int op4, int op5, const std::uint8_t *input,
                                   std::uint32_t inputLength, const std::uint8_t *expected,
                                   std::uint32_t expectedLength)
{
    if (expected == nullptr && expectedLength != 0)
        return SC_E_BAD_PARAMS;
    WipedValue output;
    const ScStatus rv =
        PublicKeyTransform(op1, op2, op3, op4, op5, input, inputLength, output.bytes, &output.length);
    if (rv == SC_E_INSUFFICIENT_BUFFER)
        return SC_E_UNSUPPORTED_KEY_LENGTH;
    if (rv < 0)
        return rv;
    const bool equal = output.length == expectedLength && output.length <= kValueBufferSize &&
                       (expectedLength == 0 || std::memcmp(output.bytes, expected, expectedLength) == 0);
    return equal ? SC_OK : SC_E_CRYPT_ERROR;
}

ScStatus SCCard::Decipher(const std::uint16_t *, int, std::uint8_t, int, const std::uint8_t *, std::uint32_t,
                          std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ReservedCryptoOperation()
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::DecipherWithKeyReference(const std::uint16_t *, int, std::uint8_t, const std::uint8_t *,
                                          std::uint32_t, std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::WriteDhParameters(const SCByteBuffer &first, const SCByteBuffer &second, const SCByteBuffer &third,
                                   std::uint8_t keyReference, int type)
{
    return WriteDhParametersRaw(first.Data(), first.Size() * 8, second.Data(), second.Size() * 8, third.Data(),
                                third.Size() * 8, keyReference, type);
}

ScStatus SCCard::WriteDhParametersRaw(const std::uint8_t *, std::uint32_t, const std::uint8_t *, std::uint32_t,
                                      const std::uint8_t *, std::uint32_t, std::uint8_t, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ReadDhParameters(SCByteBuffer *first, SCByteBuffer *second, SCByteBuffer *third,
                                  std::uint8_t keyReference, int *type)
{
    WipedValue values[3];
    SCByteBuffer *outputs[3] = {first, second, third};
    const auto buffer = [&](int i) { return outputs[i] != nullptr ? values[i].bytes : nullptr; };
    const auto length = [&](int i) { return outputs[i] != nullptr ? &values[i].length : nullptr; };
    const ScStatus rv = ReadDhParametersRaw(buffer(0), length(0), buffer(1), length(1), buffer(2), length(2),
                                            keyReference, type);
    if (rv < 0)
        return rv;
    for (int i = 0; i < 3; ++i) {
        const ScStatus set = setValue(outputs[i], values[i]);
        if (set != SC_OK)
            return set;
    }
    return rv;
}

ScStatus SCCard::ReadDhParametersRaw(std::uint8_t *, std::uint32_t *, std::uint8_t *, std::uint32_t *,
                                     std::uint8_t *, std::uint32_t *, std::uint8_t, int *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ImportDhPublicKey(const SCByteBuffer &value, std::uint8_t keyReference, int hash)
{
    if (value.Size() > kMaxCommandLength)
        return SC_E_BAD_PARAMS;
    return ImportDhPublicKeyRaw(value.Data(), value.Size(), keyReference, hash);
}

ScStatus SCCard::ImportDhPublicKeyRaw(const std::uint8_t *, std::uint32_t, std::uint8_t, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ReadDhPublicKey(SCByteBuffer *value, std::uint8_t, int *)
{
    if (value == nullptr)
        return SC_E_BAD_PARAMS;
    WipedValue key;
    const ScStatus rv = ReadDhPublicKeyRaw(key.bytes, &key.length);
    if (rv < 0)
        return rv;
    const ScStatus set = setValue(value, key);
    return set != SC_OK ? set : rv;
}

ScStatus SCCard::ReadDhPublicKeyRaw(std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::GetRandom(std::uint8_t *buffer, std::uint32_t length)
{
    if (buffer == nullptr && length != 0)
        return SC_E_BAD_PARAMS;
    int largest = 0;
    int preferred = 0;
    ScStatus rv = GetChallengeLengths(&largest, &preferred);
    if (rv < 0)
        return rv;
    if (preferred <= 0)
        return SC_E_UNSUPPORTED_FEATURE;
    const std::uint32_t piece = std::min<std::uint32_t>(static_cast<std::uint32_t>(preferred), kMaxCommandLength);
    std::vector<std::uint8_t> challenge(piece);
    SCCardTransaction transaction(GetConnectedReader(), true);
    std::uint32_t filled = 0;
    while (filled < length) {
        rv = GetChallenge(challenge.data(), piece);
        if (rv < 0)
            break;
        if (rv == 0) {
            rv = SC_E_UNSUPPORTED_FEATURE;
            break;
        }
        const std::uint32_t take = std::min({static_cast<std::uint32_t>(rv), piece, length - filled});
        std::memcpy(buffer + filled, challenge.data(), take);
        filled += take;
        rv = SC_OK;
    }
    laSecureZero(challenge.data(), challenge.size());
    return rv < 0 ? rv : SC_OK;
}
