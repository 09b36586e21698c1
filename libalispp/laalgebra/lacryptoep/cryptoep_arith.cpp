// Point addition and doubling in Jacobian coordinates (IEEE 1363 A.10.4 and
// A.10.5) on the registers of the target point, every field operation a
// call of the prime's kernel table.

#include "laalgebra/lacryptoep/lacryptoep.h"

void LaCryptoEp::dbl(LaCryptoEpPoint &g) const {
    g.dropTable();
    LaWord *X = g.X(), *Y = g.Y(), *Z = g.Z();
    if (fp->fpIsZero(Y) || fp->fpIsZero(Z)) {
        g.setNeutral();
        return;
    }
    LaWord *M = g.reg(3), *t = g.reg(4), *S = g.reg(5);
    if (aIsMinus3) {
        // M = 3(X - Z^2)(X + Z^2)
        fp->fpCopy(t, Z);
        fp->fpSqr(t);
        fp->fpCopy(S, X);
        fp->fpSub(S, t);
        fp->fpAdd(t, X);
        fp->fpMul(t, S);
        fp->fpCopy(M, t);
        fp->fpAdd(M, t);
        fp->fpAdd(M, t);
    } else {
        // M = 3X^2 + aZ^4
        fp->fpCopy(M, X);
        fp->fpSqr(M);
        fp->fpCopy(t, M);
        fp->fpAdd(M, t);
        fp->fpAdd(M, t);
        fp->fpCopy(t, Z);
        fp->fpSqr(t);
        fp->fpSqr(t);
        fp->fpMul(t, a.data());
        fp->fpAdd(M, t);
    }
    fp->fpMul(Z, Y);
    fp->fpAdd(Z, Z);  // Z' = 2YZ
    fp->fpCopy(t, Y);
    fp->fpSqr(t);  // Y^2
    fp->fpCopy(S, X);
    fp->fpMul(S, t);
    fp->fpAdd(S, S);
    fp->fpAdd(S, S);  // S = 4XY^2
    fp->fpSqr(t);
    fp->fpAdd(t, t);
    fp->fpAdd(t, t);
    fp->fpAdd(t, t);  // T = 8Y^4
    fp->fpCopy(X, M);
    fp->fpSqr(X);
    fp->fpSub(X, S);
    fp->fpSub(X, S);  // X' = M^2 - 2S
    fp->fpSub(S, X);
    fp->fpMul(S, M);
    fp->fpSub(S, t);
    fp->fpCopy(Y, S);  // Y' = M(S - X') - T
}

void LaCryptoEp::add(LaCryptoEpPoint &g, const LaCryptoEpPoint &h, bool subtract) const {
    if (&g == &h) {
        g.dropTable();
        if (subtract)
            g.setNeutral();
        else
            dbl(g);
        return;
    }
    addWords(g, h.X(), h.Y(), h.Z(), subtract);
}

void LaCryptoEp::addWords(LaCryptoEpPoint &g, const LaWord *X1, const LaWord *Y1, const LaWord *Z1,
                          bool subtract) const {
    g.dropTable();
    LaWord *X0 = g.X(), *Y0 = g.Y(), *Z0 = g.Z();
    if (fp->fpIsZero(Z0)) {
        fp->fpCopy(X0, X1);
        fp->fpCopy(Y0, Y1);
        fp->fpCopy(Z0, Z1);
        if (subtract) fp->fpNeg(Y0);
        return;
    }
    if (fp->fpIsZero(Z1)) return;
    LaWord *A = g.reg(3), *B = g.reg(4), *C = g.reg(5), *D = g.reg(6);
    const bool z1IsOne = fp->fpIsOne(Z1);
    if (!z1IsOne) {
        fp->fpCopy(A, Z1);
        fp->fpSqr(A);
        fp->fpMul(X0, A);
        fp->fpMul(A, Z1);
        fp->fpMul(Y0, A);  // U0 = X0 Z1^2, S0 = Y0 Z1^3
    }
    fp->fpCopy(A, Z0);
    fp->fpSqr(A);
    fp->fpCopy(B, X1);
    fp->fpMul(B, A);  // U1 = X1 Z0^2
    fp->fpMul(A, Z0);
    fp->fpCopy(C, Y1);
    if (subtract) fp->fpNeg(C);
    fp->fpMul(C, A);  // S1 = +-Y1 Z0^3
    // With W' = U1 - U0 = -W and R' = S1 - S0 = -R in place of W and R the
    // formulas below give (X', -Y', -Z'), the same point as (X', Y', Z').
    fp->fpCopy(A, B);
    fp->fpAdd(A, X0);  // T = U0 + U1 = 2U0 - W
    fp->fpSub(B, X0);  // W'
    fp->fpCopy(D, C);
    fp->fpAdd(D, Y0);  // M = S0 + S1 = 2S0 - R
    fp->fpSub(C, Y0);  // R'
    if (fp->fpIsZero(B)) {
        if (fp->fpIsZero(C)) {
            fp->fpCopy(X0, X1);
            fp->fpCopy(Y0, Y1);
            fp->fpCopy(Z0, Z1);
            if (subtract) fp->fpNeg(Y0);
            dbl(g);
        } else {
            g.setNeutral();
        }
        return;
    }
    if (!z1IsOne) fp->fpMul(Z0, Z1);
    fp->fpMul(Z0, B);  // Z0 Z1 W'
    fp->fpCopy(Y0, B);
    fp->fpSqr(Y0);     // W'^2
    fp->fpMul(A, Y0);  // T W'^2
    fp->fpMul(Y0, B);  // W'^3
    fp->fpMul(D, Y0);  // M W'^3
    fp->fpCopy(X0, C);
    fp->fpSqr(X0);
    fp->fpSub(X0, A);  // X' = R'^2 - T W'^2
    fp->fpSub(A, X0);
    fp->fpSub(A, X0);  // V = T W'^2 - 2X'
    fp->fpMul(A, C);
    fp->fpSub(A, D);
    fp->fpMul(A, half.data());
    fp->fpCopy(Y0, A);  // (R' V - M W'^3) / 2
}
