/*
 * Derives a SHA-1 key identifier from the public half of an RSA, DSA or EC private key, and keeps
 * one such key with its identifier in a record. Each setter computes the identifier first, then
 * copies the key, then lets setOnly switch the flags. The flags alone tell which key member
 * counts, since a replaced key is not erased from its member.
 */
#include "src/keydevices/tmpprivkey.h"

#include <cstring>

#include "libutils/src/digest.h"
#include "libx509/dsapukey.h"

namespace {

// Leaves `out` untouched when encoding yields nothing or fails.
bool derKeyId(ASNobject &publicKey, std::uint8_t out[kKeyIdLength]) {
    std::vector<std::uint8_t> der;
    if (publicKey.encode(der) <= 0) return false;
    sha1Digest(der.data(), der.size(), out, kKeyIdLength);
    return true;
}

}  // namespace

bool rsaKeyId(RSAPrivateKey &key, std::uint8_t out[kKeyIdLength]) {
    RSAPublicKey publicKey;
    return key.getPublicKey(publicKey) && derKeyId(publicKey, out);
}

bool dsaKeyId(DSAPrivateKey &key, std::uint8_t out[kKeyIdLength]) {
    DSAPublicKey publicKey;
    return key.getPublicValue(publicKey) && derKeyId(publicKey, out);
}

bool ecKeyId(ECPrivateKey &key, std::uint8_t out[kKeyIdLength]) {
    ECPublicKey publicKey;
    if (!key.getPublicKey(publicKey, nullptr)) return false;
    // The BIT STRING contents after the unused-bits octet; an empty one hashes nothing.
    const std::uint8_t *octets = publicKey.octets();
    const int length = publicKey.length;
    // With length 66, the 65 octets from octets + 1 are hashed; with length 1 or 0 the size is 0,
    // and the call still succeeds with the SHA-1 of empty input.
    sha1Digest(length > 1 ? octets + 1 : octets, length > 1 ? static_cast<std::size_t>(length - 1) : 0, out,
               kKeyIdLength);
    return true;
}

// Clearing all four flags before setting the chosen one leaves exactly one set, whatever the
// record held before.
void TmpPrivKey::setOnly(std::int32_t TmpPrivKey::*flag, const std::uint8_t newId[kKeyIdLength]) {
    hasRsa = hasDsa = hasEc = hasRsaPublic = 0;
    this->*flag = 1;
    std::memcpy(id, newId, kKeyIdLength);
}

bool TmpPrivKey::setRsaKey(RSAPrivateKey &key) {
    std::uint8_t newId[kKeyIdLength];
    // Computed into a local, so that a failure returns before the record is touched.
    if (!rsaKeyId(key, newId)) return false;
    rsa.assign(key);
    setOnly(&TmpPrivKey::hasRsa, newId);
    return true;
}

bool TmpPrivKey::setDsaKey(DSAPrivateKey &key) {
    std::uint8_t newId[kKeyIdLength];
    if (!dsaKeyId(key, newId)) return false;
    dsa.assign(key);
    setOnly(&TmpPrivKey::hasDsa, newId);
    return true;
}

bool TmpPrivKey::setEcKey(ECPrivateKey &key) {
    std::uint8_t newId[kKeyIdLength];
    if (!ecKeyId(key, newId)) return false;
    ec.assign(key);
    setOnly(&TmpPrivKey::hasEc, newId);
    return true;
}

// Points into the record, so a later setter or copyFrom changes the octets behind it.
const std::uint8_t *TmpPrivKey::keyId() const {
    return hasRsa || hasDsa || hasEc || hasRsaPublic ? id : nullptr;
}

// Keys not flagged in `other` keep their old contents here, but their flags become 0.
void TmpPrivKey::copyFrom(TmpPrivKey &other) {
    if (other.hasRsa) rsa.assign(other.rsa);
    if (other.hasDsa) dsa.assign(other.dsa);
    if (other.hasRsaPublic) rsaPublic.assign(other.rsaPublic);
    if (other.hasEc) ec.assign(other.ec);
    hasRsa = other.hasRsa;
    hasDsa = other.hasDsa;
    hasEc = other.hasEc;
    hasRsaPublic = other.hasRsaPublic;
    std::memcpy(id, other.id, kKeyIdLength);
}
