/*
 * Runs the TLS form of Diffie-Hellman with all values held in one object. After setP and setG,
 * generateKeyPair draws x and publishes g^x mod p; after setPeerValue, generateSecret raises the
 * peer's value to the same x and leaves the result in tlsSecret for getSecret. The setters only
 * convert octets, so missing or out-of-range values show up in the two generate methods.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laasym/ladhgfpsecret.h"

namespace {

constexpr int DH_MODULUS_OPTION = 9;

// A negative length counts as 0 instead of turning into a huge unsigned one.
LaN fromOctets(const LaOctet *oct, int len) {
    return LaN(oct, len > 0 ? static_cast<unsigned int>(len) : 0u, 0);
}

// Private exponent bits for the security level of a prime of `pBits` bits;
// 0 above the largest level.
unsigned int exponentBits(unsigned int pBits) {
    // Rows must stay in ascending order because the first one that fits wins: 2048 bits give 224,
    // 2049 bits give 256.
    static constexpr unsigned int levels[][2] = {{1024, 160}, {2048, 224}, {3072, 256}, {7680, 384}, {15360, 512}};
    for (const auto &level : levels) {
        if (pBits <= level[0]) return level[1];
    }
    return 0;
}

}  // namespace

LaDhGFpSecret_CTLSV1::~LaDhGFpSecret_CTLSV1() = default;

unsigned int LaDhGFpSecret_CTLSV1::getKeyBits(int which) const {
    const auto bits = [](const LaN &n) { return n == 0u ? 0u : n.getBitLen(); };
    switch (which) {
        case 0: return peerValue != 0u ? bits(peerValue) : bits(x);
        case 1: return bits(peerValue);
        case 2: return bits(x);
        default: return 0;
    }
}

void LaDhGFpSecret_CTLSV1::setP(const LaOctet *oct, int len) {
    p = LaModulus(fromOctets(oct, len), DH_MODULUS_OPTION);
}

void LaDhGFpSecret_CTLSV1::setG(const LaOctet *oct, int len) { g = fromOctets(oct, len); }

void LaDhGFpSecret_CTLSV1::setPeerValue(const LaOctet *oct, int len) { peerValue = fromOctets(oct, len); }

void LaDhGFpSecret_CTLSV1::generateKeyPair(LaDhGFpPublicKey_CTLSV1 &publicKey, LaRbg *rbg) {
    if (static_cast<const LaN &>(p) == 0u || g == 0u || rbg == nullptr) {
        LA_THROW(LaNotInitException, "Object is njot compleat to do this operation.",
                 "void LaDhGFpSecret_CTLSV1::generateKeyPair(LaDhGFpPublicKey_CTLSV1 &publicKey, LaRbg *rbg)");
    }
    const unsigned int bits = exponentBits(p.getBitLen());
    if (bits == 0) {
        LA_THROW(LaLibNotImplementedException, "This security level is not supported.",
                 "void LaDhGFpSecret_CTLSV1::generateKeyPair(LaDhGFpPublicKey_CTLSV1 &publicKey, LaRbg *rbg)");
    }
    // An exponent of 0 or 1 would publish 1 or g itself, so it is drawn again.
    do {
        x.setRandomBits(bits, *rbg);
    } while (x <= 1u);
    LaZn value(g, &p);
    value ^= x;
    ownValue = value.asLaN();
    publicKey.value = ownValue;
}

void LaDhGFpSecret_CTLSV1::generateSecret() {
    // Zero doubles as "not set" here, so a peer value of 0 is reported as not initialised rather
    // than as an invalid key.
    if (static_cast<const LaN &>(p) == 0u || x == 0u || peerValue == 0u) {
        LA_THROW(LaNotInitException, "Object is njot compleat to do this operation.",
                 "void LaDhGFpSecret_CTLSV1::generateSecret(void)");
    }
    if (!laIsDhPeerValueInRange(peerValue, p)) {
        LA_THROW(LaInvalidKeyException, "Public key is invalid.", "void LaDhGFpSecret_CTLSV1::generateSecret(void)");
    }
    tlsSecret = laDhMinimalSecret(peerValue, x, p);
}

unsigned int LaDhGFpSecret_CTLSV1::getSecretOctets() const { return tlsSecret.getLength(); }

unsigned int LaDhGFpSecret_CTLSV1::getSecret(LaOctet *oct, unsigned int len) const {
    return tlsSecret.get(oct, static_cast<int>(len));
}
