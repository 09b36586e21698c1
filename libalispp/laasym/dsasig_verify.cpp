/*
 * Checks a DSA signature given as separate r and s octets. With w = 1 / s it forms u1 = m * w and
 * u2 = r * w mod q, and accepts if g^u1 * y^u2 mod p, reduced mod q, is r. An unready key throws,
 * while an unusable r or s gives false.
 */
#include <memory>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laasym/ladsasig.h"

bool LaDsaSig::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *rOctets, unsigned int rLen,
                      const LaOctet *sOctets, unsigned int sLen) {
    const LaN r(rOctets, rLen, 0);
    const LaN s(sOctets, sLen, 0);
    if (publicKey == nullptr || !publicKey->isInitialised()) {
        LA_THROW(LaNotInitException, "Public key is not initialised or no ready to verify operation.",
                 "bool LaDsaSig::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *rOctets, "
                 "unsigned int rLen, const LaOctet *sOctets, unsigned int sLen)");
    }
    const LaModulus &q = publicKey->getQ();
    // Has to come before the LaZn values are built, because r and s go into them without a
    // reduction mod q.
    if (r == 0u || s == 0u || r >= q || s >= q) return false;
    const LaMultiplicativeModulusGroup &p = publicKey->getP();
    try {
        const LaZn w = 1 / LaZn(s, &q);
        const LaN u1 = (LaZn(LaN(digest, digestLen, 0) % q, &q) * w).asLaN();
        const LaN u2 = (LaZn(r, &q) * w).asLaN();
        const LaZn y(publicKey->getY() % p, &p);
        // With p = 23, q = 11, g = 2, y = 8, m = 7, r = 8 and s = 3: w = 4, u1 = 6, u2 = 10, and
        // 18 * 3 mod 23 = 8, which matches r.
        const std::unique_ptr<LaGroupElem> v(p.createMultiExp(u1, publicKey->getDomain()->getGen(), u2, &y));
        return p.asLaN(v.get()) % q == r;
    } catch (const LaInvException &) {
        return false;
    }
}
