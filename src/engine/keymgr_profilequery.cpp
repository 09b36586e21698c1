// What profile initialisation found: the chosen certificates, the key
// identifiers and whether a digest fits the signing key.

#include <algorithm>

#include "src/core/algutils.h"
#include "src/engine/keymanager.h"

// Answers questions from the certificates, flags and key lists the manager already holds, without
// asking the device. Certificates are compared by value, so a lone certificate, or one that
// differs from the other, counts as separate. selectKeyId is the one method that changes state: it
// caches an identifier once isKeyIdListed has found it.
bool KeyManager::hasSigningCertificate() const { return sgnCert != nullptr; }

bool KeyManager::hasDecryptionCertificate() const { return encCert != nullptr; }

bool KeyManager::usesOneCertificate() const { return sgnCert && encCert && *sgnCert == *encCert; }

bool KeyManager::hasSeparateSigningCertificate() const { return sgnCert && (!encCert || !(*sgnCert == *encCert)); }

bool KeyManager::hasSeparateDecryptionCertificate() const { return encCert && (!sgnCert || !(*sgnCert == *encCert)); }

bool KeyManager::hashFitsSigningKey(std::int32_t digest) const {
    // Without a signing key there is nothing to mismatch, so every digest passes.
    if (!(flags & FLAG_SIGN_KEY)) return true;
    return sgnKeyType != -1 && digest != 0 && isSignatureCombination(sgnKeyType, digest);
}

std::int32_t KeyManager::signingKeyWithoutCertBits(std::int32_t keyType) const {
    for (const KeyWithoutCertificate &key : keysWithoutCertsOnCard)
        if (key.keyType == keyType) return key.bits;
    // 0 stands for no such key.
    return 0;
}

bool KeyManager::isKeyIdListed(bool decryption, const std::vector<std::uint8_t> &keyId) const {
    const auto &ids = decryption ? decryptionKeyIds : signingKeyIds;
    return std::find(ids.begin(), ids.end(), keyId) != ids.end();
}

int KeyManager::selectKeyId(const std::vector<std::uint8_t> &keyId, bool decryption) {
    if (!isKeyIdListed(decryption, keyId)) return EKM_KEY_NOT_FOUND;
    (decryption ? decryptionKeyIdCache : signingKeyIdCache) = keyId;
    return EKM_OK;
}
