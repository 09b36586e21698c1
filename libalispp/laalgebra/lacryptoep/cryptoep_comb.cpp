#include "laalgebra/lacryptoep/cryptoep_comb.h"

#include "labasic/laalloc.h"
#include "labasic/lasecure.h"
#include "laalgebra/lacryptoep/cryptoep_digits.h"
#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/znexp.h"

namespace {

// Coefficient b and generator of P-256 (FIPS 186-4), least significant word first.
constexpr LaWord B[4] = {0x3BCE3C3E27D2604B, 0x651D06B0CC53B0F6, 0xB3EBBD55769886BC, 0x5AC635D8AA3A93E7};
constexpr LaWord GX[4] = {0xF4A13945D898C296, 0x77037D812DEB33A0, 0xF8BCE6E563A440F2, 0x6B17D1F2E12C4247};
constexpr LaWord GY[4] = {0xCBB6406837BF51F5, 0x2BCE33576B315ECE, 0x8EE7EB4A7C0F9E16, 0x4FE342E2FE1A7F9B};
constexpr LaWord ONE[4] = {1, 0, 0, 0};

}  // namespace

const LaCryptoEpComb *LaCryptoEpComb::forBase(const LaCryptoEp &curve, const LaCryptoEpPoint &base) {
    const LaFpKernels &fp = *curve.fp;
    if (curve.fieldPrime != LaFixedPrime::P256 || !curve.aIsMinus3 || !fp.fpIsEqual(curve.b.data(), B) ||
        !fp.fpIsOne(base.Z()) || !fp.fpIsEqual(base.X(), GX) || !fp.fpIsEqual(base.Y(), GY))
        return nullptr;
    static const LaCryptoEpComb shared(curve, base);
    return &shared;
}

LaCryptoEpComb::LaCryptoEpComb(const LaCryptoEp &curve, const LaCryptoEpPoint &base)
    : form(curve.scalarDomain()), words(LA_NEW_ARRAY(LaWord, WINDOWS * ENTRIES * 2 * W)) {
    const LaFpKernels &fp = *curve.fp;
    // One window at a time: its multiples in Jacobian form, then to Z = 1.
    LaWordBuf jacobian(ENTRIES * 3 * W);
    LaWord *xyz[3 * ENTRIES];
    for (unsigned int j = 0; j < 3 * ENTRIES; ++j) xyz[j] = jacobian.data() + j * W;
    LaCryptoEpPoint step(base), q(base);  // step = 2^(WIDTH*i) * G
    for (unsigned int i = 0; i < WINDOWS; ++i) {
        for (unsigned int j = 1; j <= ENTRIES; ++j) {
            if (j == 2)
                curve.dbl(q);
            else if (j > 2)
                curve.addWords(q, step.X(), step.Y(), step.Z(), false);
            fp.fpCopy(xyz[3 * (j - 1)], q.X());
            fp.fpCopy(xyz[3 * (j - 1) + 1], q.Y());
            fp.fpCopy(xyz[3 * (j - 1) + 2], q.Z());
        }
        curve.dbl(q);  // 2^WIDTH * step
        curve.set(&step, &q);
        curve.normalise(xyz, ENTRIES);
        for (unsigned int j = 1; j <= ENTRIES; ++j) {
            LaWord *e = words.get() + ((i * ENTRIES) + j - 1) * 2 * W;
            fp.fpCopy(e, xyz[3 * (j - 1)]);
            fp.fpCopy(e + W, xyz[3 * (j - 1) + 1]);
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

void LaCryptoEpComb::mulAdd(const LaCryptoEp &curve, LaCryptoEpPoint &r, const LaN &k, Scalar kind) const {
    int digits[WINDOWS];
    laBoothDigits(k, WIDTH, WINDOWS, digits);
    const LaCryptoEpDomain *domain = curve.scalarDomain();
    const LaCryptoEpEngine &arith = curve.arithmeticOf(domain);
    const LaCryptoEpConstants c{curve.a.data(), curve.aIsMinus3};
    const bool convert = !sameForm(form, domain);
    curve.enterDomain(domain, r);
    LaWord selected[2 * W];
    for (unsigned int i = 0; i < WINDOWS; ++i) {
        const int d = digits[i];
        const LaWord *e = selected;
        if (kind == Scalar::SECRET) {
            // Digit 0 matches no entry and selects zeros, flagged neutral below.
            laSelectEntry(selected, entry(i, 1), ENTRIES, 2 * W, laDigitMagnitude(d) - 1);
        } else if (d == 0) {
            continue;
        } else if (convert) {
            const LaWord *t = entry(i, laDigitMagnitude(d));
            for (unsigned int j = 0; j < 2 * W; ++j) selected[j] = t[j];
        } else {
            e = entry(i, laDigitMagnitude(d));
        }
        if (convert) {
            for (LaWord *v : {selected, selected + W}) {
                if (form != nullptr) form->leave(v);
                if (domain != nullptr) domain->enter(v);
            }
        }
        if (kind == Scalar::SECRET)
            arith.addSecret(c, r.regs.data(), curve.stride, e, e + W, nullptr, laDigitSignMask(d),
                            laEqualMask(laDigitMagnitude(d), 0));
        else
            curve.addWords(arith, r, e, e + W, domain != nullptr ? domain->one : ONE, d < 0);
    }
    curve.leaveDomain(domain, r);
    laSecureZero(digits, sizeof digits);
    laSecureZero(selected, sizeof selected);
}
