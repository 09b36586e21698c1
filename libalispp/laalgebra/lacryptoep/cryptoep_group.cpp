#include <memory>

#include "labasic/laalloc.h"
#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/laep/ep_encoding.h"
#include "laalgebra/lanumbers/lazn.h"

namespace {

// The signed digits of a scalar, which may be secret: wiped before they are freed.
class NafDigits {
public:
    explicit NafDigits(unsigned int count) : digits(LA_NEW_ARRAY(int, count)), count(count) {
        for (unsigned int i = 0; i < count; ++i) digits[i] = 0;
    }
    NafDigits(const NafDigits &) = delete;
    NafDigits &operator=(const NafDigits &) = delete;
    ~NafDigits() {
        laSecureZero(digits, count * sizeof(int));
        delete[] digits;
    }
    int *get() noexcept { return digits; }
    int operator[](unsigned int i) const noexcept { return digits[i]; }

private:
    int *digits;
    unsigned int count;
};

const LaCryptoEpPoint *point(const LaGroupElem *g) { return static_cast<const LaCryptoEpPoint *>(g); }
LaCryptoEpPoint *point(LaGroupElem *g) { return static_cast<LaCryptoEpPoint *>(g); }

}  // namespace

void LaCryptoEp::exp(LaGroupElem *r, const LaN &k, const LaGroupElem *a) const {
    const LaCryptoEpPoint &base = *point(a);
    const unsigned int bits = k.getBitLen();
    if (base.table == nullptr || base.count - 1 < bits + 1) {
        LaAbelianGroup::exp(r, k, a);
        return;
    }
    if (r == a) {
        // The table belongs to the base that r overwrites: compute aside.
        const std::unique_ptr<LaGroupElem> t(createNew(nullptr));
        exp(t.get(), k, a);
        set(r, t.get());
        return;
    }
    NafDigits digits(bits + 1);
    k.toNaf(digits.get());
    set(r, nullptr);
    for (unsigned int i = 0; i <= bits; ++i) {
        if (digits[i] == 1)
            mul(r, base.table[i]);
        else if (digits[i] == -1)
            div(r, base.table[i]);
    }
}

LaGroupElem *LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const {
    if (len == 0)
        LA_THROW(LaArgumentRangeException, "Length of input buffer (const LaOctet *oct) must be more than 0.",
                 "LaGroupElem* LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const");
    switch (laEpEncodingOf(oct, len)) {
        case LaEpEncoding::UNCOMPRESSED:
            if (len != 2 * n + 1)
                LA_THROW(LaArgumentRangeException, "Wrong size of input buffer (const LaOctet *oct).",
                         "LaGroupElem* LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const");
            return LA_NEW_OBJECT(LaCryptoEpPoint, LaN(oct + 1, n, 0), LaN(oct + 1 + n, n, 0), this);
        case LaEpEncoding::COMPRESSED: {
            if (len != n + 1)
                LA_THROW(LaLibNotImplementedException, "Elliptic Curve point compresion is not implemented.",
                         "LaGroupElem* LaCryptoEp::createNew(const LaOctet *oct, unsigned int len) const");
            const LaZn x(LaN(oct + 1, n, 0), &p);
            const LaZn rhs = (x * x + LaZn(LaN(a.data(), w), &p)) * x + LaZn(LaN(b.data(), w), &p);
            LaZn y = sqrtMod(rhs);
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
    return LA_NEW_OBJECT(LaCryptoEpPoint, *point(h));
}

void LaCryptoEp::set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const {
    const std::unique_ptr<LaGroupElem> t(createNew(oct, len));
    set(g, t.get());
}

void LaCryptoEp::set(LaGroupElem *g, const LaGroupElem *h) const {
    LaCryptoEpPoint &q = *point(g);
    if (h != nullptr) {
        q = *point(h);
        return;
    }
    if (q.curve != this) {
        q = LaCryptoEpPoint(this);
        return;
    }
    q.dropTable();
    q.setNeutral();
}

void LaCryptoEp::mul(LaGroupElem *g, const LaGroupElem *h) const { add(*point(g), *point(h), false); }

void LaCryptoEp::sqr(LaGroupElem *g) const { dbl(*point(g)); }

void LaCryptoEp::inv(LaGroupElem *g) const {
    LaCryptoEpPoint &q = *point(g);
    q.dropTable();
    fp->fpNeg(q.Y());
}

void LaCryptoEp::div(LaGroupElem *g, const LaGroupElem *h) const { add(*point(g), *point(h), true); }

bool LaCryptoEp::isEqual(const LaGroupElem *a, const LaGroupElem *b) const {
    if (a == b) return true;
    const std::unique_ptr<LaGroupElem> t(createDiv(a, b));
    return fp->fpIsZero(point(t.get())->Z());
}

bool LaCryptoEp::isElement(const LaGroupElem *g) const {
    const LaCryptoEpPoint &q = *point(g);
    // Y^2 = X^3 + a*X*Z^4 + b*Z^6
    const LaZn X(q.X(), w, &p), Y(q.Y(), w, &p), Z(q.Z(), w, &p);
    const LaZn A(a.data(), w, &p), B(b.data(), w, &p);
    const LaZn z2 = Z * Z;
    const LaZn z4 = z2 * z2;
    return Y * Y == (X * X + A * z4) * X + B * z4 * z2;
}

void LaCryptoEp::toAffine(const LaCryptoEpPoint &q, LaN &x, LaN &y) const {
    const LaZn i = 1 / LaZn(q.Z(), w, &p);
    const LaZn i2 = i * i;
    x = (LaZn(q.X(), w, &p) * i2).asLaN();
    y = (LaZn(q.Y(), w, &p) * i2 * i).asLaN();
}

unsigned int LaCryptoEp::getOctetStringEncodingLen(const LaGroupElem *g) const {
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaCryptoEp::getOctetStringEncodingLen(const LaGroupElem *g) const");
    return fp->fpIsZero(point(g)->Z()) ? 1 : 2 * n + 1;
}

unsigned int LaCryptoEp::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const {
    if (len == 0) return 0;
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaCryptoEp::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const");
    const LaCryptoEpPoint &q = *point(g);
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
    if (full.getLength() == 1)
        LA_THROW(LaArgumentRangeException, "Neutral point is not allowed as DH secret.",
                 "LaConvOS LaCryptoEp::asDhSecret(const LaGroupElem *g) const");
    return LaConvOS(full.getData() + 1, n);
}

LaConvOS LaCryptoEp::asDhSecretFull(const LaGroupElem *g) const {
    LaConvOS full = encodeFull(g);
    if (full.getLength() == 1)
        LA_THROW(LaArgumentRangeException, "Neutral point is not allowed as DH secret.",
                 "LaConvOS LaCryptoEp::asDhSecret(const LaGroupElem *g) const");
    return full;
}

LaN LaCryptoEp::asLaN(const LaGroupElem *g) const {
    const LaCryptoEpPoint &q = *point(g);
    if (fp->fpIsZero(q.Z()))
        LA_THROW(LaDivByZeroException, "Converted element is point at infinity.",
                 "LaN LaCryptoEp::asLaN(const LaGroupElem *g) const");
    const LaZn z(q.Z(), w, &p);
    return (LaZn(q.X(), w, &p) / (z * z)).asLaN();
}
