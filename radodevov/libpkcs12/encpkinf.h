#pragma once

// PKCS#8 / RFC 5958 key containers: OneAsymmetricKey (PrivateKeyInfo),
// EncryptedPrivateKeyInfo, and the PKCS#1 DigestInfo.

#include <cstdint>
#include <memory>

#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"
#include "libx509/attribut.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecparams.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"

// OneAsymmetricKey ::= SEQUENCE { version INTEGER, privateKeyAlgorithm
//     AlgorithmIdentifier, privateKey OCTET STRING,
//     attributes [0] IMPLICIT Attributes OPTIONAL,
//     publicKey [1] IMPLICIT BIT STRING OPTIONAL }
// The attributes keep the order in which they were added or read.
class OneAsymmetricKey : public ASNsequenceF {
public:
    explicit OneAsymmetricKey(std::uint8_t t = 0);
    ~OneAsymmetricKey() override;

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    void hashContents(LaHash *hash) override;

    ASNinteger version;
    AlgorithmIdentifier privateKeyAlgorithm{0x30};
    ASNoctstr privateKey;
    std::unique_ptr<ASNsequenceList<Attribute>> attributes;  // [0], null when absent
    std::unique_ptr<ASNbitstr> publicKey;                    // [1], null when absent
};

class PrivateKeyInfo : public OneAsymmetricKey {
public:
    explicit PrivateKeyInfo(std::uint8_t t = 0) : OneAsymmetricKey(t) {}
    ~PrivateKeyInfo() override;

    bool setRSAKey(RSAPrivateKey &key);
    bool setDSAKey(DSAPrivateKey &key);
    // False (nothing changed) when the public point cannot be computed.
    bool setECKey(ECPrivateKey &key);
    // `parameters` and `publicPoint` may be null.
    bool setECKeyParts(ASNoctstr &privateValue, ECDomainParameters *parameters, ASNoctstr *publicPoint);

    using ASNobject::assign;
    // Deep copy; attributes and public key are replaced only when the source
    // has them. std::bad_alloc when an attribute cannot be appended.
    void assign(PrivateKeyInfo &source);
    // setAttributeValue on the attributes (created when absent).
    bool addAttribute(const ASNobjectId &type, ASNobject &value, bool replace);

    // 0 done; 1 not an EC key, 2 malformed (version, structure or
    // parameters), 3 decoding error.
    int extractECPrivateKey(ECPrivateKey &target);
};

// EncryptedPrivateKeyInfo ::= SEQUENCE { encryptionAlgorithm
//     AlgorithmIdentifier, encryptedData OCTET STRING }
class EncryptedPrivateKeyInfo : public ASNsequenceF {
public:
    explicit EncryptedPrivateKeyInfo(std::uint8_t t = 0);
    ~EncryptedPrivateKeyInfo() override;

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    AlgorithmIdentifier encryptionAlgorithm{0x30};
    ASNoctstr encryptedData;
};

// DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }
class PKCS1DigestEnv : public ASNsequenceF {
public:
    explicit PKCS1DigestEnv(std::uint8_t t = 0);

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;

    AlgorithmIdentifier digestAlgorithm{0x30};
    ASNoctstr digest;
};
