/*
 * Holds the parameters of a curve over GF(2^m) and checks them. The trinomial and pentanomial
 * setters build the polynomial's bit string and pass it to setCurve, which rebuilds the curve, the
 * field and both coefficients and hands the curve to the base class as its group. A new curve or
 * seed makes the domain UNCHECKED; validate then runs curveChecksPass through the base class's
 * validateThen.
 */
#include "laasym/lae2ndsakeydomain.h"

#include <cstring>

#include "labasic/laexception.h"
#include "laasym/curvedomain_checks.h"
#include "lahash/lasha1.h"

LaE2nDsaKeyDomain::LaE2nDsaKeyDomain(const char *a, const char *b, const char *f, const char *g, const char *n,
                                     const char *h, int status, const char *seedHex) {
    const LaOctMem aOct(a), bOct(b), fOct(f), gOct(g), nOct(n), hOct(h);
    setCurve(aOct.getBuffer(), aOct.getLength(), bOct.getBuffer(), bOct.getLength(), fOct.getBuffer(),
             fOct.getLength());
    setGen(gOct.getBuffer(), gOct.getLength());
    setOrder(nOct.getBuffer(), nOct.getLength());
    setCofactor(hOct.getBuffer(), hOct.getLength());
    // Must follow setCurve, which resets the status to UNCHECKED.
    setDomainStatus(status);
    // Assigned directly because setSeed would overwrite the status just set.
    seed = LaOctMem(seedHex);
}

LaE2nDsaKeyDomain::~LaE2nDsaKeyDomain() {
    // The generator refers to the embedded curve: release it first.
    delete generator;
    generator = nullptr;
}

int LaE2nDsaKeyDomain::getType() const { return LA_DOMAIN_E2N_DSA; }

void LaE2nDsaKeyDomain::setCurve(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen,
                                 const LaOctet *fOct, unsigned int fLen) {
    domainStatus = UNCHECKED;
    curve = LaE2n(aOct, aLen, bOct, bLen, fOct, fLen);
    // The field comes before a and b, which are built with its address.
    field = LaGF2nField(fOct, fLen);
    a = LaGF2n(aOct, aLen, &field);
    b = LaGF2n(bOct, bLen, &field);
    setGroup(&curve);
}

void LaE2nDsaKeyDomain::setCurveTerms(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct,
                                      unsigned int bLen, unsigned int m, std::initializer_list<unsigned int> middle) {
    // Exponents 0 to m need m + 1 bits. For m = 163 that is 21 octets, and bit 163 lands in octet
    // 21 - 1 - 20 = 0 as 0x08.
    const unsigned int count = m / 8 + 1;
    LaOctMem f(count);
    std::memset(f.getBuffer(), 0, count);
    auto setBit = [&](unsigned int i) {
        // An exponent above m is ignored, since its octet index could fall outside the buffer.
        // Repeated exponents change nothing because the bits are ORed.
        if (i <= m) f.getBuffer()[count - 1 - i / 8] |= static_cast<LaOctet>(1u << (i % 8));
    };
    setBit(m);
    setBit(0);
    for (unsigned int k : middle) setBit(k);
    setCurve(aOct, aLen, bOct, bLen, f.getBuffer(), count);
}

void LaE2nDsaKeyDomain::setCurvePentanomial(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct,
                                            unsigned int bLen, unsigned int m, unsigned int k1, unsigned int k2,
                                            unsigned int k3) {
    setCurveTerms(aOct, aLen, bOct, bLen, m, {k1, k2, k3});
}

void LaE2nDsaKeyDomain::setCurveTrinomial(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct,
                                          unsigned int bLen, unsigned int m, unsigned int k) {
    setCurveTerms(aOct, aLen, bOct, bLen, m, {k});
}

void LaE2nDsaKeyDomain::setSeed(const LaOctet *oct, unsigned int len) {
    domainStatus = UNCHECKED;
    seed = LaOctMem(oct, len);
}

unsigned int LaE2nDsaKeyDomain::getA(LaOctet *oct, unsigned int len) const { return a.asOctetString(oct, len); }

unsigned int LaE2nDsaKeyDomain::getB(LaOctet *oct, unsigned int len) const { return b.asOctetString(oct, len); }

unsigned int LaE2nDsaKeyDomain::getBasisType() const {
    const unsigned int terms = field.getTermCount();
    return terms == 3 || terms == 5 ? terms : 0;
}

unsigned int LaE2nDsaKeyDomain::getPolynomial(unsigned int &m, LaOctet *oct, unsigned int len) const {
    m = field.getDegree();
    return field.asOctetString(oct, len);
}

int LaE2nDsaKeyDomain::getTrinomial(unsigned int &m, unsigned int &k) const {
    m = field.getDegree();
    // Index 1 is the lowest middle term; index 0 is the constant term.
    k = field.getTermDegree(1);
    return 0;
}

int LaE2nDsaKeyDomain::getPentanomial(unsigned int &m, unsigned int &k1, unsigned int &k2, unsigned int &k3) const {
    m = field.getDegree();
    k1 = field.getTermDegree(1);
    k2 = field.getTermDegree(2);
    k3 = field.getTermDegree(3);
    return 0;
}

unsigned int LaE2nDsaKeyDomain::getSeed(LaOctet *oct, unsigned int len) const {
    return laCurveCopySeed(seed, oct, len);
}

bool LaE2nDsaKeyDomain::validate() {
    return validateThen([this] { return curveChecksPass(); });
}

bool LaE2nDsaKeyDomain::curveChecksPass() const {
    const unsigned int m = field.getDegree();
    // Without a seed this test is skipped. With one, the seed must be long enough and its SHA-1
    // expansion must reproduce b, which ties the coefficient to the seed.
    if (seed.getLength() != 0) {
        if (seed.getLength() < kCurveMinSeedOctets) return false;
        LaOctMem c((m + 7) / 8);
        laSha1SeedExpandGF2n(c.getBuffer(), m, seed.getBuffer(), seed.getLength());
        if (LaGF2n(c.getBuffer(), c.getLength(), &field) != b) return false;
    }
    // With b = 0 the curve is singular and gives no usable group.
    if (b == 0) return false;
    if (!order.isProbablePrime(nullptr)) return false;
    if (cofactor > kCurveMaxCofactor) return false;

    // The field size 2^m, against which the group order is measured below.
    const LaN q = LaN(1u, 1) << m;
    if (!laCurveHasseBoundHolds(q, groupOrder)) return false;
    // Base 2 with kCurveMovDegree * m steps covers the powers of 2^m up to kCurveMovDegree,
    // because (2^m)^i = 2^(m * i).
    if (!laCurveMovConditionHolds(LaN(2u, 1), order, kCurveMovDegree * m)) return false;
    // A group order equal to the field size marks an anomalous curve.
    return static_cast<const LaN &>(groupOrder) != q;
}
