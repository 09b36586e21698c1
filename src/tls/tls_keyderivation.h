#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lahash/lahash.h"
#include "src/tls/tls_buffer.h"

namespace TLSAPI {

// The TLS 1.3 HkdfLabel: output length, "tls13 " + label, context.
struct HkdfLabel {
    HkdfLabel(std::uint16_t length, const std::string &label, const std::uint8_t *context, std::size_t contextLength);
    // length (2, big-endian), label length (1), label, context length (1), context.
    ByteVector encode() const;

    std::uint16_t length;
    std::string label;
    ByteVector context;
};

// The pseudo-random functions of TLS 1.0-1.3. Hash types are the crypto
// library's: 1 SHA-1, 3 SHA-256, 4 SHA-384, 5 SHA-512, 8 MD5. Crypto-library
// failures are rethrown as VididException.
struct TLSKeyDerivation {
    // Throws std::runtime_error for another code.
    static std::unique_ptr<LaHash> makeHashAlgorithm(int hashType);

    static void hkdfExtract(int hashType, const std::uint8_t *salt, std::size_t saltLen, const std::uint8_t *ikm,
                            std::size_t ikmLen, std::uint8_t *out, std::size_t outLen);
    static void hkdfExpand(int hashType, const std::uint8_t *prk, std::size_t prkLen, const std::uint8_t *info,
                           std::size_t infoLen, std::uint8_t *out, std::size_t outLen);
    static void hkdfExpandLabel(int hashType, const std::uint8_t *secret, std::size_t secretLen,
                                const std::string &label, const std::uint8_t *context, std::size_t contextLen,
                                std::uint8_t *out, std::size_t outLen);

    // P_hash of RFC 5246 over HMAC with `hashType`.
    static void pHash(int hashType, const std::uint8_t *secret, std::size_t secretLen,
                      const std::uint8_t *labelAndSeed, std::size_t len, std::uint8_t *out, std::size_t outLen);
    // P_MD5(S1) XOR P_SHA1(S2), the halves sharing the middle byte of an odd secret.
    static void prfTLS10(const std::uint8_t *secret, std::size_t secretLen, const std::string &label,
                         const std::uint8_t *seed, std::size_t seedLen, std::uint8_t *out, std::size_t outLen);
    // P_hash with `hashType`, SHA-1 replaced by SHA-256.
    static void prfTLS12(int hashType, const std::uint8_t *secret, std::size_t secretLen, const std::string &label,
                         const std::uint8_t *seed, std::size_t seedLen, std::uint8_t *out, std::size_t outLen);
    // HMAC(key, data) into out (the digest length of `hashType`).
    static void hmac(int hashType, const std::uint8_t *key, std::size_t keyLen, const std::uint8_t *data,
                     std::size_t dataLen, std::uint8_t *out);
};

}  // namespace TLSAPI
