/*
 * Computes a Diffie-Hellman secret over GF(p), expands it into key octets with a hash, and makes
 * new key pairs. generateSecret combines the peer's y from the public key with x and p from the
 * private key and stores the result in secret, which deriveKeyX942 then hashes; so both keys must
 * be set and generateSecret run before a key is derived. The key pointers are borrowed, and the
 * destructor deletes only the hash.
 */
#include "laasym/ladhgfpsecret.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"
#include "lahash/lasha1.h"

// Adding 1 to y rather than taking 1 from p avoids a subtraction below zero for p = 0. With p = 23
// the accepted values are 2 to 21: 22 fails because 22 + 1 < 23 is false.
bool laIsDhPeerValueInRange(const LaN &y, const LaN &p) { return y > 1u && y + 1u < p; }

LaOctMem laDhMinimalSecret(const LaN &y, const LaN &e, const LaModulus &p) {
    LaZn z(y, &p);
    z ^= e;
    LaN value = z.asLaN();
    // The buffer is sized from the result, not from p, which is what drops leading zero octets: a
    // result of 0xAB under a two-octet p gives one octet.
    LaOctMem out(value.getOctetLen());
    value.getOctets(out.getBuffer(), out.getLength());
    return out;
}

LaDhGFpSecret::LaDhGFpSecret() : hash(LA_NEW_OBJECT(LaSha1)) {}

LaDhGFpSecret::~LaDhGFpSecret() { delete hash; }

unsigned int LaDhGFpSecret::getKeyBits(int) const {
    if (publicKey != nullptr) return publicKey->getKeyBits();
    if (privateKey != nullptr) return privateKey->getKeyBits();
    return 0;
}

void LaDhGFpSecret::setPublicKey(const LaDhGFpPublicKey *key) { publicKey = key; }

void LaDhGFpSecret::setPrivateKey(const LaDhGFpPrivateKey *key) { privateKey = key; }

const LaDhGFpPublicKey *LaDhGFpSecret::getPublicKey() const { return publicKey; }

const LaDhGFpPrivateKey *LaDhGFpSecret::getPrivateKey() const { return privateKey; }

void LaDhGFpSecret::generateSecret() {
    if (publicKey == nullptr || !publicKey->isInitialised()) {
        LA_THROW(LaNotInitException, "There is no public key or it is not ready.",
                 "void LaDhGFpSecret::generateSecret(void)");
    }
    if (privateKey == nullptr || !privateKey->isPrivatePartSet()) {
        LA_THROW(LaNotInitException, "There is no private key or it is not ready.",
                 "void LaDhGFpSecret::generateSecret(void)");
    }
    const LaModulus &p = privateKey->getP();
    if (!laIsDhPeerValueInRange(publicKey->getY(), p)) {
        LA_THROW(LaInvalidKeyException, "Public key is invalid.", "void LaDhGFpSecret::generateSecret(void)");
    }
    // Reached only when all checks pass, so a throw above leaves an earlier secret in place.
    secret = laDhMinimalSecret(publicKey->getY(), privateKey->getX(), p);
}

void LaDhGFpSecret::deriveKeyX942(LaOctet *out, unsigned int outLen, const LaOctet *info1, unsigned int info1Len,
                                  const LaOctet *info2, unsigned int info2Len, const LaOctet *info3,
                                  unsigned int info3Len, const LaOctet *info4, unsigned int info4Len,
                                  const LaOctet *info5, unsigned int info5Len) {
    const auto stepIfAny = [this](const LaOctet *data, unsigned int len) {
        if (len != 0) hash->step(data, len);
    };
    // Each block hashes the whole secret again with a new counter. SHA-1 gives 20 octets, so
    // outLen = 50 takes three blocks, the last cut to 10.
    laDeriveCounterBlocks(*hash, out, outLen, [&](const LaOctet *counter) {
        hash->step(secret.getBuffer(), secret.getLength());
        hash->step(info1, info1Len);
        hash->step(counter, 4);
        stepIfAny(info2, info2Len);
        stepIfAny(info3, info3Len);
        // info5 goes in before info4; swapping them would change every key derived with both
        // present.
        stepIfAny(info5, info5Len);
        stepIfAny(info4, info4Len);
    });
}

#define LA_DH_GFP_GENERATE_KEY_PAIR                                                                         \
    "void generateKeyPair(LaDhGFpPublicKey &publicKey, LaDhGFpPrivateKey &privateKey, const LaDhGFpKeyDomain " \
    "*domain, LaRbg *rbg)"

void generateKeyPair(LaDhGFpPublicKey &publicKey, LaDhGFpPrivateKey &privateKey, const LaDhGFpKeyDomain *domain,
                     LaRbg *rbg) {
    if (domain == nullptr || !domain->isComplete())
        LA_THROW(LaNotInitException, "Domain is not compleat.", LA_DH_GFP_GENERATE_KEY_PAIR);
    const LaN &q = domain->getQ();
    const unsigned int len = q.getOctetLen();
    // 2 <= x <= q - 2 needs q >= 4: a smaller q would draw for ever.
    if (q < 4u)
        LA_THROW(LaArgumentRangeException, "Domain is too small to generate proper keys.",
                 LA_DH_GFP_GENERATE_KEY_PAIR);
    if (rbg == nullptr) LA_THROW(LaNotInitException, "There is no random generator.", LA_DH_GFP_GENERATE_KEY_PAIR);
    LaOctMem draw(len);
    LaN x;
    // Rejects 0, 1 and q - 1 after the reduction. With q = 23, x = 21 passes (23 < 23 is false)
    // and x = 22 is drawn again (23 < 24).
    do {
        rbg->fillOctets(draw.getBuffer(), len);
        x = LaN(draw.getBuffer(), len, 0) % q;
    } while (x < 2u || q < x + 2u);
    LaN g;
    LaZn y(domain->getG(g), &domain->getP());
    y ^= x;
    const LaN yValue = y.asLaN();
    // The keys are written only once x and y are known, so a failed check or draw leaves both
    // untouched.
    publicKey.setDomain(domain);
    publicKey.setY(yValue);
    privateKey.setDomain(domain);
    privateKey.setX(x);
    privateKey.setY(yValue);
}
