/*
 * Computes a DSA signature over a digest. Once generator, key and digest length have passed their
 * checks, it draws a nonce k, takes r = (g^k mod p) mod q and s = (m + x * r) / k mod q, and
 * repeats with a new k while s is zero. The pair is then written to the caller's buffer.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laasym/ladsasig.h"

unsigned int LaDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                            unsigned int signatureLen) {
    if (rbg == nullptr) {
        LA_THROW(LaNotInitException, "There is no random generator.",
                 "unsigned int LaDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    }
    if (privateKey == nullptr || !privateKey->isReadyToSign()) {
        LA_THROW(LaNotInitException, "There is no key or it is not ready to sign operation.",
                 "unsigned int LaDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    }
    if (digestLen > digestOctets) {
        LA_THROW(LaMessageToLongException, "LA-MESSAGE-TO-LONG: Digest you are trying sign is too long.",
                 "unsigned int LaDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    }
    const LaMultiplicativeModulusGroup &p = privateKey->getP();
    const LaModulus &q = privateKey->getQ();
    LaN gValue;
    const LaZn g(privateKey->getG(gValue), &p);
    const LaZn x(privateKey->getX() % q, &q);
    LaN r, s;
    // A zero s has no inverse, and verify rejects it. With p = 23, q = 11, g = 2, x = 3 and m = 7,
    // k = 4 gives r = 5 and s = 22 / 4 = 0, so another nonce is drawn; k = 3 gives r = 8 and s = 9
    // / 3 = 3.
    do {
        const LaN kValue = laDsaDrawNonce(*rbg, q, privateKey->getKeyOctets());
        r = (g ^ kValue).asLaN() % q;
        const LaZn m(LaN(digest, digestLen, 0) % q, &q);
        s = ((m + x * LaZn(r, &q)) / LaZn(kValue, &q)).asLaN();
    } while (s == 0u);

    // The space needed depends on r and s, so it can't be checked before the loop has ended.
    if (signatureLen < laDsaSigOctets(r, s)) {
        LA_THROW(LaArgumentRangeException, "Buffer for signature (LaOctet *signature) is too short.",
                 "unsigned int LaDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
                 "unsigned int signatureLen)");
    }
    return laDsaSigWrite(r, s, signature);
}
