/*
 * Builds the copying, creating and exponentiating group operations from the in-place ones a
 * subclass supplies. The three-operand forms copy the first operand into the target and then work
 * in place. The create forms do the same on a new element. Exponentiation starts from the neutral
 * element, so a zero exponent yields that element.
 */
#include "laalgebra/laabstractalgebra/lagroup.h"

#include <memory>

#include "labasic/laalloc.h"
#include "laalgebra/laabstractalgebra/lawindow.h"

LaGroup::~LaGroup() = default;

bool LaGroup::asLaNModEquals(const LaGroupElem *g, const LaN &r, const LaN &n) const { return asLaN(g) % n == r; }

void LaGroup::mul(LaGroupElem *r, const LaGroupElem *a, const LaGroupElem *b) const {
    set(r, a);
    // Identity is tested on the sources: when r, a and b are all one object, this squares it
    // instead of multiplying it by itself.
    if (a == b)
        sqr(r);
    else
        mul(r, b);
}

void LaGroup::inv(LaGroupElem *r, const LaGroupElem *a) const {
    set(r, a);
    inv(r);
}

void LaGroup::div(LaGroupElem *r, const LaGroupElem *a, const LaGroupElem *b) const {
    if (a == b) {
        set(r, nullptr);
        return;
    }
    set(r, a);
    div(r, b);
}

void LaGroup::exp(LaGroupElem *r, const LaN &k, const LaGroupElem *a) const {
    const unsigned int bits = k.getBitLen();
    const unsigned int w = laFixedWindowWidth(bits);
    const std::size_t size = std::size_t{1} << w;
    LaElemTable t(LA_NEW_ARRAY(LaGroupElem *, size), size);
    // t[j] = a^j; built before r is written, so r may be a.
    t[1] = createNew(a);
    for (std::size_t j = 2; j < size; ++j) t[j] = createMul(t[j - 1], a);

    set(r, nullptr);
    // For k = 27 the width is 2 and the digits are 1, 2, 3 from the top: r becomes a, then a^4 *
    // a^2 = a^6, then a^24 * a^3 = a^27. Digit 0 is skipped, so t[0] stays null and must not be
    // used.
    for (unsigned int m = (bits + w - 1) / w; m-- > 0;) {
        const unsigned int d = laWindowDigit(k, w * m, w);
        for (unsigned int s = 0; s < w; ++s) sqr(r);
        if (d != 0) mul(r, t[d]);
    }
}

void LaGroup::exp(LaGroupElem *r, unsigned int e, const LaGroupElem *a) const {
    const std::unique_ptr<LaGroupElem> p(createNew(a));
    set(r, nullptr);
    // p runs through a, a^2, a^4 and so on; e = 5 multiplies r by a and by a^4.
    for (; e != 0; e >>= 1) {
        if (e & 1) mul(r, p.get());
        sqr(p.get());
    }
}

void LaGroup::multiExp(LaGroupElem *r, const LaN &k1, const LaGroupElem *a1, const LaN &k2,
                       const LaGroupElem *a2) const {
    // Powers of one element commute in any group, so a single exponentiation by the sum is enough.
    if (a1 == a2) {
        exp(r, k1 + k2, a1);
        return;
    }
    // The second power first, so that r may be a2.
    const std::unique_ptr<LaGroupElem> t(createExp(k2, a2));
    exp(r, k1, a1);
    mul(r, t.get());
}

LaGroupElem *LaGroup::createMul(const LaGroupElem *a, const LaGroupElem *b) const {
    // The smart pointer deletes the new element if the operation throws; release hands it to the
    // caller.
    std::unique_ptr<LaGroupElem> t(createNew(a));
    if (a == b)
        sqr(t.get());
    else
        mul(t.get(), b);
    return t.release();
}

LaGroupElem *LaGroup::createInv(const LaGroupElem *a) const {
    std::unique_ptr<LaGroupElem> t(createNew(a));
    inv(t.get());
    return t.release();
}

LaGroupElem *LaGroup::createDiv(const LaGroupElem *a, const LaGroupElem *b) const {
    if (a == b) return createNew(nullptr);
    std::unique_ptr<LaGroupElem> t(createNew(a));
    div(t.get(), b);
    return t.release();
}

LaGroupElem *LaGroup::createExp(const LaN &k, const LaGroupElem *a) const {
    std::unique_ptr<LaGroupElem> t(createNew(nullptr));
    exp(t.get(), k, a);
    return t.release();
}

LaGroupElem *LaGroup::createExp(unsigned int e, const LaGroupElem *a) const {
    std::unique_ptr<LaGroupElem> t(createNew(nullptr));
    exp(t.get(), e, a);
    return t.release();
}

LaGroupElem *LaGroup::createMultiExp(const LaN &k1, const LaGroupElem *a1, const LaN &k2,
                                     const LaGroupElem *a2) const {
    std::unique_ptr<LaGroupElem> t(createNew(nullptr));
    multiExp(t.get(), k1, a1, k2, a2);
    return t.release();
}
