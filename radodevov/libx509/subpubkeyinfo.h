#pragma once

// SubjectPublicKeyInfo (RFC 5280, 4.1) and the public-key factory: reading
// one decodes its key into the typed key of its algorithm; it answers the
// key's size and identifiers and verifies signatures over a digest or a
// message (RSA PKCS#1 v1.5 and PSS, DSA, ECDSA, ML-DSA, composite ML-DSA).

#include <cstdint>
#include <string>
#include <vector>

#include "libasn/asnbitst.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"
#include "libx509/dsapukey.h"
#include "libx509/ecparams.h"
#include "libx509/ecpubkey.h"
#include "libx509/keytypes.h"
#include "libx509/mldsapukey.h"
#include "libx509/pqpubkeys.h"
#include "libx509/rsapukey.h"
#include "libx509/sigalg.h"

class SubPubKeyInfo : public ASNsequenceF {
public:
    explicit SubPubKeyInfo(std::uint8_t t = 0x30);

    // Copies the encoded members and the decoded views (the EC key not
    // loaded in the copy); the post-quantum holders are not copied.
    // std::bad_alloc when memory fails.
    void assign(SubPubKeyInfo &other);

    void clear() override;
    // The key factory: reads both members and decodes the key; 1 only when
    // the decoding succeeded and the members used exactly `length` octets.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    int getKeyType() const;
    bool isRSA() const;
    bool isEC() const;
    bool isMLDSA() const;

    int getKeyBits();
    int getKeyBytes() { return (getKeyBits() + 7) / 8; }

    // SHA-1 of the key octets (20 octets); false for an empty bit string.
    bool getKeyIdentifier(std::uint8_t *identifier);
    // The last 8 octets of that hash, the first as 0100 and its low four bits.
    bool getShortKeyIdentifier(std::uint8_t *identifier);
    // SHA-1 (20 octets) of the key value as PKCS#15 identifies keys: the RSA
    // modulus, the x coordinate of an EC point (either form), or the DSA or
    // DH public value, each without leading zero octets. 1, or 0 (output
    // untouched) when the key has no such value.
    int computePkcs15Id(std::uint8_t *out);

    // Sets the algorithm (with a copy of `parameters`, null: none) and the
    // key, decoding it as reading does; false when it cannot.
    bool setKey(const ASNobjectId &algorithmOid, ASNobject &keyValue, ASNobject *parameters);
    bool setECKey(ASNobject &point, ASNobject *parameters);
    bool setRSAKey(RSAPublicKey &key);
    bool setRSAKey(const std::uint8_t *modulus, int modulusLength, const std::uint8_t *exponent,
                   int exponentLength);

    // Results: 1 valid, 0 invalid (also a signature that does not decode),
    // -1 key or parameters unusable, -3 RSASSA-PSS parameter sets disagree,
    // -4 unknown algorithm, unreadable parameters or an ECDSA library error.
    // An unknown scheme throws std::runtime_error.
    int verifySignatureDigest(int scheme, int hashId, const std::uint8_t *digest, int digestLength,
                              ASNbitstr &signature, int mgfScheme, int mgfHashId, int saltLength,
                              const std::vector<std::uint8_t> &context);
    // Over a digest (ML-DSA: over the message).
    int verifySignature(const AlgorithmIdentifier &signatureAlgorithm, const std::uint8_t *data, int dataLength,
                        ASNbitstr &signature);
    // Hashes the message with the algorithm's digest first (none: the
    // message itself); a crypto-library error while hashing throws VididException.
    int verifyMessageSignature(const AlgorithmIdentifier &signatureAlgorithm, const std::uint8_t *message,
                               int messageLength, ASNbitstr &signature);
    int verifyMessageSignature(const AlgorithmIdentifier &signatureAlgorithm, const std::uint8_t *message,
                               int messageLength, const std::uint8_t *signature, int signatureLength);

    AlgorithmIdentifier algorithm{0x30};
    ASNbitstr subjectPublicKey;

    // Decoded views, never written.
    RSAPublicKey rsaKey;
    DSAPublicKey dsaKey;
    DSAParameters dsaParameters;
    ECPublicKey ecKey;
    ECDomainParameters ecParameters{0x30};
    MLDSAPublicKey mldsaKey;
    SPHINCSPPLUSPublicKey sphincsKey;
    FALCONPublicKey falconKey;
    KyberPublicKey kyberKey;

private:
    // Decodes the bit string for the algorithm; true when it decoded (or
    // there is nothing to decode).
    bool decodeKey();
    // The ML-DSA key and the traditional key of a composite algorithm.
    bool decodeCompositeKey(const SignatureAlgorithmDescription &description);
    // One signature check with the signature algorithm's scheme parameters.
    int verifyScheme(const AlgorithmIdentifier &signatureAlgorithm, int scheme, int hashId,
                     const std::uint8_t *data, int dataLength, ASNbitstr &signature,
                     const std::vector<std::uint8_t> &context);
};

// Composite ML-DSA: the ML-DSA part comes first, of the fixed length of the
// level of `mldsaScheme`; the rest is the traditional part. False when
// nothing is left for it.
bool splitCompositeSignature(int mldsaScheme, ASNbitstr &signature, ASNbitstr &mldsaPart,
                             ASNbitstr &traditionalPart);
bool splitCompositeRSAKey(int mldsaScheme, ASNbitstr &key, MLDSAPublicKey &mldsaKey, RSAPublicKey &rsaKey);
bool splitCompositeECKey(int mldsaScheme, ASNbitstr &key, MLDSAPublicKey &mldsaKey, ECPublicKey &ecKey);
// The prefix, the label, one octet of context length, the context, the data.
std::vector<std::uint8_t> compositeMessage(const std::string &label, const std::vector<std::uint8_t> &data,
                                           const std::vector<std::uint8_t> &context);
