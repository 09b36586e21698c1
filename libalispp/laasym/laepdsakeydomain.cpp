/*
 * Holds the parameters of a curve over GF(p) and checks them. setCurve builds a general curve and,
 * for primes that allow it, a specialised one; useCryptoCurve records which of the two serves as
 * the group, and getA and getB read from that same one. A new curve or seed makes the domain
 * UNCHECKED until validate or setDomainStatus changes that.
 */
#include "laasym/laepdsakeydomain.h"

#include "labasic/laexception.h"
#include "laasym/curvedomain_checks.h"
#include "laalgebra/lanumbers/lazn.h"
#include "lahash/lasha1.h"

LaEpDsaKeyDomain::LaEpDsaKeyDomain(const char *a, const char *b, const char *p, const char *g, const char *n,
                                   const char *h, int status) {
    const LaOctMem aOct(a), bOct(b), pOct(p), gOct(g), nOct(n), hOct(h);
    setCurve(aOct.getBuffer(), aOct.getLength(), bOct.getBuffer(), bOct.getLength(), pOct.getBuffer(),
             pOct.getLength());
    setGen(gOct.getBuffer(), gOct.getLength());
    setOrder(nOct.getBuffer(), nOct.getLength());
    setCofactor(hOct.getBuffer(), hOct.getLength());
    // Comes last because setCurve resets the status to UNCHECKED.
    setDomainStatus(status);
}

LaEpDsaKeyDomain::~LaEpDsaKeyDomain() {
    // The generator refers to the embedded curve: release it first.
    delete generator;
    generator = nullptr;
}

int LaEpDsaKeyDomain::getType() const { return LA_DOMAIN_EP_DSA; }

void LaEpDsaKeyDomain::setCurve(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen,
                                const LaOctet *pOct, unsigned int pLen) {
    domainStatus = UNCHECKED;
    curve = LaEp(aOct, aLen, bOct, bLen, pOct, pLen);
    prime = LaModulus(pOct, pLen, 0, LA_MODULUS_MONTGOMERY | LA_MODULUS_PRIME);
    // Cleared first so that a second call with another prime does not keep using the specialised
    // curve of the first.
    useCryptoCurve = false;
    if (prime.isSpecialCurvePrime()) {
        try {
            cryptoCurve = LaCryptoEp(aOct, aLen, bOct, bLen, pOct, pLen);
            // Set only after the construction succeeds. If the specialised class does not support
            // these parameters, the flag stays false and the general curve built above serves
            // instead.
            useCryptoCurve = true;
        } catch (const LaLibNotImplementedException &) {
        }
    }
    setGroup(useCryptoCurve ? static_cast<LaGroup *>(&cryptoCurve) : &curve);
}

void LaEpDsaKeyDomain::setSeed(const LaOctet *oct, unsigned int len) {
    domainStatus = UNCHECKED;
    seed = LaOctMem(oct, len);
}

unsigned int LaEpDsaKeyDomain::getA(LaOctet *oct, unsigned int len) const {
    return useCryptoCurve ? cryptoCurve.getA(oct, len) : curve.getA(oct, len);
}

unsigned int LaEpDsaKeyDomain::getB(LaOctet *oct, unsigned int len) const {
    return useCryptoCurve ? cryptoCurve.getB(oct, len) : curve.getB(oct, len);
}

unsigned int LaEpDsaKeyDomain::getP(LaOctet *oct, unsigned int len) const { return prime.getOctets(oct, len, false); }

unsigned int LaEpDsaKeyDomain::getSeed(LaOctet *oct, unsigned int len) const {
    return laCurveCopySeed(seed, oct, len);
}

bool LaEpDsaKeyDomain::validate() {
    return validateThen([this] { return curveChecksPass(); });
}

bool LaEpDsaKeyDomain::curveChecksPass() const {
    const unsigned int pOctets = prime.getOctetLen();
    // One buffer of p's full octet length carries a and then b, so a must be turned into a number
    // before getB overwrites it.
    LaOctMem coeff(pOctets);
    getA(coeff.getBuffer(), pOctets);
    const LaZn a(coeff.getBuffer(), pOctets, 0, &prime);
    getB(coeff.getBuffer(), pOctets);
    const LaZn b(coeff.getBuffer(), pOctets, 0, &prime);
    const LaZn a3 = a * a * a;

    if (seed.getLength() != 0) {
        if (seed.getLength() < kCurveMinSeedOctets) return false;
        const unsigned int bits = prime.getBitLen();
        LaOctMem c((bits + 7) / 8);
        laSha1SeedExpandGFp(c.getBuffer(), bits, seed.getBuffer(), seed.getLength());
        const LaZn cz(LaN(c.getBuffer(), c.getLength(), 0) % prime, &prime);
        // The expanded seed c has to satisfy c * b^2 = a^3 mod p, which ties the coefficients to
        // the seed. 4c + 27 = 0 is refused because it would go with a singular curve.
        if (4 * cz + 27 == 0 || cz * b * b != a3) return false;
    }
    // A zero here means a singular curve: a = -3, b = 2 gives 4 * (-27) + 27 * 4 = 0 for every p.
    if (4 * a3 + 27 * b * b == 0) return false;
    if (!order.isProbablePrime(nullptr)) return false;
    if (cofactor > kCurveMaxCofactor) return false;

    if (!laCurveHasseBoundHolds(prime, groupOrder)) return false;
    if (!laCurveMovConditionHolds(prime, order, kCurveMovDegree)) return false;
    // An order equal to p marks an anomalous curve, on which discrete logarithms are easy.
    return static_cast<const LaN &>(order) != prime;
}
