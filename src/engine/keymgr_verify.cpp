// Signature checks for the signature verifier: DSA, ECDSA, RSA PKCS#1 v1.5
// and RSA-PSS over a digest.

#include "libx509/dsapukey.h"
#include "libx509/ecpubkey.h"
#include "libx509/rsapukey.h"
#include "src/engine/keymanager.h"

namespace {

constexpr int kMgf1 = 1;

bool missing(const void *key, const std::uint8_t *signature, std::int32_t signatureLen, const std::uint8_t *digest,
             std::int32_t digestLen) {
    return !key || !signature || !digest || signatureLen <= 0 || digestLen <= 0;
}

// SEQUENCE { r, s } using all `length` bytes.
bool decodeSignature(const std::uint8_t *der, std::int32_t length, DSASignature &out) {
    return out.readFrom(der, length, 0) == length;
}

// Results of RSAPublicKey's checks: a value of the modulus' length that
// fails does not match (EKM_CRYPTO); a value of another length, or a digest
// not of the hash's length, is malformed.
int rsaVerdict(int result, RSAPublicKey &key, std::int32_t signatureLen) {
    switch (result) {
        case 0: return EKM_OK;
        case 1: return signatureLen == key.modulus.significantLength() ? EKM_CRYPTO : EKM_BAD_SIGNATURE;
        case 3: return EKM_BAD_SIGNATURE;
        default: return EKM_CRYPTO;
    }
}

}  // namespace

int KeyManager::verifyDsaSignature(DSAPublicKey *key, DSAParameters *parameters, const std::uint8_t *signature,
                                   std::int32_t signatureLen, const std::uint8_t *digest, std::int32_t digestLen,
                                   std::int32_t hashAlgo) {
    if (missing(key, signature, signatureLen, digest, digestLen) || !parameters) return EKM_BAD_PARAM;
    DSASignature decoded;
    if (!decodeSignature(signature, signatureLen, decoded)) return EKM_MEM;
    return key->verifyDigest(digest, digestLen, hashAlgo, *parameters, decoded) == 0 ? EKM_OK : EKM_BAD_SIGNATURE;
}

int KeyManager::verifyEcdsaSignature(ECPublicKey *key, const std::uint8_t *signature, std::int32_t signatureLen,
                                     const std::uint8_t *digest, std::int32_t digestLen, std::int32_t hashAlgo) {
    if (missing(key, signature, signatureLen, digest, digestLen)) return EKM_BAD_PARAM;
    DSASignature decoded;
    if (!decodeSignature(signature, signatureLen, decoded)) return EKM_MEM;
    return key->verifyDigest(digest, digestLen, hashAlgo, decoded) == 1 ? EKM_OK : EKM_BAD_SIGNATURE;
}

int KeyManager::verifyRsaSignature(RSAPublicKey *key, const std::uint8_t *signature, std::int32_t signatureLen,
                                   const std::uint8_t *digest, std::int32_t digestLen, std::int32_t hashAlgo) {
    if (missing(key, signature, signatureLen, digest, digestLen)) return EKM_BAD_PARAM;
    return rsaVerdict(key->verifyPkcs1(digest, digestLen, hashAlgo, signature, signatureLen), *key, signatureLen);
}

int KeyManager::verifyRsaPssSignature(RSAPublicKey *key, const std::uint8_t *signature, std::int32_t signatureLen,
                                      const std::uint8_t *digest, std::int32_t digestLen, std::int32_t hashAlgo,
                                      std::int32_t mgfHashAlgo, std::int32_t saltLength, std::int32_t trailerField) {
    if (missing(key, signature, signatureLen, digest, digestLen)) return EKM_BAD_PARAM;
    // RSASSA-PSS knows the trailer 0xBC (field value 1) only.
    if (trailerField != 1 || saltLength < 0) return EKM_BAD_SIGNATURE;
    return rsaVerdict(
        key->verifyPss(digest, digestLen, hashAlgo, signature, signatureLen, kMgf1, mgfHashAlgo, saltLength), *key,
        signatureLen);
}
