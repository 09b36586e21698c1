/*
 * Elliptic curve group operations over a prime field, written multiplicatively: mul adds points,
 * sqr doubles one, exp multiplies by a scalar. Points stay in Jacobian form, x = X/Z^2 and y =
 * Y/Z^3 with Z = 0 for the neutral element, and toAffine computes 1/Z when octets or integers are
 * wanted. Arguments arrive as LaGroupElem and pass through pointOf, or through asPoint where the
 * old value is overwritten. A point may carry a table that belongs to its present value, so set
 * and inv drop it when they change the point.
 */
#include <memory>
#include <utility>

#include "labasic/laalloc.h"
#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laalgebra/lacryptoep/cryptoep_comb.h"
#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/laep/ep_encoding.h"
#include "laalgebra/lanumbers/lazn.h"

#define LA_CRYPTO_EP_POINT_OF "const LaCryptoEpPoint &LaCryptoEp::pointOf(const LaGroupElem *g) const"

// Checks the type only, not the curve: set uses it for a target that may still belong to another
// curve. A null g fails the cast and throws too.
LaCryptoEpPoint &LaCryptoEp::asPoint(LaGroupElem *g) const {
    auto *q = dynamic_cast<LaCryptoEpPoint *>(g);
    if (q == nullptr) LA_THROW(LaArgumentRangeException, "Element of another group.", LA_CRYPTO_EP_POINT_OF);
    return *q;
}

// Accepts points of this curve and of curves sharing the same kernel table, whose words have the
// same meaning. Null throws; with fp null only this curve's own points pass.
const LaCryptoEpPoint &LaCryptoEp::pointOf(const LaGroupElem *g) const {
    const auto *q = dynamic_cast<const LaCryptoEpPoint *>(g);
    // The field kernels are one table per prime.
    const bool samePrime =
        q != nullptr && (q->curve == this || (fp != nullptr && q->curve != nullptr && q->curve->fp == fp));
    if (!samePrime) LA_THROW(LaArgumentRangeException, "Element of another group.", LA_CRYPTO_EP_POINT_OF);
    return *q;
}

LaCryptoEpPoint &LaCryptoEp::pointOf(LaGroupElem *g) const {
    return const_cast<LaCryptoEpPoint &>(pointOf(static_cast<const LaGroupElem *>(g)));
}

// Without a table, or with one too short for k, the fixed windows do the work. The table has count
// - 1 usable entries and must cover bits + 1: with count = 258, a 256-bit k still fits (257
// entries), a 257-bit k does not.
void LaCryptoEp::exp(LaGroupElem *r, const LaN &k, const LaGroupElem *a) const {
    const LaCryptoEpPoint &base = pointOf(a);
    const unsigned int bits = k.getBitLen();
    if (base.table == nullptr || base.count - 1 < bits + 1) {
        mulFixedWindow(pointOf(r), k, base);
        return;
    }
    if (const LaCryptoEpComb *comb = base.comb) {
        // The window table is shared and outlives r's own tables, so r may be the base.
        set(r, nullptr);
        // mulAdd adds to what r holds, hence the neutral element first.
        comb->mulAdd(*this, pointOf(r), k, LaCryptoEpComb::Scalar::SECRET);
        return;
    }
    if (r == a) {
        // The table belongs to the base that r overwrites: compute aside.
        const std::unique_ptr<LaGroupElem> t(createNew(nullptr));
        mulByDoublings(pointOf(t.get()), k, base);
        set(r, t.get());
        return;
    }
    mulByDoublings(pointOf(r), k, base);
}

void LaCryptoEp::multiExp(LaGroupElem *r, const LaN &k1, const LaGroupElem *a1, const LaN &k2,
                          const LaGroupElem *a2) const {
    // One base needs only one multiplication, by the sum of the scalars.
    if (a1 == a2) {
        exp(r, k1 + k2, a1);
        return;
    }
    // Bases with the shared window table add their part after the others'.
    const LaN *windowedK[2], *combK[2];
    const LaCryptoEpPoint *windowed[2];
    const LaCryptoEpComb *combs[2];
    unsigned int nWindowed = 0, nComb = 0;
    for (const auto &[k, a] : {std::pair{&k1, &pointOf(a1)}, std::pair{&k2, &pointOf(a2)}}) {
        // A scalar longer than the comb covers goes to the windowed part, even if its base has a
        // comb.
        if (a->comb != nullptr && k->getBitLen() <= a->comb->maxBits()) {
            combK[nComb] = k;
            combs[nComb++] = a->comb;
        } else {
            windowedK[nWindowed] = k;
            windowed[nWindowed++] = a;
        }
    }
    // Must come before the combs: it overwrites r, reading its bases first so that r may be one of
    // them. With no windowed term it leaves r neutral, ready for the additions. The comb pointers
    // were saved above, since resetting r clears its own.
    mulWindowed(pointOf(r), nWindowed, windowedK, windowed);
    for (unsigned int i = 0; i < nComb; ++i) combs[i]->mulAdd(*this, pointOf(r), *combK[i], LaCryptoEpComb::Scalar::PUBLIC);
}

LaGroupElem *LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const {
    if (len == 0)
        LA_THROW(LaArgumentRangeException, "Length of input buffer (const LaOctet *oct) must be more than 0.",
                 "LaGroupElem* LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const");
    switch (laEpEncodingOf(oct, len)) {
        case LaEpEncoding::UNCOMPRESSED:
            // One form octet, then x and y of n octets each: with n = 32, 65 octets, x from offset
            // 1 and y from offset 33.
            if (len != 2 * n + 1)
                LA_THROW(LaArgumentRangeException, "Wrong size of input buffer (const LaOctet *oct).",
                         "LaGroupElem* LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const");
            return LA_NEW_OBJECT(LaCryptoEpPoint, LaN(oct + 1, n, 0), LaN(oct + 1 + n, n, 0), this);
        case LaEpEncoding::COMPRESSED: {
            if (len != n + 1)
                LA_THROW(LaLibNotImplementedException, "Elliptic Curve point compresion is not implemented.",
                         "LaGroupElem* LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const");
            const LaZn x(LaN(oct + 1, n, 0), &p);
            // x^3 + a*x + b, as (x^2 + a)*x + b.
            const LaZn rhs = (x * x + LaZn(LaN(a.data(), w), &p)) * x + LaZn(LaN(b.data(), w), &p);
            LaZn y = sqrtMod(rhs);
            // The low bit of the first octet gives the parity of y. The roots y and p - y differ
            // in parity because p is odd: for p = 23, y = 4 and bit 1, the result is 19.
            if (y.asLaN().isEven() == ((oct[0] & 1) != 0)) y = -y;
            return LA_NEW_OBJECT(LaCryptoEpPoint, x.asLaN(), y.asLaN(), this);
        }
        case LaEpEncoding::INFINITY_POINT:
            return LA_NEW_OBJECT(LaCryptoEpPoint, this);
        default:
            LA_THROW(LaWrongSyntaxException, "Wrong length of input buffer (const LaOctet *oct).",
                     "LaGroupElem* LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const");
    }
}

LaGroupElem *LaCryptoEp::createNew(const LaGroupElem *h) const {
    if (h == nullptr) return LA_NEW_OBJECT(LaCryptoEpPoint, this);
    return LA_NEW_OBJECT(LaCryptoEpPoint, pointOf(h));
}

void LaCryptoEp::set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const {
    // Decoding into a temporary first leaves g unchanged if the octets are rejected.
    const std::unique_ptr<LaGroupElem> t(createNew(oct, len));
    set(g, t.get());
}

// A null h means the neutral element. Otherwise g also takes over h's curve, which may differ from
// this one if the prime is shared.
void LaCryptoEp::set(LaGroupElem *g, const LaGroupElem *h) const {
    LaCryptoEpPoint &q = asPoint(g);
    if (h != nullptr) {
        q = pointOf(h);
        return;
    }
    // Assigning a fresh neutral point moves q to this curve and resizes its registers if needed.
    if (q.curve != this) {
        q = LaCryptoEpPoint(this);
        return;
    }
    q.dropTable();
    q.setNeutral();
}

void LaCryptoEp::mul(LaGroupElem *g, const LaGroupElem *h) const { add(pointOf(g), pointOf(h), false); }

void LaCryptoEp::sqr(LaGroupElem *g) const { dbl(pointOf(g)); }

// The inverse of (X, Y, Z) is (X, -Y, Z), so no field inversion is needed. The table holds
// multiples of the old value and must go.
void LaCryptoEp::inv(LaGroupElem *g) const {
    LaCryptoEpPoint &q = pointOf(g);
    q.dropTable();
    fp->fpNeg(q.Y());
}

void LaCryptoEp::div(LaGroupElem *g, const LaGroupElem *h) const { add(pointOf(g), pointOf(h), true); }

// The same point has many Jacobian triples, so comparing words would not do; a and b are equal
// when their quotient is neutral (Z = 0).
bool LaCryptoEp::isEqual(const LaGroupElem *a, const LaGroupElem *b) const {
    if (a == b) return true;
    const std::unique_ptr<LaGroupElem> t(createDiv(a, b));
    return fp->fpIsZero(pointOf(t.get()).Z());
}

// The curve equation multiplied by Z^6, which avoids inverting Z. The neutral element as
// setNeutral writes it, (1, 1, 0), passes as 1 = 1.
bool LaCryptoEp::isElement(const LaGroupElem *g) const {
    const LaCryptoEpPoint &q = pointOf(g);
    // Y^2 = X^3 + a*X*Z^4 + b*Z^6
    const LaZn X(q.X(), w, &p), Y(q.Y(), w, &p), Z(q.Z(), w, &p);
    const LaZn A(a.data(), w, &p), B(b.data(), w, &p);
    const LaZn z2 = Z * Z;
    const LaZn z4 = z2 * z2;
    return Y * Y == (X * X + A * z4) * X + B * z4 * z2;
}

// Z must not be 0, so callers handle the neutral element first. Example with p = 7 and (3, 5, 2):
// 1/Z = 4, 1/Z^2 = 2, 1/Z^3 = 1, giving x = 6 and y = 5.
void LaCryptoEp::toAffine(const LaCryptoEpPoint &q, LaN &x, LaN &y) const {
    // Registers of 3w words, as the kernels' targets need; wiped when freed.
    LaWordBuf work(3 * stride);
    LaWord *zInv = work.data(), *zz = zInv + stride, *t = zz + stride;
    invertWords(zInv, q.Z(), p.getWords(), w);  // Z is not 0 and p is prime
    if (const LaCryptoEpDomain *domain = engine->domain) {
        // Without branches on the values: 1/Z enters the domain, and its
        // powers times the ordinary X and Y come out in ordinary form.
        domain->enter(zInv);
        domain->mul(zz, zInv, zInv);
        domain->mul(t, q.X(), zz);
        x = LaN(t, w);
        domain->mul(zz, zz, zInv);
        domain->mul(t, q.Y(), zz);
        y = LaN(t, w);
        return;
    }
    fp->fpCopy(zz, zInv);
    fp->fpSqr(zz);
    fp->fpCopy(t, q.X());
    fp->fpMul(t, zz);
    x = LaN(t, w);
    // zz turns from 1/Z^2 into 1/Z^3; x is already stored, so t can be reused.
    fp->fpMul(zz, zInv);
    fp->fpCopy(t, q.Y());
    fp->fpMul(t, zz);
    y = LaN(t, w);
}

unsigned int LaCryptoEp::getOctetStringEncodingLen(const LaGroupElem *g) const {
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaCryptoEp::getOctetStringEncodingLen(const LaGroupElem *g) const");
    return fp->fpIsZero(pointOf(g).Z()) ? 1 : 2 * n + 1;
}

unsigned int LaCryptoEp::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const {
    // Tested before g, so a null g with len = 0 returns 0 instead of throwing.
    if (len == 0) return 0;
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaCryptoEp::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const");
    const LaCryptoEpPoint &q = pointOf(g);
    // The neutral element has no affine coordinates and is written as a single zero octet.
    if (fp->fpIsZero(q.Z())) {
        oct[0] = 0x00;
        return 1;
    }
    LaN x, y;
    toAffine(q, x, y);
    return laEpWriteAffine(x, y, n, oct, len);
}

LaConvOS LaCryptoEp::encodeFull(const LaGroupElem *g) const {
    LaOctMem buf(2 * n + 1);
    const unsigned int len = asOctetString(g, buf.getBuffer(), 2 * n + 1);
    return LaConvOS(buf.getBuffer(), len);
}

LaConvOS LaCryptoEp::asDhSecret(const LaGroupElem *g) const {
    const LaConvOS full = encodeFull(g);
    // Length 1 occurs only for the neutral element, which has no x to share.
    if (full.getLength() == 1)
        LA_THROW(LaArgumentRangeException, "Neutral point is not allowed as DH secret.",
                 "LaConvOS LaCryptoEp::asDhSecret(const LaGroupElem *g) const");
    // Skips the form octet and keeps the n octets of x.
    return LaConvOS(full.getData() + 1, n);
}

LaConvOS LaCryptoEp::asDhSecretFull(const LaGroupElem *g) const {
    LaConvOS full = encodeFull(g);
    if (full.getLength() == 1)
        LA_THROW(LaArgumentRangeException, "Neutral point is not allowed as DH secret.",
                 "LaConvOS LaCryptoEp::asDhSecret(const LaGroupElem *g) const");
    return full;
}

// The x coordinate as an integer below p, not reduced by any group order.
LaN LaCryptoEp::asLaN(const LaGroupElem *g) const {
    const LaCryptoEpPoint &q = pointOf(g);
    if (fp->fpIsZero(q.Z()))
        LA_THROW(LaDivByZeroException, "Converted element is point at infinity.",
                 "LaN LaCryptoEp::asLaN(const LaGroupElem *g) const");
    LaN x, y;
    toAffine(q, x, y);
    return x;
}

// Tests x mod n = r without inverting Z, by comparing X with c*Z^2 for each c = r, r + n, ...
// below p. With p = 23, n = 19, r = 2 the candidates are 2 and 21. The parameter n hides the
// member n, the octet length.
bool LaCryptoEp::asLaNModEquals(const LaGroupElem *g, const LaN &r, const LaN &n) const {
    const LaCryptoEpPoint &q = pointOf(g);
    // Past a cofactor of 8 the candidates would be many: convert instead.
    if (r >= n || n.getBitLen() + 3 < p.getBitLen()) return LaGroup::asLaNModEquals(g, r, n);
    if (fp->fpIsZero(q.Z())) return false;
    const LaZn X(q.X(), w, &p), Z(q.Z(), w, &p);
    const LaZn z2 = Z * Z;
    for (LaN x = r; x < p; x += n)
        if (X == LaZn(x, &p) * z2) return true;
    return false;
}
