/*
 * Joins the key buffers and derivation settings of one base with the Diffie-Hellman agreement of
 * the other. The sender sets the recipient's public key and calls encapsulate, which fills both
 * the encrypted and the plain key. The receiving path first derives a key, through generateKey or
 * through deriveKey with a shared value, and then passes the wrapped key to unwrapKey. The derived
 * key is therefore the state that links those calls.
 */
#include "laasym/lakemecies.h"

#include <cstring>
#include <memory>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "lasym/laaeswrap.h"
#include "laasym/lageneraldsasig.h"

namespace {

// AES key wrap output is 8 octets longer than its input: a 16-octet key travels as 24.
constexpr unsigned int WRAP_IV_OCTETS = 8;
// The plain key's length travels in one octet.
constexpr unsigned int MAX_WRAPPED_OCTETS = 255 + WRAP_IV_OCTETS;

}  // namespace

LaKemEcies::LaKemEcies(unsigned int plainKeyOctets) : LaKem(plainKeyOctets), LaGeneralDhSecret(LA_HASH_SHA1) {}

LaKemEcies::~LaKemEcies() = default;

unsigned int LaKemEcies::getKeyBits(int which) const { return LaGeneralDhSecret::getKeyBits(which); }

LaKem *LaKemEcies::clone() const { return LA_NEW_OBJECT(LaKemEcies, *this); }

void LaKemEcies::setPrivateKey(const LaGeneralDsaPrivateKey *key) {
    LaGeneralDhSecret::setPrivateKey(key);
    const LaGeneralDsaKeyDomain *domain = key != nullptr ? key->getDomain() : nullptr;
    // Without a key, domain, group or generator the encrypted key keeps its present size.
    if (domain != nullptr && domain->getGroup() != nullptr && domain->getGen() != nullptr) {
        setEncryptedKeyOctets(domain->getGroup()->getOctetStringEncodingLen(domain->getGen()));
    }
}

void LaKemEcies::generateSecret() {
    const LaGeneralDhPublicKey *key = getPublicKey();
    // The qualified call bypasses this class's override, so the encrypted key is not resized here.
    LaGeneralDhSecret::setPrivateKey(getPrivateKey());
    LaGeneralDhSecret::setPublicKey(key);
    setHashAlgo(kdfHashAlgo);
    LaGeneralDhSecret::generateSecret();
}

// Changes the count only; the buffer is sized by the next deriveKey or generateKey, so one of them
// must run before the derived key is read or used to unwrap.
void LaKemEcies::setDerivedKeyOctets(unsigned int n) { derivedKeyLen = n; }

void LaKemEcies::deriveKey(const LaOctet *sharedInfo, unsigned int sharedInfoLen, const LaOctet *z,
                           unsigned int zLen) {
    setHashAlgo(kdfHashAlgo);
    if (derivedKeyLen == 0) {
        if (hashOctets == 0) {
            LA_THROW(LaArgumentRangeException, "derivedKeyLen and hashOctets are both 0", "LaKemEcies::deriveKey()");
        }
        derivedKey.clear();
        // The fallback sticks: with hashOctets 20 the length becomes 20, and later changes to
        // hashOctets no longer alter it.
        derivedKeyLen = hashOctets;
    }
    derivedKey.setLength(derivedKeyLen);
    const std::unique_ptr<LaMgf> kdf(createNewKdf());
    kdf->init(z, zLen);
    kdf->step(derivedKey.getBuffer(), derivedKeyLen, sharedInfo, sharedInfoLen);
    kdf->finish();
}

void LaKemEcies::generateKey(const LaOctet *sharedInfo, unsigned int sharedInfoLen) {
    if (derivedKeyLen == 0) {
        LA_THROW(LaArgumentRangeException, "derivedKeyLen should be more than 0", "void LaKemEcies::generateKey");
    }
    derivedKey.setLength(derivedKeyLen);
    // The virtual call reaches the override above, which sets the KDF hash before the X9.63
    // derivation uses it. The chosen KDF kind plays no part here.
    generateSecret();
    deriveKeyX963(derivedKey.getBuffer(), derivedKeyLen, sharedInfo, sharedInfoLen, secret.getBuffer(),
                  secret.getLength());
}

unsigned int LaKemEcies::getDerivedKey(LaOctet *outDerivedKey, unsigned int len) const {
    if (len < derivedKeyLen) {
        LA_THROW(LaArgumentRangeException, "Buffer for plain key is too small.", "LaKemEcies::getDerivedKey()");
    }
    if (outDerivedKey == nullptr) {
        LA_THROW(LaArgumentRangeException, "outDerivedKey is null", "LaKemEcies::getDerivedKey");
    }
    if (derivedKeyLen != 0) std::memcpy(outDerivedKey, derivedKey.getBuffer(), derivedKeyLen);
    return derivedKeyLen;
}

void LaKemEcies::encapsulate(LaRbg *rbg) {
    const LaGeneralDhPublicKey *recipient = getPublicKey();
    if (recipient == nullptr) {
        LA_THROW(LaNotInitException, "There is no public key or it is not ready.",
                 "void LaKemEcies::encapsulate(LaRbg *rbg)");
    }
    // Created before any key material, so an unsupported kind throws while the stored keys are
    // still untouched.
    const std::unique_ptr<LaMgf> kdf(createNewKdf());
    LaGeneralDsaPublicKey ephemeralPublic;
    LaGeneralDsaPrivateKey ephemeralPrivate;
    generateKeyPair(ephemeralPublic, ephemeralPrivate, recipient->getDomain(), rbg);
    setEncryptedKeyOctets(ephemeralPublic.getKeyOctets());
    // The count first gives the buffer's capacity and then takes the number of octets actually
    // written.
    encryptedKeyOctets = ephemeralPublic.get(encryptedKey.getBuffer(), encryptedKeyOctets);

    // The part must not keep the ephemeral private key, whatever happens.
    const auto keepRecipientOnly = [&] {
        // A private key set earlier is not restored, so it must be set again before this object is
        // used for receiving.
        LaGeneralDhSecret::setPrivateKey(nullptr);
        LaGeneralDhSecret::setPublicKey(recipient);
    };
    try {
        // The ephemeral key is a local; a pointer to it left behind would dangle after return.
        LaGeneralDhSecret::setPrivateKey(&ephemeralPrivate);
        LaGeneralDhSecret::setPublicKey(recipient);
        LaGeneralDhSecret::generateSecret();
        kdf->generateMask(plainKey.getBuffer(), plainKeyOctets, secret.getBuffer(), secret.getLength());
    } catch (...) {
        keepRecipientOnly();
        throw;
    }
    keepRecipientOnly();
}

void LaKemEcies::unwrapKey(const LaOctet *wrapped, unsigned int wrappedLen) {
    if (wrappedLen < WRAP_IV_OCTETS || wrappedLen > MAX_WRAPPED_OCTETS) {
        LA_THROW(LaArgumentRangeException, "Wrapped key length is out of range.",
                 "void LaKemEcies::unwrapKey(const LaOctet *wrapped, unsigned int wrappedLen)");
    }
    // The range check above keeps this unsigned subtraction from wrapping: 24 gives 16, but 7
    // would give a huge length.
    const unsigned int keyOctets = wrappedLen - WRAP_IV_OCTETS;
    LaOctMem unwrapped(keyOctets);
    LaAesKeyWrap wrap(derivedKey.getBuffer(), derivedKeyLen);
    if (wrap.unwrap(unwrapped.getBuffer(), keyOctets, wrapped, wrappedLen) != LA_AES_WRAP_OK) {
        LA_THROW(LaEncryptionDecryptionException, "Key unwrap failed.",
                 "void LaKemEcies::unwrapKey(const LaOctet *wrapped, unsigned int wrappedLen)");
    }
    // Sizes the buffer, so it must precede the copy.
    setPlainKeyOctets(keyOctets);
    std::memcpy(plainKey.getBuffer(), unwrapped.getBuffer(), keyOctets);
}
