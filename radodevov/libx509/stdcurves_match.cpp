// Recognising a key domain as one of the standard curves.

#include <vector>

#include "labasic/laexception.h"
#include "libx509/stdcurves.h"

namespace {

// A getter's output without leading zero octets.
template <class Getter>
std::vector<LaOctet> magnitude(Getter get) {
    std::vector<LaOctet> buffer(1024);
    // The getter's return value becomes the vector's size, so only the octets it reports as
    // written take part in a comparison.
    buffer.resize(get(buffer.data(), static_cast<unsigned int>(buffer.size())));
    // Stripping zeros makes a value compare equal whatever width it was written in: 00 01 02
    // becomes 01 02, and a value of zero becomes an empty vector.
    std::size_t zeros = 0;
    while (zeros < buffer.size() && buffer[zeros] == 0) ++zeros;
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(zeros));
    return buffer;
}

// Kept as getGen writes it, leading zeros included, unlike the numbers that pass through
// magnitude.
std::vector<LaOctet> generatorOf(const LaGeneralDsaKeyDomain &d) {
    std::vector<LaOctet> buffer(2048);
    buffer.resize(d.getGen(buffer.data(), static_cast<unsigned int>(buffer.size())));
    return buffer;
}

bool sameGroupValues(const LaGeneralDsaKeyDomain &x, const LaGeneralDsaKeyDomain &y, bool cofactorZeroMatches) {
    if (generatorOf(x) != generatorOf(y)) return false;
    if (x.getOrder() != y.getOrder()) return false;
    const LaN &hx = x.getCofactor(), &hy = y.getCofactor();
    // Prime domains pass true here, so a cofactor of 0 on either side matches any other, for
    // example 0 against 1. Binary domains pass false and need the same cofactor on both sides.
    if (cofactorZeroMatches && (hx == 0u || hy == 0u)) return true;
    return hx == hy;
}

bool primeDomainsEqual(const LaEpDsaKeyDomain &x, const LaEpDsaKeyDomain &y) {
    auto values = [](const LaEpDsaKeyDomain &d) {
        return std::vector<std::vector<LaOctet>>{
            magnitude([&](LaOctet *o, unsigned int n) { return d.getA(o, n); }),
            magnitude([&](LaOctet *o, unsigned int n) { return d.getB(o, n); }),
            magnitude([&](LaOctet *o, unsigned int n) { return d.getP(o, n); })};
    };
    return values(x) == values(y) && sameGroupValues(x, y, true);
}

bool binaryDomainsEqual(const LaE2nDsaKeyDomain &x, const LaE2nDsaKeyDomain &y) {
    auto values = [](const LaE2nDsaKeyDomain &d) {
        unsigned int m = 0;
        return std::vector<std::vector<LaOctet>>{
            magnitude([&](LaOctet *o, unsigned int n) { return d.getPolynomial(m, o, n); }),
            magnitude([&](LaOctet *o, unsigned int n) { return d.getA(o, n); }),
            magnitude([&](LaOctet *o, unsigned int n) { return d.getB(o, n); })};
    };
    return values(x) == values(y) && sameGroupValues(x, y, false);
}

}  // namespace

bool keyDomainsEqual(const LaGeneralDsaKeyDomain &x, const LaGeneralDsaKeyDomain &y) {
    // One and the same object is equal to itself even when it is not complete, since this test
    // comes before isComplete.
    if (&x == &y) return true;
    // The types must agree before the casts below, which pick the concrete class from x alone.
    if (x.getType() != y.getType() || !x.isComplete() || !y.isComplete()) return false;
    // A library exception while values are fetched counts as "not equal", so a search over the
    // table goes on to its next record.
    try {
        if (x.getType() == LA_DOMAIN_EP_DSA)
            return primeDomainsEqual(static_cast<const LaEpDsaKeyDomain &>(x),
                                     static_cast<const LaEpDsaKeyDomain &>(y));
        if (x.getType() == LA_DOMAIN_E2N_DSA)
            return binaryDomainsEqual(static_cast<const LaE2nDsaKeyDomain &>(x),
                                      static_cast<const LaE2nDsaKeyDomain &>(y));
    } catch (const LaException &) {
    }
    return false;
}

int nextStandardCurveIndex(const LaGeneralDsaKeyDomain &domain, int after) {
    // With `after` at -1 or lower the search starts at 0; with 84 it starts at 85, the loop body
    // never runs and the result is -1.
    for (int index = after < -1 ? 0 : after + 1; index < kStandardCurveCount; ++index) {
        const LaGeneralDsaKeyDomain *candidate = getStandardKeyDomain(index);
        // Records without a key domain give null here and are passed over.
        if (candidate != nullptr && keyDomainsEqual(*candidate, domain)) return index;
    }
    return -1;
}

const StandardCurve *findStandardCurveByDomain(const LaGeneralDsaKeyDomain &domain, int after) {
    // A result of -1 needs no test of its own, because the lookup answers null for an index
    // outside the table.
    return getStandardDomainParameters(nextStandardCurveIndex(domain, after));
}
