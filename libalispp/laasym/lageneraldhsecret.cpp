/*
 * Holds one side of a Diffie-Hellman agreement and derives key octets from the shared value. The
 * private key goes in first, then the other side's public key; generateSecret checks both, raises
 * H to x and stores the encoded result in secret. deriveKeyX963 runs apart from that state, on the
 * z its caller passes in, and shares only the hash object. The object owns that hash but neither
 * key, so both keys must outlive its use.
 */
#include "laasym/lageneraldhsecret.h"

#include <memory>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "lahash/lasha1.h"

namespace {

// Turns a null result into an exception, so the constructor and setHashAlgo never store a null
// hash.
LaHash *createHash(LaHashAlgo algo) {
    LaHash *h = laHashCreateObject(algo);
    if (h == nullptr) LA_THROW_MEM(0);
    return h;
}

}  // namespace

LaGeneralDhSecret::LaGeneralDhSecret(LaHashAlgo algo) : hash(createHash(algo)) {}

LaGeneralDhSecret::LaGeneralDhSecret(const LaGeneralDhSecret &other)
    : LaAsymSecret(),
      publicKey(other.publicKey),
      privateKey(other.privateKey),
      hash(other.hash != nullptr ? other.hash->clone() : LA_NEW_OBJECT(LaSha1)) {
    // Covers a failed clone as well as a failed allocation of the SHA-1 fallback.
    if (hash == nullptr) LA_THROW_MEM(0);
}

LaGeneralDhSecret::~LaGeneralDhSecret() { delete hash; }

// The two keys measure different things: the public key reports 8 times its encoding length, the
// private key the bit length of the order. With a 65-octet encoding and a 256-bit order the answer
// is 520 while a public key is set, and 256 without one.
unsigned int LaGeneralDhSecret::getKeyBits(int) const {
    if (publicKey != nullptr) return publicKey->getKeyBits();
    if (privateKey != nullptr) return privateKey->getKeyBits();
    return 0;
}

void LaGeneralDhSecret::setPublicKey(const LaGeneralDhPublicKey *key) {
    // A key that lacks its domain or H makes isPartiallyValid itself throw LaNotInitException, so
    // LaInvalidKeyException means that H failed the element checks. Either way the former public
    // key stays in place.
    if (key != nullptr && !key->isPartiallyValid()) {
        LA_THROW(LaInvalidKeyException, "Public key is invalid.",
                 "void LaGeneralDhSecret::setPublicKey(const LaGeneralDhPublicKey *key)");
    }
    publicKey = key;
}

void LaGeneralDhSecret::setPrivateKey(const LaGeneralDsaPrivateKey *key) {
    privateKey = key;
    publicKey = nullptr;
}

const LaGeneralDhPublicKey *LaGeneralDhSecret::getPublicKey() const { return publicKey; }

const LaGeneralDsaPrivateKey *LaGeneralDhSecret::getPrivateKey() const { return privateKey; }

LaHash *LaGeneralDhSecret::setHashAlgo(LaHashAlgo algo) {
    // Created before the old hash is deleted: if this throws, the object still holds a usable
    // hash.
    LaHash *replacement = createHash(algo);
    delete hash;
    hash = replacement;
    return hash;
}

void LaGeneralDhSecret::generateSecret() {
    if (publicKey == nullptr || !publicKey->isInitialised()) {
        LA_THROW(LaNotInitException, "There is no public key or it is not ready.",
                 "void LaGeneralDhSecret::generateSecret(void)");
    }
    if (privateKey == nullptr || !privateKey->isPrivatePartSet()) {
        LA_THROW(LaNotInitException, "There is no private key or it is not ready.",
                 "void LaGeneralDhSecret::generateSecret(void)");
    }
    // The two checks above guarantee that both domains exist and are complete, so they can be
    // dereferenced here.
    if (!laSameKeyDomain(*privateKey->getDomain(), *publicKey->getDomain())) {
        LA_THROW(LaInvalidKeyException, "Public key belongs to another domain.",
                 "void LaGeneralDhSecret::generateSecret(void)");
    }
    const LaGroup *group = privateKey->getDomain()->getGroup();
    // Both sides reach the same element. With p = 23, G = 2, x = 3 and the other side's exponent
    // 4, H is 16 and 16^3 mod 23 = 2; the other side computes 8^4 mod 23 = 2.
    const std::unique_ptr<LaGroupElem> s(group->createExp(privateKey->getX(), publicKey->getH()));
    const LaConvOS z = group->asDhSecret(s.get());
    secret = LaOctMem(z.getData(), z.getLength());
}

void LaGeneralDhSecret::deriveKeyX963(LaOctet *out, unsigned int outLen, const LaOctet *sharedInfo,
                                      unsigned int sharedInfoLen, const LaOctet *z, unsigned int zLen) {
    // The lambda feeds the input of one block, with the 4-octet counter between z and sharedInfo;
    // this order fixes the derived key. With a 20-octet digest, 50 octets of output take three
    // blocks, the last cut to 10.
    laDeriveCounterBlocks(*hash, out, outLen, [&](const LaOctet *counter) {
        hash->step(z, zLen);
        hash->step(counter, 4);
        hash->step(sharedInfo, sharedInfoLen);
    });
}
