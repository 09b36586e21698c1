#pragma once

// RSA key objects: the value of a private key (a PKCS#15 RSA private key
// object, holding the public part of a card key or a whole software key)
// or of a public key (a PKCS#1 RSAPublicKey), loaded from a transparent
// file in one of its encodings or read out of a card key, a public key
// written to a card key file or a file, and the private key's deletion.

#include <cstdint>

#include "libpkcs15/asnpkcs15rsaprivatekeyobject.h"
#include "libpkcs15/scpkcs15keyobject.h"
#include "libx509/rsapukey.h"

class ASNinteger;
class ASNPkcs15PrivateKeyType;
class SCPkcs15PrivateRsaKeyObject;
class SCPkcs15PublicRsaKeyObject;
class ASNPkcs15PublicKeyType;

class SCPkcs15RsaKeyObject : public SCPkcs15KeyObject {
public:
    explicit SCPkcs15RsaKeyObject(SCCard *card);

    ScStatus Load(bool force) override;
    void Reset(bool full) override;
    // The card's public values of the key into two unsigned integers.
    ScStatus ReadPublicKeyFromCard(ASNinteger &modulus, ASNinteger &exponent);
    // All four empty: the object's own modulus and exponent.
    ScStatus WritePublicKey(const std::uint8_t *modulus, std::uint32_t modulusLength, const std::uint8_t *exponent,
                            std::uint32_t exponentLength);

    // A key pair generated on the card into the private key object and,
    // when given, the public one; `exponent` null: 65537. `options` are the
    // key-use restrictions of the caller.
    static ScStatus GenerateKeyPair(SCPkcs15PrivateRsaKeyObject *pPrivatePart,
                                    SCPkcs15PublicRsaKeyObject *pPublicPart, std::uint32_t modulusBits,
                                    const std::uint8_t *exponent, std::uint32_t exponentLength,
                                    std::uint32_t options);

protected:
    ScStatus LoadSelected(std::uint16_t type) override;
    virtual ASNinteger &Modulus() = 0;
    virtual ASNinteger &PublicExponent() = 0;
    // Stores modulus and exponent into the value (marking them present).
    virtual bool StoreValues(const std::uint8_t *modulus, std::uint32_t modulusLength, const std::uint8_t *exponent,
                             std::uint32_t exponentLength) = 0;

private:
    static ScStatus GenerateOnIas(SCPkcs15PrivateRsaKeyObject &k, SCPkcs15PublicRsaKeyObject *p,
                                  std::uint32_t modulusBits, const std::uint8_t *exponent,
                                  std::uint32_t exponentLength, std::uint32_t exponentBits, std::uint32_t options);
    // The generated values into a key object, marked as generated on the card.
    static ScStatus FillGenerated(SCPkcs15RsaKeyObject &key, ASNinteger &modulus, ASNinteger &exponent);
    ScStatus WriteCardKey(const std::uint8_t *modulus, std::uint32_t modulusLength, const std::uint8_t *exponent,
                          std::uint32_t exponentLength, const std::uint16_t *ids, std::uint16_t count);
};

class SCPkcs15PrivateRsaKeyObject : public SCPkcs15RsaKeyObject {
public:
    explicit SCPkcs15PrivateRsaKeyObject(SCCard *card);

    void Reset(bool full) override;
    void ClearContents() override;
    std::int32_t GetDataSize() override;
    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    ScStatus Encode(GenericFile &out) override;
    ScStatus ReadKeyFromCard() override;
    ScStatus DeleteFile() override;

    // The key's components (big-endian, length 0: not given) put into a
    // card key file, created where missing; the value then matches the card.
    ScStatus ImportKey(std::uint32_t options, const std::uint8_t *modulus, std::uint32_t modulusLength,
                       const std::uint8_t *privateExponent, std::uint32_t privateExponentLength,
                       const std::uint8_t *publicExponent, std::uint32_t publicExponentLength,
                       const std::uint8_t *prime1, std::uint32_t prime1Length, const std::uint8_t *prime2,
                       std::uint32_t prime2Length, const std::uint8_t *exponent1, std::uint32_t exponent1Length,
                       const std::uint8_t *exponent2, std::uint32_t exponent2Length,
                       const std::uint8_t *coefficient, std::uint32_t coefficientLength);

    // Signature with the card key (modes 1 raw, 2 PKCS#1 over a DigestInfo,
    // 258 over the DigestInfo of `hash`), with the card's fallbacks and
    // software signing for a key kept in a transparent file. No buffer:
    // the modulus length. SC_W_PKCS15_OPERATION_NOT_RELIABLE: the
    // signature is longer than the reader's largest answer.
    ScStatus Sign(int mode, int hash, const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                  std::uint32_t *outLength);
    // Decryption with the card key (modes 1 raw, 2 PKCS#1).
    ScStatus Decrypt(int mode, const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                     std::uint32_t *outLength);

    void SetRecord(ASNPkcs15PrivateKeyType *record) { m_pRecord = record; }
    ASNPkcs15PrivateKeyType *GetRecord() const { return m_pRecord; }
    ASNPkcs15RSAPrivateKeyObject &Value() { return m_value; }

    // Software RSA with a key value held in a file or in a record:
    // input^d mod n for an input as long as the modulus.
    static ScStatus PrivateOperation(ASNPkcs15RSAPrivateKeyObject &key, const std::uint8_t *input,
                                     std::uint8_t *output);
    // Modes 1 raw, 2 PKCS#1 type 1 over the data, 258 over a DigestInfo of `hash`.
    static ScStatus SoftwareSign(ASNPkcs15RSAPrivateKeyObject &key, int mode, int hash, const std::uint8_t *data,
                                 std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength);
    // Modes 1 raw, 2 PKCS#1 type 2.
    static ScStatus SoftwareDecrypt(ASNPkcs15RSAPrivateKeyObject &key, int mode, const std::uint8_t *data,
                                    std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength);

protected:
    ASNinteger &Modulus() override { return m_value.modulus; }
    ASNinteger &PublicExponent() override { return m_value.publicExponent; }
    bool StoreValues(const std::uint8_t *modulus, std::uint32_t modulusLength, const std::uint8_t *exponent,
                     std::uint32_t exponentLength) override;

private:
    // Where the key is on the card and how long its modulus is, for Sign and Decrypt.
    struct CardKey;
    ScStatus LocateCardKey(CardKey &key, bool storedModulusLength);
    // Transaction held by the caller: PIN re-verification, key selection,
    // the ClassIC security environment.
    ScStatus PrepareCardKey(CardKey &key);
    // The load status a software operation starts from.
    ScStatus SoftwareKeyStatus();

    ASNPkcs15RSAPrivateKeyObject m_value{0x30};
    ASNPkcs15PrivateKeyType *m_pRecord = nullptr;
};

class SCPkcs15PublicRsaKeyObject : public SCPkcs15RsaKeyObject {
public:
    explicit SCPkcs15PublicRsaKeyObject(SCCard *card);

    void Reset(bool full) override;
    void ClearContents() override;
    ScStatus Decode(GenericFile &in, std::int32_t length) override;
    ScStatus Encode(GenericFile &out) override;
    ScStatus ReadKeyFromCard() override;

    void SetRecord(ASNPkcs15PublicKeyType *record) { m_pRecord = record; }
    ASNPkcs15PublicKeyType *GetRecord() const { return m_pRecord; }
    RSAPublicKey &Value() { return m_value; }

protected:
    ASNinteger &Modulus() override { return m_value.modulus; }
    ASNinteger &PublicExponent() override { return m_value.publicExponent; }
    bool StoreValues(const std::uint8_t *modulus, std::uint32_t modulusLength, const std::uint8_t *exponent,
                     std::uint32_t exponentLength) override;

private:
    RSAPublicKey m_value;
    ASNPkcs15PublicKeyType *m_pRecord = nullptr;
};

// The checks of a card's RSA result with the public key (big-endian
// values; leading zero octets of modulus and exponent not counted).
// output = input^exponent mod modulus, as long as the modulus.
ScStatus RsaPublicOperation(const std::uint8_t *modulus, std::uint32_t modulusLength, const std::uint8_t *exponent,
                            std::uint32_t exponentLength, const std::uint8_t *input, std::uint8_t *output);
// Mode 1 only: the input as long as the modulus.
ScStatus RsaPublicEncrypt(int mode, const std::uint8_t *modulus, std::uint32_t modulusLength,
                          const std::uint8_t *exponent, std::uint32_t exponentLength, const std::uint8_t *input,
                          std::uint32_t inputLength, const std::uint8_t *random, std::uint8_t *output);
// The data a signature carries (mode 1 the block, 2 after the type-1
// padding, 258 the hash of the DigestInfo): its length or a result.
ScStatus RecoverRsa(int mode, int hash, const std::uint8_t *modulus, std::uint32_t modulusLength,
                    const std::uint8_t *exponent, std::uint32_t exponentLength, const std::uint8_t *signature,
                    std::uint8_t *output);
// 0 when the signature carries `expected`, SC_E_PKCS15_DIFFERENT when not.
ScStatus VerifyRsaSignature(int mode, int hash, const std::uint8_t *modulus, std::uint32_t modulusLength,
                            const std::uint8_t *exponent, std::uint32_t exponentLength,
                            const std::uint8_t *signature, const std::uint8_t *expected,
                            std::uint32_t expectedLength);
