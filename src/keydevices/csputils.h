#pragma once

// Signatures of a digest with a key of a CryptoAPI provider, with the
// provider's algorithm checks and Polish texts for its failures.

#include <cstdint>
#include <set>
#include <string>

#include "cryptoapi/cryptoapi.h"

class CspUtils {
public:
    using HCRYPTPROV = orvalis::platform::HCRYPTPROV;
    using HCRYPTHASH = orvalis::platform::HCRYPTHASH;
    using ALG_ID = orvalis::platform::ALG_ID;

    // Signs the digest of `digestAlgorithm` (the engine's digest number) with
    // the key `keySpec`: 0 (`signatureLen` the signature's length, bytes as
    // the provider gives them, least significant first), 1 the digest could
    // not be loaded, 14 the signature failed (also a buffer too small).
    static int rsaRawSign(HCRYPTPROV prov, std::uint32_t keySpec, int digestAlgorithm, const std::uint8_t *digest,
                          std::uint32_t digestLen, std::uint8_t *signature, std::uint32_t *signatureLen);

    // The rest throw std::runtime_error with the failure's text.
    // The provider's ALG_ID of the digest, which the provider must support.
    static ALG_ID hashAlgId(int digestAlgorithm, HCRYPTPROV prov);
    // The hash-class ALG_IDs the provider enumerates.
    static std::set<ALG_ID> providerHashAlgorithms(HCRYPTPROV prov);
    // A hash object holding `digest`; destroyed again when it throws.
    static HCRYPTHASH createHashWithValue(HCRYPTPROV prov, ALG_ID algId, const std::uint8_t *digest,
                                          std::uint32_t digestLen);
    static void signHash(HCRYPTHASH hash, std::uint32_t keySpec, std::uint8_t *signature,
                         std::uint32_t *signatureLen);

    // The system's text of an error code, without surrounding white space.
    static std::string errorText(std::uint32_t code);
};

// `prefix`, the system's text of `code`, " Kod błędu: " and the code in
// decimal: the report text of a failed CryptoAPI call.
std::string cryptoApiFailureText(const std::string &prefix, std::uint32_t code);
