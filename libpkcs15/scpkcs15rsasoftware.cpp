// Software RSA: the private operation with a key value held in a file or
// a record, PKCS#1 v1.5 signing and decryption with it, and the public
// checks of a card's RSA results.
#include <cstring>
#include <new>

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laasym/larsakey.h"
#include "laasym/rsaprimitive.h"
#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_smalg.h"

namespace {

// Computes RSA in software on big-endian octet strings. RsaPublicOperation does the modular power
// for both directions: RecoverRsa and RsaPublicEncrypt call it with the public exponent,
// PrivateOperation with the private one. SoftwareSign builds a padded block and then applies the
// private operation, while SoftwareDecrypt applies it first and then strips the padding. Block
// sizes throughout are the modulus length without leading zero octets, so each function strips
// those before it sizes or compares anything.
constexpr const char *kUnit = "scpkcs15rsasoftware.cpp";
constexpr int kModeRaw = 1;
constexpr int kModePkcs1 = 2;
constexpr int kModeDigestInfo = 258;
// Larger keys are not handled in software.
constexpr std::uint32_t kMaxModulus = 2048;

void skipZeros(const std::uint8_t *&bytes, std::uint32_t &count)
{
    while (count > 0 && *bytes == 0) {
        ++bytes;
        --count;
    }
}

std::uint32_t significantLength(ASNinteger &value)
{
    // A DER integer whose top bit is set carries a leading 00, so a 2048-bit modulus may be stored
    // in 257 octets; the result is 256, the block size. A missing value gives 0.
    const std::uint8_t *bytes = value.data;
    std::uint32_t count = bytes != nullptr ? static_cast<std::uint32_t>(value.length) : 0;
    skipZeros(bytes, count);
    return count;
}

// 00 01 FF.. 00 before the last `tail` octets of an n-octet block.
void typeOnePadding(std::uint8_t *block, std::uint32_t n, std::uint32_t tail)
{
    // The caller must ensure tail <= n - 3, or the unsigned fill length wraps. With n = 256 and
    // tail = 51, 202 octets of FF fill offsets 2 to 203 and the separator lands at 204.
    block[0] = 0x00;
    block[1] = 0x01;
    std::memset(block + 2, 0xFF, n - tail - 3);
    block[n - tail - 1] = 0x00;
}

}  // namespace

ScStatus RsaPublicOperation(const std::uint8_t *modulus, std::uint32_t modulusLength, const std::uint8_t *exponent,
                            std::uint32_t exponentLength, const std::uint8_t *input, std::uint8_t *output)
{
    if (modulus == nullptr || exponent == nullptr)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    // From here modulusLength is the block size: exactly that many octets are read from input and
    // written to output, so callers size both buffers by the stripped length.
    skipZeros(modulus, modulusLength);
    skipZeros(exponent, exponentLength);
    // The limit counts octets, so 2048 allows moduli of up to 16384 bits. Ruling out length 0 also
    // keeps the modulus[modulusLength - 1] access below in range.
    if (modulusLength == 0 || exponentLength == 0 || modulusLength > kMaxModulus || exponentLength > kMaxModulus)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    try {
        const LaN n(modulus, modulusLength, 0);
        const LaN e(exponent, exponentLength, 0);
        // Even moduli have no residue form here; both are no usable key.
        if ((modulus[modulusLength - 1] & 1) == 0 || n <= 1u)
            return SC_E_PKCS15_KEY_UNSUPPORTED;
        const LaModulus m(n, LA_RSA_MODULUS_OPTION);
        LaN x;
        // The input must be a number below the modulus; a block of the right length can still be
        // too large and is refused.
        if (!laRsaBelowModulus(input, modulusLength, m, x))
            return SC_E_INCONSISTENT_DATA;
        laRsaWriteFixed(laRsaPower(x, e, m), output, modulusLength);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    } catch (...) {
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    }
    return SC_OK;
}

ScStatus RsaPublicEncrypt(int mode, const std::uint8_t *modulus, std::uint32_t modulusLength,
                          const std::uint8_t *exponent, std::uint32_t exponentLength, const std::uint8_t *input,
                          std::uint32_t inputLength, const std::uint8_t *, std::uint8_t *output)
{
    if (mode != kModeRaw)
        return SC_E_UNSUPPORTED_RSA_ALGO;
    const std::uint8_t *n = modulus;
    std::uint32_t nLength = modulus != nullptr ? modulusLength : 0;
    skipZeros(n, nLength);
    // RsaPublicOperation takes no input length, so the match with the block size has to be checked
    // here. A null modulus counts as length 0 and is refused by the call below.
    if (inputLength != nLength)
        return SC_E_INCONSISTENT_DATA;
    return RsaPublicOperation(modulus, modulusLength, exponent, exponentLength, input, output);
}

ScStatus RecoverRsa(int mode, int hash, const std::uint8_t *modulus, std::uint32_t modulusLength,
                    const std::uint8_t *exponent, std::uint32_t exponentLength, const std::uint8_t *signature,
                    std::uint8_t *output)
{
    if (mode != kModeRaw && mode != kModePkcs1 && mode != kModeDigestInfo)
        return SC_E_UNSUPPORTED_RSA_ALGO;
    const std::uint8_t *n = modulus;
    std::uint32_t k = modulus != nullptr ? modulusLength : 0;
    skipZeros(n, k);
    // The result goes to a scratch block, so output stays untouched until the padding has been
    // checked.
    SCSecretBytes block(nullptr, k);
    if (k != 0 && block.Data() == nullptr)
        return SC_E_NO_MEMORY;
    const ScStatus rv = RsaPublicOperation(modulus, modulusLength, exponent, exponentLength, signature, block.Data());
    if (rv != SC_OK)
        return rv;
    const std::uint8_t *m = block.Data();
    if (mode == kModeRaw) {
        std::memcpy(output, m, k);
        // Success is returned as the number of octets written, so callers must test for a negative
        // status, not for SC_OK. Raw mode writes k octets, which output must be able to hold.
        return static_cast<ScStatus>(k);
    }
    if (k <= 10 || m[0] != 0x00 || m[1] != 0x01)
        return SC_E_PKCS15_DIFFERENT;
    std::uint32_t i = 2;
    while (i < k && m[i] == 0xFF)
        ++i;
    // The bound is tested first, since a block of FF up to its end leaves i equal to k.
    if (i >= k || m[i] != 0x00)
        return SC_E_PKCS15_DIFFERENT;
    const std::uint8_t *rest = m + i + 1;
    std::uint32_t restLength = k - i - 1;
    if (mode == kModeDigestInfo) {
        const std::uint8_t *prefix = nullptr;
        int prefixLength = 0;
        const int hashLength = scDigestInfoPrefix(hash, &prefix, &prefixLength);
        // The length must match exactly, so nothing may follow the hash. With k = 256, a 19-octet
        // prefix and a 32-octet hash, restLength has to be 51, which puts the separator at offset
        // 204.
        if (hashLength <= 0 || restLength != static_cast<std::uint32_t>(prefixLength + hashLength) ||
            std::memcmp(rest, prefix, static_cast<std::size_t>(prefixLength)) != 0)
            return SC_E_PKCS15_DIFFERENT;
        rest += prefixLength;
        restLength = static_cast<std::uint32_t>(hashLength);
    }
    std::memcpy(output, rest, restLength);
    return static_cast<ScStatus>(restLength);
}

ScStatus VerifyRsaSignature(int mode, int hash, const std::uint8_t *modulus, std::uint32_t modulusLength,
                            const std::uint8_t *exponent, std::uint32_t exponentLength,
                            const std::uint8_t *signature, const std::uint8_t *expected,
                            std::uint32_t expectedLength)
{
    const std::uint8_t *n = modulus;
    std::uint32_t k = modulus != nullptr ? modulusLength : 0;
    skipZeros(n, k);
    // Sized for the raw mode, the largest result RecoverRsa can write.
    SCSecretBytes recovered(nullptr, k);
    if (k != 0 && recovered.Data() == nullptr)
        return SC_E_NO_MEMORY;
    const ScStatus rv =
        RecoverRsa(mode, hash, modulus, modulusLength, exponent, exponentLength, signature, recovered.Data());
    if (rv < 0)
        return rv;
    // Lengths are compared before contents, so a recovered value that merely begins with the
    // expected octets does not match. An empty expected value skips memcmp and its pointer is not
    // used.
    if (static_cast<std::uint32_t>(rv) != expectedLength ||
        (expectedLength != 0 && std::memcmp(recovered.Data(), expected, expectedLength) != 0))
        return SC_E_PKCS15_DIFFERENT;
    return SC_OK;
}

ScStatus SCPkcs15PrivateRsaKeyObject::PrivateOperation(ASNPkcs15RSAPrivateKeyObject &key, const std::uint8_t *input,
                                                       std::uint8_t *output)
{
    // Both parts are optional in the record; without either there is nothing to compute with.
    // input and out are blocks of the stripped modulus length, as RsaPublicOperation requires.
    if (!key.wasModulus || !key.wasPrivateExponent)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    return RsaPublicOperation(key.modulus.data, static_cast<std::uint32_t>(key.modulus.length),
                              key.privateExponent.data, static_cast<std::uint32_t>(key.privateExponent.length),
                              input, output);
}

ScStatus SCPkcs15PrivateRsaKeyObject::SoftwareSign(ASNPkcs15RSAPrivateKeyObject &key, int mode, int hash,
                                                   const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                                                   std::uint32_t *outLength)
{
    PKCS15_ASSERT(outLength != nullptr, "outputLen", kUnit);
    const std::uint32_t n = significantLength(key.modulus);
    // A null out asks for the size: the signature length is stored and nothing is signed. The mode
    // and the data are not looked at yet.
    if (out == nullptr) {
        *outLength = n;
        return SC_OK;
    }
    if (*outLength < n) {
        *outLength = n;
        return SC_E_INSUFFICIENT_BUFFER;
    }
    if (n == 0)
        return SC_E_PKCS15_KEY_UNSUPPORTED;
    if (mode != kModeRaw && mode != kModePkcs1 && mode != kModeDigestInfo)
        return SC_E_UNSUPPORTED_RSA_ALGO;
    SCSecretBytes block(nullptr, n);
    if (block.Data() == nullptr)
        return SC_E_NO_MEMORY;
    std::uint8_t *b = block.Data();
    if (mode == kModeRaw) {
        if (length > n)
            return SC_E_BAD_PARAMS;
        // The data is right-aligned. The octets in front of it are not written here, so the block
        // has to start out zeroed for the number to keep its value.
        if (length != 0)
            std::memcpy(b + (n - length), data, length);
    } else if (mode == kModePkcs1) {
        // Four octets are the three fixed ones plus one FF; this bound also keeps the fill length
        // in typeOnePadding from wrapping. The n < 4 test comes first because n - 4 is unsigned.
        if (length == 0 || n < 4 || length > n - 4)
            return SC_E_INVALID_DATA_LENGTH;
        typeOnePadding(b, n, length);
        std::memcpy(b + (n - length), data, length);
    } else {
        const std::uint8_t *prefix = nullptr;
        int prefixLength = 0;
        const int hashLength = scDigestInfoPrefix(hash, &prefix, &prefixLength);
        if (hashLength <= 0)
            return SC_E_UNSUPPORTED_HASH_ALGO;
        const auto h = static_cast<std::uint32_t>(hashLength);
        const auto p = static_cast<std::uint32_t>(prefixLength);
        // Eleven is the three fixed octets plus at least eight of FF. With p = 19 and h = 32 the
        // modulus needs 62 octets, which gives 62 - 51 - 3 = 8 of padding.
        if (n < p + h + 11 || length != h)
            return SC_E_INVALID_DATA_LENGTH;
        typeOnePadding(b, n, p + h);
        std::memcpy(b + (n - h - p), prefix, p);
        std::memcpy(b + (n - h), data, h);
    }
    const ScStatus rv = PrivateOperation(key, b, out);
    // The length is updated only on success; a failed operation leaves the caller's capacity in
    // place.
    if (rv == SC_OK)
        *outLength = n;
    return rv;
}

ScStatus SCPkcs15PrivateRsaKeyObject::SoftwareDecrypt(ASNPkcs15RSAPrivateKeyObject &key, int mode,
                                                      const std::uint8_t *data, std::uint32_t length,
                                                      std::uint8_t *out, std::uint32_t *outLength)
{
    PKCS15_ASSERT(outLength != nullptr, "outputLen", kUnit);
    const std::uint32_t n = significantLength(key.modulus);
    // A ciphertext is one full block, so it must be as long as the stripped modulus; shorter input
    // is not padded.
    if (length != n || n == 0)
        return SC_E_INVALID_DATA_LENGTH;
    if (mode != kModeRaw && mode != kModePkcs1)
        return SC_E_UNSUPPORTED_RSA_ALGO;
    SCSecretBytes block(nullptr, n);
    if (block.Data() == nullptr)
        return SC_E_NO_MEMORY;
    const std::uint8_t *b = block.Data();
    const ScStatus rv = PrivateOperation(key, data, block.Data());
    if (rv != SC_OK)
        return rv;
    // Raw mode keeps 0 and returns the whole block, leading zeros included.
    std::uint32_t start = 0;
    if (mode == kModePkcs1) {
        if (n < 11 || b[0] != 0x00 || b[1] != 0x02)
            return SC_E_CRYPT_ERROR;
        // At least eight padding octets, then the separator anywhere after them.
        std::uint32_t i = 2;
        while (i < n && b[i] != 0x00)
            ++i;
        // Offsets 2 to 9 are the eight required non-zero octets, so the first zero may stand at 10
        // at the earliest. With n = 256 and the zero at 10, start is 11 and 245 octets of
        // plaintext remain.
        if (i >= n || i < 10)
            return SC_E_CRYPT_ERROR;
        start = i + 1;
    }
    const std::uint32_t plainLength = n - start;
    // The capacity is saved before *outLength is overwritten, so a caller with too small a buffer
    // still learns the needed size.
    const std::uint32_t capacity = *outLength;
    *outLength = plainLength;
    if (capacity < plainLength)
        return SC_E_INSUFFICIENT_BUFFER;
    if (out != nullptr && plainLength != 0)
        std::memcpy(out, b + start, plainLength);
    return SC_OK;
}
