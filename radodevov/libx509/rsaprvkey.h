#pragma once

// RSAPrivateKey (RFC 8017 A.1.2, two primes only) with signing, decryption
// and the completion of missing components.

#include <cstdint>

#include "laasym/larsakey.h"
#include "laasym/larsasig.h"
#include "laasym/larsasigpkcsv15.h"
#include "larbg/larbg.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libutils/src/memfile.h"
#include "libx509/rsapukey.h"

class RSAPrivateKey : public ASNsequenceF {
public:
    explicit RSAPrivateKey(std::uint8_t t = 0x30);
    ~RSAPrivateKey() override;

    // The nine values; the copy is not loaded. std::bad_alloc when memory fails.
    void assign(RSAPrivateKey &other);
    bool operator==(RSAPrivateKey &other);
    bool operator!=(RSAPrivateKey &other) { return !(*this == other); }

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Hands the nine values to the crypto key; false when it is not usable.
    bool load();
    int getModulusBits();
    int getModulusBytes();
    bool getPublicKey(RSAPublicKey &out);

    // Results: 0 success, 1 the decryption gave no octets, 2 the key cannot be
    // loaded, 3 a length is wrong (a PKCS#1 cipher text not of the modulus
    // length among them), 5 `out` cannot be sized.
    int signPkcs1(const std::uint8_t *digest, int digestLength, int hashId, LaRbg *rbg, MemFile &out);
    int signPss(const std::uint8_t *digest, int digestLength, int hashId, LaRbg *rbg, MemFile &out, int mgfScheme,
                int mgfHashId, int saltLength);
    int signRaw(const std::uint8_t *data, int length, LaRbg *rbg, MemFile &out);
    int decryptPkcs1(const std::uint8_t *data, int length, MemFile &out);
    // `out` must hold the maximum plain-text length (the modulus octets).
    int decryptRaw(const std::uint8_t *data, int length, std::uint8_t *out);

    // Derives the missing components from the given ones; false (nothing
    // changed) when they do not determine the key.
    bool completeComponents();

    ASNinteger version;
    ASNinteger modulus;
    ASNinteger publicExponent;
    ASNinteger privateExponent;
    ASNinteger prime1;
    ASNinteger prime2;
    ASNinteger exponent1;
    ASNinteger exponent2;
    ASNinteger coefficient;

    bool loaded = false;
    LaRsaPrivateKey key;
    LaRsaSig rawSigner;
    LaRsaSigPkcsV15 pkcs1Signer;

private:
    // Loads when not loaded; false when that fails.
    bool ensureLoaded();

    ASNinteger *members[9] = {&version,  &modulus,  &publicExponent, &privateExponent, &prime1,
                              &prime2,   &exponent1, &exponent2,     &coefficient};
};
