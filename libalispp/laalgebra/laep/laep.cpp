#include "laalgebra/laep/laep.h"

namespace {

constexpr int CURVE_PRIME_OPTION = 41;  // prime mark, Montgomery, special primes

}  // namespace

LaEp::LaEp() = default;

LaEp::LaEp(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen, const LaOctet *pOct,
           unsigned int pLen)
    : p(pOct, pLen, 0, CURVE_PRIME_OPTION),
      n(p.getOctetLen()),
      half((p + 1u) >> 1, &p),
      a(LaN(aOct, aLen, 0), &p),
      b(LaN(bOct, bLen, 0), &p),
      aIsMinus3(a == LaZn(-3, &p)) {}

LaEp::LaEp(const LaEp &c) : LaAbelianGroup() { copyFrom(c); }

LaEp &LaEp::operator=(const LaEp &c) {
    if (this != &c) copyFrom(c);
    return *this;
}

// The residues are rebuilt on this curve's own modulus; an empty curve has none.
void LaEp::copyFrom(const LaEp &c) {
    p = c.p;
    n = c.n;
    aIsMinus3 = c.aIsMinus3;
    if (n == 0) {
        half = a = b = LaZn();
        return;
    }
    half = LaZn((p + 1u) >> 1, &p);
    a = LaZn(c.a.asLaN(), &p);
    b = LaZn(c.b.asLaN(), &p);
}

LaEp::~LaEp() = default;
