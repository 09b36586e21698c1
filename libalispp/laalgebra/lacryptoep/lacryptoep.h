#pragma once

// The curve group of LaEp (y^2 = x^3 + a*x + b over GF(p), Jacobian
// coordinates, IEEE 1363 formulas, the same point encodings) restricted to
// six fixed primes with word-array field kernels of their own: secp160r1's
// prime and those of NIST P-192, P-224, P-256, P-384 and P-521. Any other
// prime raises LaLibNotImplementedException at construction. A point on
// which precompute() was called carries the table of its doublings, and
// exponentiation with it as base needs additions only; the standard P-256
// and P-521 generators also get a process-wide table of their window
// multiples (LaCryptoEpComb). Other bases are multiplied by signed windows.

#include "labasic/laconv/laconv.h"
#include "labasic/latypes.h"
#include "laalgebra/laabstractalgebra/laabeliangroup.h"
#include "laalgebra/lanumbers/lafixedprime.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawordbuf.h"

class LaCryptoEpComb;
class LaCryptoEpPoint;
struct LaCryptoEpDomain;
struct LaCryptoEpEngine;

class LaCryptoEp : public LaAbelianGroup {
public:
    // Empty: no field kernels.
    LaCryptoEp();
    // a, b and p as big-endian octets; a and b are reduced modulo p.
    LaCryptoEp(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen, const LaOctet *pOct,
               unsigned int pLen);
    LaCryptoEp(const LaCryptoEp &c) = default;
    LaCryptoEp &operator=(const LaCryptoEp &c) = default;
    ~LaCryptoEp() override;

    // Installs the field kernels of `prime`; LaLibNotImplementedException
    // when it is not one of the six primes.
    void setField(const LaN &prime);

    // a (b) as exactly n octets, big-endian; returns n. LaArgumentRangeException when len < n.
    unsigned int getA(LaOctet *oct, unsigned int len) const;
    unsigned int getB(LaOctet *oct, unsigned int len) const;

    using LaAbelianGroup::createNew;
    using LaAbelianGroup::div;
    using LaAbelianGroup::exp;
    using LaAbelianGroup::inv;
    using LaAbelianGroup::mul;
    using LaAbelianGroup::multiExp;
    using LaAbelianGroup::set;

    void set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const override;
    void set(LaGroupElem *g, const LaGroupElem *h) const override;
    // k may be secret: the operations and the addresses read follow the
    // lengths of k and p, not k's value. With a base that carries its table
    // of doublings and k of at most bits(p) bits: one masked addition per
    // doubling (one per window, the entry read by masks, with the standard
    // P-256 generator's window table). Otherwise signed fixed windows.
    void exp(LaGroupElem *r, const LaN &k, const LaGroupElem *a) const override;
    // For public scalars (verification): signed windows of both scalars
    // with shared doublings; a base with a window table adds its part
    // without doublings.
    void multiExp(LaGroupElem *r, const LaN &k1, const LaGroupElem *a1, const LaN &k2,
                  const LaGroupElem *a2) const override;
    LaGroupElem *createNew(const LaOctet *oct, unsigned int len) const override;
    LaGroupElem *createNew(const LaGroupElem *h) const override;
    void mul(LaGroupElem *g, const LaGroupElem *h) const override;
    void sqr(LaGroupElem *g) const override;
    void inv(LaGroupElem *g) const override;
    void div(LaGroupElem *g, const LaGroupElem *h) const override;
    bool isEqual(const LaGroupElem *a, const LaGroupElem *b) const override;
    bool isElement(const LaGroupElem *a) const override;
    unsigned int getOctetStringEncodingLen(const LaGroupElem *g) const override;
    unsigned int asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const override;
    LaConvOS asDhSecret(const LaGroupElem *g) const override;
    LaConvOS asDhSecretFull(const LaGroupElem *g) const override;
    LaN asLaN(const LaGroupElem *g) const override;
    // Without an inversion: X = x*Z^2 for each x = r + j*n below p.
    bool asLaNModEquals(const LaGroupElem *g, const LaN &r, const LaN &n) const override;

private:
    friend class LaCryptoEpComb;
    friend class LaCryptoEpPoint;
    friend void laCryptoEpSetEngine(LaCryptoEp &curve, const LaCryptoEpEngine &engine);

    // g as a point over this curve's prime (of this curve or of another
    // over the same prime); LaArgumentRangeException for null, another kind
    // of element or a point over another prime, before anything of it is read.
    const LaCryptoEpPoint &pointOf(const LaGroupElem *g) const;
    LaCryptoEpPoint &pointOf(LaGroupElem *g) const;
    // g as a point of any LaCryptoEp, for a target that is overwritten whole.
    LaCryptoEpPoint &asPoint(LaGroupElem *g) const;
    // g := g + h, or g - h when `subtract`.
    void add(LaCryptoEpPoint &g, const LaCryptoEpPoint &h, bool subtract) const;
    // The same with h given by the words of its coordinates, which must not
    // lie in g's registers.
    void addWords(LaCryptoEpPoint &g, const LaWord *X1, const LaWord *Y1, const LaWord *Z1, bool subtract) const;
    void dbl(LaCryptoEpPoint &g) const;
    // Scalar multiplications may run in a representation of the engine's
    // own (with a = p - 3 only): that representation or null, its
    // arithmetic (the engine's for null), and the conversions of a point's
    // coordinates into and out of it (nothing for null).
    const LaCryptoEpDomain *scalarDomain() const noexcept;
    // The same for the fixed windows (mulFixedWindow).
    const LaCryptoEpDomain *fixedWindowDomain() const noexcept;
    const LaCryptoEpEngine &arithmeticOf(const LaCryptoEpDomain *domain) const noexcept;
    void enterDomain(const LaCryptoEpDomain *domain, LaCryptoEpPoint &g) const;
    void leaveDomain(const LaCryptoEpDomain *domain, LaCryptoEpPoint &g) const;
    // addWords and dbl with the arithmetic `arith`.
    void addWords(const LaCryptoEpEngine &arith, LaCryptoEpPoint &g, const LaWord *X1, const LaWord *Y1,
                  const LaWord *Z1, bool subtract) const;
    void dbl(const LaCryptoEpEngine &arith, LaCryptoEpPoint &g) const;
    // Brings points, given by the words of X, Y and Z (xyz[3i], xyz[3i + 1],
    // xyz[3i + 2]), to Z = 1 with a single inversion (simultaneous
    // inversion); neutral points stay as they are.
    void normalise(LaWord *const *xyz, unsigned int count) const;
    // r := the sum of k[i]*a[i] over `terms` (0, 1 or 2) terms, by signed
    // windows with shared doublings; r may be one of the a[i]. For public
    // scalars only: the operations follow the digits.
    void mulWindowed(LaCryptoEpPoint &r, unsigned int terms, const LaN *const *k,
                     const LaCryptoEpPoint *const *a) const;
    // The multiplications by a scalar that may be secret (exp), their
    // operations and addresses independent of its value: r := k*a by signed
    // fixed windows over the multiples a, 2a, ..., 16a (r may be a), and by
    // one masked addition of each of a's doublings (bits(k) < count - 1;
    // r is not a).
    void mulFixedWindow(LaCryptoEpPoint &r, const LaN &k, const LaCryptoEpPoint &a) const;
    void mulByDoublings(LaCryptoEpPoint &r, const LaN &k, const LaCryptoEpPoint &a) const;
    // The affine coordinates of a finite point.
    void toAffine(const LaCryptoEpPoint &q, LaN &x, LaN &y) const;
    // The uncompressed encoding (2n + 1 octets) of a finite point, or 00.
    LaConvOS encodeFull(const LaGroupElem *g) const;
    // w words of x mod p.
    void reduceToWords(const LaN &x, LaWordBuf &out) const;
    unsigned int writeWords(const LaWordBuf &v, LaOctet *oct) const;

    const LaFpKernels *fp = nullptr;
    const LaCryptoEpEngine *engine = nullptr;  // the point arithmetic of the prime
    LaFixedPrime fieldPrime = LaFixedPrime::SECP160R1;  // meaningful once fp is set
    // Montgomery arithmetic: the residues of the conversions to affine
    // coordinates (secret points among them) take its constant-time kernels.
    LaModulus p;
    unsigned int n = 0;    // octets of p
    LaWordLen w = 0;       // words of a field element
    LaWordBuf half;        // 1/2 mod p
    LaWordBuf a, b;
    LaWordLen stride = 0;  // words per register: w value words, 2w of work space
    bool aIsMinus3 = false;
};

// A point of an LaCryptoEp: seven registers of `stride` words (X, Y, Z in
// Jacobian coordinates and four scratch registers), and optionally the
// table T[i] = 2^i * P, i = 0 .. bits(p) + 1, built by precompute() (which
// also attaches the shared window table when the point is the standard
// P-256 generator). The neutral element is (1, 1, 0), recognised by Z = 0.
// Copies start without tables and with a null opaque attribute; assignment
// and every operation that changes the point drop its tables.
class LaCryptoEpPoint : public LaGroupElem {
public:
    // (x mod p, y mod p, 1); not checked to lie on the curve.
    LaCryptoEpPoint(const LaN &x, const LaN &y, const LaCryptoEp *curve);
    // The neutral element (1, 1, 0).
    explicit LaCryptoEpPoint(const LaCryptoEp *curve);
    LaCryptoEpPoint(const LaCryptoEpPoint &h);
    LaCryptoEpPoint &operator=(const LaCryptoEpPoint &h);
    ~LaCryptoEpPoint() override;

    void precompute() override;

private:
    friend class LaCryptoEp;
    friend class LaCryptoEpComb;

    LaWord *reg(int i) noexcept { return regs.data() + i * curve->stride; }
    const LaWord *reg(int i) const noexcept { return regs.data() + i * curve->stride; }
    LaWord *X() noexcept { return reg(0); }
    LaWord *Y() noexcept { return reg(1); }
    LaWord *Z() noexcept { return reg(2); }
    const LaWord *X() const noexcept { return reg(0); }
    const LaWord *Y() const noexcept { return reg(1); }
    const LaWord *Z() const noexcept { return reg(2); }
    void setNeutral() noexcept;
    void dropTable() noexcept;

    static constexpr int REGISTERS = 7;

    const LaCryptoEp *curve;
    LaWordBuf regs;
    LaCryptoEpPoint **table = nullptr;
    unsigned int count = 0;
    const LaCryptoEpComb *comb = nullptr;  // not owned: built once per process
};
