/*
 * Verifies a signature in the abstract group of the public key's domain. It inverts s, combines
 * the generator and the public element with the exponents u1 and u2, and lets the group compare
 * the result with r modulo n. A missing key throws, while values out of range give false.
 */
#include <memory>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laasym/lageneraldsasig.h"

bool LaGeneralDsaSig::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *rOctets,
                             unsigned int rLen, const LaOctet *sOctets, unsigned int sLen) {
    const LaN r(rOctets, rLen, 0);
    const LaN s(sOctets, sLen, 0);
    if (publicKey == nullptr || !publicKey->isInitialised()) {
        LA_THROW(LaNotInitException, "There is no public key or is is not ready to verification.",
                 "bool LaGeneralDsaSig::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet "
                 "*rOctets, unsigned int rLen, const LaOctet *sOctets, unsigned int sLen)");
    }
    const LaGeneralDsaKeyDomain *domain = publicKey->getDomain();
    const LaGroup *group = domain->getGroup();
    const LaModulus &n = domain->getOrder();
    if (r == 0u || s == 0u || r >= n || s >= n) return false;
    const LaZn e(laDsaDigestValue(digest, digestLen, n.getBitLen()) % n, &n);
    try {
        const LaZn w = 1 / LaZn(s, &n);
        const LaN u1 = (e * w).asLaN();
        const LaN u2 = (LaZn(r, &n) * w).asLaN();
        // Since s = (e + d * r) / k, the combined exponent u1 + d * u2 equals (e + d * r) / s = k,
        // so a genuine signature leads back to the element the signer made.
        const std::unique_ptr<LaGroupElem> point(group->createMultiExp(u1, domain->getGen(), u2, publicKey->getH()));
        return group->asLaNModEquals(point.get(), r, n);
    } catch (const LaInvException &) {
        // An s without an inverse modulo n counts as an invalid signature, not as an error.
        return false;
    }
}
