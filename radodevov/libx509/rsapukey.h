#pragma once

// RSAPublicKey (RFC 8017) with its signature checks.

#include <atomic>
#include <cstdint>

#include "laasym/larsakey.h"
#include "larbg/larbg.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"

class RSAPublicKey : public ASNsequenceF {
public:
    explicit RSAPublicKey(std::uint8_t t = 0x30);

    void assign(RSAPublicKey &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    void setModulus(ASNinteger &value);
    bool setModulus(const std::uint8_t *octets, int length);
    void setPublicExponent(ASNinteger &value);
    bool setPublicExponent(const std::uint8_t *octets, int length);
    bool set(ASNinteger &modulusValue, ASNinteger &exponentValue);

    // Results: 0 valid (encryption done), 1 invalid (wrong lengths included),
    // 2 no modulus, 3 digest length not the hash's (verifyRaw: signature
    // shorter than the message; encryptPkcs1: input too long), 5 the output
    // cannot be sized.
    int verifyPkcs1(const std::uint8_t *digest, int digestLength, int hashId, const std::uint8_t *signature,
                    int signatureLength);
    int verifyPss(const std::uint8_t *digest, int digestLength, int hashId, const std::uint8_t *signature,
                  int signatureLength, int mgfScheme, int mgfHashId, int saltLength);
    int verifyRaw(const std::uint8_t *message, int messageLength, const std::uint8_t *signature,
                  int signatureLength);
    // RSAES-PKCS1-v1_5 encryption into `out` (replaced).
    int encryptPkcs1(const std::uint8_t *data, int length, LaRbg *rbg, MemFile &out);

    ASNinteger modulus;
    ASNinteger publicExponent;

private:
    // The values changed: the crypto key is loaded again on its next use.
    void keepInStep() { keyLoaded.store(false, std::memory_order_release); }
    // The crypto key of both values, loaded on first use (its modulus tables
    // cost several long divisions, and most decoded keys never check a
    // signature); null when a value is empty.
    const LaRsaPublicKey *loadedKey() const;
    // Octets of the modulus held by the crypto key; 0 without a key.
    unsigned int keyOctets() const;

    mutable LaRsaPublicKey key;
    mutable bool keyUsable = false;
    mutable std::atomic<bool> keyLoaded{false};
};
