/*
 * Storage of a curve point: registers for X, Y, Z and scratch, sized by the curve's stride, plus
 * an optional owned table. Copies take the curve and coordinates but no table.
 */
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lanumbers/lawords.h"

LaCryptoEpPoint::LaCryptoEpPoint(const LaN &x, const LaN &y, const LaCryptoEp *curve)
    : curve(curve), regs(REGISTERS * curve->stride) {
    LaWordBuf v;
    curve->reduceToWords(x, v);
    copyWords(X(), v.data(), curve->w);
    curve->reduceToWords(y, v);
    copyWords(Y(), v.data(), curve->w);
    setWords(Z(), curve->w, 1);
}

LaCryptoEpPoint::LaCryptoEpPoint(const LaCryptoEp *curve) : curve(curve), regs(REGISTERS * curve->stride) {
    setNeutral();
}

LaCryptoEpPoint::LaCryptoEpPoint(const LaCryptoEpPoint &h)
    : LaGroupElem(h), curve(h.curve), regs(REGISTERS * curve->stride) {
    for (int i = 0; i < 3; ++i) copyWords(reg(i), h.reg(i), curve->w);
}

LaCryptoEpPoint &LaCryptoEpPoint::operator=(const LaCryptoEpPoint &h) {
    if (this != &h) {
        // Compared before curve changes, because the registers still have the old curve's size.
        if (h.curve->stride != curve->stride) {
            LaWordBuf fresh(REGISTERS * h.curve->stride);
            regs = fresh;
        }
        curve = h.curve;
        for (int i = 0; i < 3; ++i) copyWords(reg(i), h.reg(i), curve->w);
    }
    // Runs on self-assignment too, so the table is lost even then.
    dropTable();
    return *this;
}

LaCryptoEpPoint::~LaCryptoEpPoint() { dropTable(); }

// Z = 0 marks the neutral element; X = Y = 1 keeps Y^2 = X^3 true.
void LaCryptoEpPoint::setNeutral() noexcept {
    setWords(X(), curve->w, 1);
    setWords(Y(), curve->w, 1);
    zeroWords(Z(), curve->w);
}

// The comb is only forgotten, as it is shared; the table and its points are owned and deleted.
// Repeated calls are harmless.
void LaCryptoEpPoint::dropTable() noexcept {
    comb = nullptr;
    if (table == nullptr) return;
    for (unsigned int i = 0; i < count; ++i) delete table[i];
    delete[] table;
    table = nullptr;
    count = 0;
}
