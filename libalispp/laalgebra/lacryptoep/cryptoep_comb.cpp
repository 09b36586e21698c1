/*
 * Multiplies the standard generators of P-256 and P-521 by a scalar using stored multiples,
 * without any doubling at that time. forBase recognises the curve and generator and builds the
 * table for each on first use. The table has one group of points for each window of the scalar,
 * already scaled by that window's power of two. mulAdd recodes the scalar into signed digits and
 * adds one table point per window. Public and secret scalars take different paths through the same
 * loop.
 */
#include "laalgebra/lacryptoep/cryptoep_comb.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "labasic/laalloc.h"
#include "labasic/lasecure.h"
#include "laalgebra/lacryptoep/cryptoep_digits.h"
#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lanumbers/fixedprime_base.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/znexp.h"

namespace {

// Coefficients b and generators (FIPS 186-4), least significant word first.
constexpr LaWord P256_B[4] = {0x3BCE3C3E27D2604B, 0x651D06B0CC53B0F6, 0xB3EBBD55769886BC, 0x5AC635D8AA3A93E7};
constexpr LaWord P256_GX[4] = {0xF4A13945D898C296, 0x77037D812DEB33A0, 0xF8BCE6E563A440F2, 0x6B17D1F2E12C4247};
constexpr LaWord P256_GY[4] = {0xCBB6406837BF51F5, 0x2BCE33576B315ECE, 0x8EE7EB4A7C0F9E16, 0x4FE342E2FE1A7F9B};
constexpr LaWord P521_B[9] = {0xEF451FD46B503F00, 0x3573DF883D2C34F1, 0x1652C0BD3BB1BF07,
                              0x56193951EC7E937B, 0xB8B489918EF109E1, 0xA2DA725B99B315F3,
                              0x929A21A0B68540EE, 0x953EB9618E1C9A1F, 0x0000000000000051};
constexpr LaWord P521_GX[9] = {0xF97E7E31C2E5BD66, 0x3348B3C1856A429B, 0xFE1DC127A2FFA8DE,
                               0xA14B5E77EFE75928, 0xF828AF606B4D3DBA, 0x9C648139053FB521,
                               0x9E3ECB662395B442, 0x858E06B70404E9CD, 0x00000000000000C6};
constexpr LaWord P521_GY[9] = {0x88BE94769FD16650, 0x353C7086A272C240, 0xC550B9013FAD0761,
                               0x97EE72995EF42640, 0x17AFBD17273E662C, 0x98F54449579B4468,
                               0x5C8A5FB42C7D1BD9, 0x39296A789A3BC004, 0x0000000000000118};
constexpr LaWord ONE[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

struct LaCryptoEpComb::Shape {
    LaFixedPrime prime;
    LaWordLen w;  // words of a coordinate
    unsigned int width, maxBits;
    const LaWord *b, *gx, *gy;

    // P-256 gives (256 + 7) / 7 = 37 windows covering 259 bits, and P-521 gives 105 windows
    // covering 525. The spare room above maxBits takes the carry that signed recoding can push out
    // of the top.
    constexpr unsigned int windows() const { return (maxBits + width) / width; }  // bits(k) < width*windows
    // Signed digits reach at most 2^(width-1) in magnitude, so positive multiples suffice: 64 for
    // P-256 and 16 for P-521.
    constexpr unsigned int entries() const { return 1u << (width - 1); }
};

namespace {

using Shape = LaCryptoEpComb::Shape;

constexpr Shape P256{LaFixedPrime::P256, 4, 7, 256, P256_B, P256_GX, P256_GY};
constexpr Shape P521{LaFixedPrime::P521, 9, 5, 521, P521_B, P521_GX, P521_GY};

constexpr std::size_t CACHE_LINE_WORDS = 64 / sizeof(LaWord);

// The first word of `p`'s buffer (CACHE_LINE_WORDS - 1 words longer than
// needed) that starts a cache line.
LaWord *alignedToLine(LaWord *p) {
    // An address 16 bytes past a line start gives (64 - 16) % 64 = 48 bytes, or 6 words. The outer
    // remainder makes the skip 0 for an address already aligned.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p), line = CACHE_LINE_WORDS * sizeof(LaWord);
    return p + ((line - at % line) % line) / sizeof(LaWord);
}

// Bounds of the stack arrays over both shapes.
constexpr unsigned int MAX_WINDOWS = std::max(P256.windows(), P521.windows());
constexpr unsigned int MAX_ENTRIES = std::max(P256.entries(), P521.entries());
constexpr LaWordLen MAX_W = 9;
static_assert(P256.w <= MAX_W && P521.w <= MAX_W);

}  // namespace

// The window count is chosen for scalars up to this length; mulAdd does not check k against it.
unsigned int LaCryptoEpComb::maxBits() const noexcept { return shape.maxBits; }

const LaWord *LaCryptoEpComb::entry(unsigned int window, unsigned int j) const noexcept {
    // j counts from 1, as the zero multiple is not stored. For P-256, entry(2, 3) lies (2*64 + 3 -
    // 1) * 8 = 1040 words into the table.
    return table + ((window * shape.entries()) + j - 1) * 2 * shape.w;
}

const LaCryptoEpComb *LaCryptoEpComb::forBase(const LaCryptoEp &curve, const LaCryptoEpPoint &base) {
    const Shape *s = curve.fieldPrime == LaFixedPrime::P256   ? &P256
                     : curve.fieldPrime == LaFixedPrime::P521 ? &P521
                                                              : nullptr;
    const LaFpKernels &fp = *curve.fp;
    // The prime is matched first, so that the field routines compare as many words as the
    // constants have. A different a, b or base, or the generator with Z other than 1, gets null
    // and no table.
    if (s == nullptr || !curve.aIsMinus3 || !fp.fpIsEqual(curve.b.data(), s->b) || !fp.fpIsOne(base.Z()) ||
        !fp.fpIsEqual(base.X(), s->gx) || !fp.fpIsEqual(base.Y(), s->gy))
        return nullptr;
    if (s == &P256) {
        // Built once, by the first caller, and shared by later curves with the same parameters.
        // The language makes concurrent first calls wait for the construction, and the pointer
        // stays valid until static objects are destroyed.
        static const LaCryptoEpComb p256(P256, curve, base);
        return &p256;
    }
    static const LaCryptoEpComb p521(P521, curve, base);
    return &p521;
}

LaCryptoEpComb::LaCryptoEpComb(const Shape &s, const LaCryptoEp &curve, const LaCryptoEpPoint &base)
    : shape(s),
      form(curve.scalarDomain()),
      words(LA_NEW_ARRAY(LaWord, s.windows() * s.entries() * 2 * s.w + CACHE_LINE_WORDS - 1)),
      table(alignedToLine(words.get())) {
    const LaFpKernels &fp = *curve.fp;
    const unsigned int entries = shape.entries();
    const LaWordLen W = shape.w;
    // One window at a time: its multiples in Jacobian form, then to Z = 1.
    LaWordBuf jacobian(entries * 3 * W);
    LaWord *xyz[3 * MAX_ENTRIES];
    for (unsigned int j = 0; j < 3 * entries; ++j) xyz[j] = jacobian.data() + j * W;
    LaCryptoEpPoint step(base), q(base);  // step = 2^(width*i) * G
    for (unsigned int i = 0; i < shape.windows(); ++i) {
        for (unsigned int j = 1; j <= entries; ++j) {
            // At j = 1 q equals step and is stored as it is, so the second multiple is a doubling,
            // not a sum of two different points.
            if (j == 2)
                curve.dbl(q);
            else if (j > 2)
                curve.addWords(q, step.X(), step.Y(), step.Z(), false);
            fp.fpCopy(xyz[3 * (j - 1)], q.X());
            fp.fpCopy(xyz[3 * (j - 1) + 1], q.Y());
            fp.fpCopy(xyz[3 * (j - 1) + 2], q.Z());
        }
        // q holds entries * step here, for P-256 64 * step, so one doubling gives 128 * step.
        // Copying it to step makes both start the next window equal.
        curve.dbl(q);  // 2^width * step
        curve.set(&step, &q);
        curve.normalise(xyz, entries);
        for (unsigned int j = 1; j <= entries; ++j) {
            LaWord *e = table + ((i * entries) + j - 1) * 2 * W;
            fp.fpCopy(e, xyz[3 * (j - 1)]);
            fp.fpCopy(e + W, xyz[3 * (j - 1) + 1]);
            // Only x and y are kept, as Z is 1 after normalising. They are stored in the scalar
            // domain of the building curve, which form records for mulAdd.
            if (form != nullptr) {
                form->enter(e);
                form->enter(e + W);
            }
        }
    }
}

namespace {

// Domains with the same 1 share the representation.
bool sameForm(const LaCryptoEpDomain *a, const LaCryptoEpDomain *b) {
    return a == b || (a != nullptr && b != nullptr && a->one == b->one);
}

}  // namespace

// Adds k times the generator to r for a public k, but replaces r with that product for a secret
// one. For P-256, k = 100 recodes as -28 + 1*128: entry 28 of window 0 is subtracted and entry 1
// of window 1 added.
void LaCryptoEpComb::mulAdd(const LaCryptoEp &curve, LaCryptoEpPoint &r, const LaN &k, Scalar kind) const {
    const unsigned int windows = shape.windows(), entries = shape.entries();
    const LaWordLen W = shape.w;
    int digits[MAX_WINDOWS];
    laBoothDigits(k, shape.width, windows, digits);
    const LaCryptoEpDomain *domain = curve.scalarDomain();
    const LaCryptoEpEngine &arith = curve.arithmeticOf(domain);
    const LaCryptoEpConstants c{curve.a.data(), curve.aIsMinus3};
    const LaWord *one = domain != nullptr ? domain->one : ONE;
    // The shared table may have been built by a curve with another scalar domain, so its form is
    // compared with this curve's.
    const bool convert = !sameForm(form, domain);
    // A secret k's sum starts from the first entry: r (neutral) is not read.
    if (kind == Scalar::PUBLIC) curve.enterDomain(domain, r);
    LaWord selected[2 * MAX_W];
    for (unsigned int i = 0; i < windows; ++i) {
        const int d = digits[i];
        const LaWord *e = selected;
        // For a secret k the digit is passed on only as a selector or mask. Keep it so: a branch
        // or table address formed from d would make the timing depend on k.
        if (kind == Scalar::SECRET) {
            // Digit 0 matches no entry and selects zeros, flagged neutral below.
            laSelectEntry(selected, entry(i, 1), entries, 2 * W, laDigitMagnitude(d) - 1);
        } else if (d == 0) {
            continue;
        } else if (convert) {
            // The conversion below works in place, so the entry is copied first and the shared
            // table stays unchanged.
            const LaWord *t = entry(i, laDigitMagnitude(d));
            for (unsigned int j = 0; j < 2 * W; ++j) selected[j] = t[j];
        } else {
            e = entry(i, laDigitMagnitude(d));
        }
        if (convert) {
            // An entry goes back to plain words before entering the other domain; a null on either
            // side needs no step.
            for (LaWord *v : {selected, selected + W}) {
                if (form != nullptr) form->leave(v);
                if (domain != nullptr) domain->enter(v);
            }
        }
        const LaWord neutral = laEqualMask(laDigitMagnitude(d), 0);
        if (kind == Scalar::SECRET && i == 0) {
            // The sum is the first entry, its sign and 1 (0 for the neutral
            // point) taken by masks.
            const LaWord negate = laDigitSignMask(d), *p = lafixedprime::PRIMES[static_cast<int>(shape.prime)].words;
            // p - y is computed for either sign and the masks choose between it and y; x is the
            // same for a point and its negative.
            unsigned char borrow = 0;
            for (LaWordLen j = 0; j < W; ++j) {
                const LaWord minusY = lakernels::subBit(p[j], e[W + j], &borrow);  // y != 0 where negated
                r.X()[j] = e[j];
                r.Y()[j] = (e[W + j] & ~negate) | (minusY & negate);
                r.Z()[j] = one[j] & ~neutral;
            }
        } else if (kind == Scalar::SECRET) {
            // A zero digit is not skipped here as it is for a public k; the neutral mask tells the
            // engine that the point adds nothing.
            arith.addSecret(c, r.regs.data(), curve.stride, e, e + W, nullptr, laDigitSignMask(d), neutral);
        } else {
            curve.addWords(arith, r, e, e + W, one, d < 0);
        }
    }
    curve.leaveDomain(domain, r);
    // The digits determine k and the selected point reveals the last digit, so both are wiped
    // before the stack is reused.
    laSecureZero(digits, sizeof digits);
    laSecureZero(selected, sizeof selected);
}
