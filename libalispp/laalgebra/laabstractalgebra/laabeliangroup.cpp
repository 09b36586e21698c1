/*
 * Computes a product of two powers over one shared chain of squarings. Both exponents are cut into
 * windows of w bits, and a table holds the products of small powers of the two bases. Each window
 * then costs w squarings and at most one multiplication, which is correct only because the factors
 * commute.
 */
#include "laalgebra/laabstractalgebra/laabeliangroup.h"

#include "labasic/laalloc.h"
#include "laalgebra/laabstractalgebra/lawindow.h"

LaAbelianGroup::~LaAbelianGroup() = default;

void LaAbelianGroup::multiExp(LaGroupElem *r, const LaN &k1, const LaGroupElem *a1, const LaN &k2,
                              const LaGroupElem *a2) const {
    if (a1 == a2) {
        exp(r, k1 + k2, a1);
        return;
    }
    const bool firstLarger = k1 > k2;
    const LaN &kA = firstLarger ? k1 : k2, &kB = firstLarger ? k2 : k1;
    const LaGroupElem *aA = firstLarger ? a1 : a2, *aB = firstLarger ? a2 : a1;

    const unsigned int w = laSimultaneousWindowWidth(kA.getBitLen());
    const std::size_t side = std::size_t{1} << w, size = side * side;
    LaElemTable t(LA_NEW_ARRAY(LaGroupElem *, size), size);
    // t[u + side*v] = aA^u * aB^v; built before r is written, so r may be a1 or a2.
    t[0] = createNew(nullptr);
    for (std::size_t u = 1; u < side; ++u) t[u] = createMul(t[u - 1], aA);
    for (std::size_t i = side; i < size; ++i) t[i] = createMul(t[i - side], aB);

    unsigned int nA = (kA.getBitLen() + w - 1) / w;
    const unsigned int nB = (kB.getBitLen() + w - 1) / w;
    set(r, nullptr);
    // Windows above the top of kB have only a kA digit, so they use the entries with v = 0.
    for (; nA > nB;) {
        --nA;
        const unsigned int d = laWindowDigit(kA, w * nA, w);
        for (unsigned int s = 0; s < w; ++s) sqr(r);
        if (d != 0) mul(r, t[d]);
    }
    for (; nA > 0;) {
        --nA;
        // With w = 2, digit 3 of kA and digit 1 of kB give index 3 + 4*1 = 7, the entry aA^3 * aB.
        const std::size_t i = laWindowDigit(kA, w * nA, w) + side * laWindowDigit(kB, w * nA, w);
        for (unsigned int s = 0; s < w; ++s) sqr(r);
        if (i != 0) mul(r, t[i]);
    }
}
