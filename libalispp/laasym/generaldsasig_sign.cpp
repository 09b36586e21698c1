/*
 * Signs a digest with a DSA scheme written against the abstract group of the key's domain. It
 * raises the generator to a nonce k, maps the element to a number for r, and computes s = (e + d *
 * r) / k mod n. The nonce is redrawn while s is zero, and the finished pair is written out.
 */
#include <memory>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laasym/lageneraldsasig.h"

unsigned int LaGeneralDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                                   unsigned int signatureLen) {
    if (privateKey == nullptr || !privateKey->isReadyToSign()) {
        LA_THROW(LaNotInitException, "There is no private key or it is not ready to sign.",
                 "unsigned int LaGeneralDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet "
                 "*signature, unsigned int signatureLen)");
    }
    if (rbg == nullptr) {
        LA_THROW(LaNotInitException, "There is no random generator.",
                 "unsigned int LaGeneralDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet "
                 "*signature, unsigned int signatureLen)");
    }
    const LaGeneralDsaKeyDomain *domain = privateKey->getDomain();
    const LaGroup *group = domain->getGroup();
    const LaModulus &n = domain->getOrder();
    // A number with no more bits than n can still exceed it, hence the reduction: for n = 11 the
    // 4-bit value 13 becomes 2.
    const LaZn e(laDsaDigestValue(digest, digestLen, n.getBitLen()) % n, &n);
    const LaZn d(privateKey->getX() % n, &n);
    LaN r, s;
    // s vanishes when e + d * r is a multiple of n, as with n = 13, e = 6, d = 4, r = 5, where the
    // sum is 26. Digest and key stay fixed, so only a new nonce can change the outcome.
    do {
        const LaZn k(laDsaDrawNonce(*rbg, n, privateKey->getKeyOctets()), &n);
        const std::unique_ptr<LaGroupElem> point(group->createExp(k.asLaN(), domain->getGen()));
        r = group->asLaN(point.get()) % n;
        s = ((e + d * LaZn(r, &n)) / k).asLaN();
    } while (s == 0u);

    // A short buffer is found before anything is written to it.
    if (signatureLen < laDsaSigOctets(r, s)) {
        LA_THROW(LaArgumentRangeException, "Buffer (LaOctet *signature) for signature is too short.",
                 "unsigned int LaGeneralDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet "
                 "*signature, unsigned int signatureLen)");
    }
    return laDsaSigWrite(r, s, signature);
}
