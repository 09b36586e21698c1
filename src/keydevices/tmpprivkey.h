#pragma once

// One private key of a PKCS#12 key file with the key identifier by which the
// key manager pairs it with its certificate: the SHA-1 of the public key
// (RSAPublicKey DER, DSAPublicKey DER, or the EC point).

#include <cstdint>

#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"
#include "libx509/rsapukey.h"

inline constexpr int kKeyIdLength = 20;

// The identifiers of keys outside a TmpPrivKey; false when the public key
// cannot be derived or encoded.
bool rsaKeyId(RSAPrivateKey &key, std::uint8_t out[kKeyIdLength]);
bool dsaKeyId(DSAPrivateKey &key, std::uint8_t out[kKeyIdLength]);
bool ecKeyId(ECPrivateKey &key, std::uint8_t out[kKeyIdLength]);

class TmpPrivKey {
public:
    TmpPrivKey() = default;
    TmpPrivKey(const TmpPrivKey &) = delete;
    TmpPrivKey &operator=(const TmpPrivKey &) = delete;

    // The keys whose flag is set, the flags and the identifier; std::bad_alloc
    // when memory fails.
    void copyFrom(TmpPrivKey &other);

    // Each takes a copy of the key as the only one of the record and computes
    // its identifier; false (the record unchanged) when it cannot be computed.
    bool setRsaKey(RSAPrivateKey &key);
    bool setDsaKey(DSAPrivateKey &key);
    bool setEcKey(ECPrivateKey &key);

    // The identifier, null while the record holds no key.
    const std::uint8_t *keyId() const;

    RSAPrivateKey rsa;
    DSAPrivateKey dsa;
    RSAPublicKey rsaPublic;
    ECPrivateKey ec;
    std::int32_t hasRsa = 0;
    std::int32_t hasDsa = 0;
    std::int32_t hasEc = 0;
    std::int32_t hasRsaPublic = 0;
    std::uint8_t id[kKeyIdLength] = {};

private:
    void setOnly(std::int32_t TmpPrivKey::*flag, const std::uint8_t newId[kKeyIdLength]);
};
