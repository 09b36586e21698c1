/*
 * Decides whether two key domain objects describe the same parameters. The tests run from cheap to
 * costly: identity, completeness, order and generator, a shared group, and last the field or curve
 * parameters of the concrete domain type. Parameters without a direct number comparison are
 * exported as octets and compared in that form. The length of the generator's encoding also sizes
 * the buffers for the curve parameters.
 */
#include <vector>

#include "laasym/lae2ndsakeydomain.h"
#include "laasym/laepdsakeydomain.h"
#include "laasym/lagfpkeydomain.h"
#include "laasym/lageneraldsakeydomain.h"

namespace {

using Octets = std::vector<LaOctet>;

// What `get` writes into a buffer of `size` octets.
template <class Get>
Octets octetsOf(unsigned int size, Get get) {
    // The getter returns how many octets it wrote, and the second resize cuts the vector to that
    // length, so unused room does not enter the comparison.
    Octets out(size);
    out.resize(get(out.data(), size));
    return out;
}

Octets generatorOf(const LaGeneralDsaKeyDomain &d) {
    const unsigned int size = d.getGroup()->getOctetStringEncodingLen(d.getGen());
    return octetsOf(size, [&](LaOctet *o, unsigned int n) { return d.getGen(o, n); });
}

// `size` is the length of the generator's encoding, 2n + 1 for a finite
// point with n octets per coordinate: room for every parameter.
bool samePrimeCurve(const LaEpDsaKeyDomain &a, const LaEpDsaKeyDomain &b, unsigned int size) {
    // A size of 65 gives n = 32. The caller guarantees size >= 3, so the subtraction can't wrap
    // and n is at least 1.
    const unsigned int n = (size - 1) / 2;
    const auto p = [n](const LaEpDsaKeyDomain &d) {
        return octetsOf(n, [&](LaOctet *o, unsigned int len) { return d.getP(o, len); });
    };
    const auto coefficients = [n](const LaEpDsaKeyDomain &d) {
        Octets out = octetsOf(n, [&](LaOctet *o, unsigned int len) { return d.getA(o, len); });
        const Octets b = octetsOf(n, [&](LaOctet *o, unsigned int len) { return d.getB(o, len); });
        out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    return p(a) == p(b) && coefficients(a) == coefficients(b);
}

bool sameBinaryCurve(const LaE2nDsaKeyDomain &a, const LaE2nDsaKeyDomain &b, unsigned int size) {
    // Joins polynomial and both coefficients into one octet string; m travels out beside it and is
    // compared separately.
    const auto parameters = [size](const LaE2nDsaKeyDomain &d, unsigned int &m) {
        Octets out = octetsOf(size, [&](LaOctet *o, unsigned int len) { return d.getPolynomial(m, o, len); });
        for (const auto get : {&LaE2nDsaKeyDomain::getA, &LaE2nDsaKeyDomain::getB}) {
            const Octets c = octetsOf(size, [&](LaOctet *o, unsigned int len) { return (d.*get)(o, len); });
            out.insert(out.end(), c.begin(), c.end());
        }
        return out;
    };
    unsigned int ma = 0, mb = 0;
    const Octets pa = parameters(a, ma), pb = parameters(b, mb);
    return ma == mb && pa == pb;
}

}  // namespace

bool laSameKeyDomain(const LaGeneralDsaKeyDomain &a, const LaGeneralDsaKeyDomain &b) {
    if (&a == &b) return true;
    if (!a.isComplete() || !b.isComplete()) return false;
    // The cast makes this a comparison of plain numbers, so the reduction chosen for each modulus
    // plays no part.
    if (!(static_cast<const LaN &>(a.getOrder()) == b.getOrder())) return false;
    const Octets generator = generatorOf(a);
    if (generator != generatorOf(b)) return false;
    // With order and generator already equal, a common group object settles the matter without
    // reading its parameters.
    if (a.getGroup() == b.getGroup()) return true;

    const auto *gfpA = dynamic_cast<const LaGFpKeyDomain *>(&a);
    const auto *gfpB = dynamic_cast<const LaGFpKeyDomain *>(&b);
    // One successful cast enters the branch but both are needed for true, so domains of different
    // kinds come out unequal instead of falling through to the next kind.
    if (gfpA != nullptr || gfpB != nullptr)
        return gfpA != nullptr && gfpB != nullptr && static_cast<const LaN &>(gfpA->getP()) == gfpB->getP();
    // A neutral generator leaves nothing to size the curve parameters by.
    const auto size = static_cast<unsigned int>(generator.size());
    // A size of 1 would make n zero in samePrimeCurve, and empty buffers say nothing about the
    // curves.
    if (size < 3) return false;
    const auto *epA = dynamic_cast<const LaEpDsaKeyDomain *>(&a);
    const auto *epB = dynamic_cast<const LaEpDsaKeyDomain *>(&b);
    if (epA != nullptr || epB != nullptr) return epA != nullptr && epB != nullptr && samePrimeCurve(*epA, *epB, size);
    const auto *e2nA = dynamic_cast<const LaE2nDsaKeyDomain *>(&a);
    const auto *e2nB = dynamic_cast<const LaE2nDsaKeyDomain *>(&b);
    if (e2nA != nullptr || e2nB != nullptr)
        return e2nA != nullptr && e2nB != nullptr && sameBinaryCurve(*e2nA, *e2nB, size);
    // A domain type without a branch above matches only through identity or a shared group, so a
    // new type needs its own branch.
    return false;
}
