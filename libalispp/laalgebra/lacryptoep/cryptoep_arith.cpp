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
    g.dropTable();
    if (&g == &h) {
        if (subtract)
            g.setNeutral();
        else
            dbl(g);
        return;
    }
    LaWord *X0 = g.X(), *Y0 = g.Y(), *Z0 = g.Z();
    const LaWord *X1 = h.X(), *Y1 = h.Y(), *Z1 = h.Z();
    if (fp->fpIsZero(Z0)) {
        fp->fpCopy(X0, X1);
        fp->fpCopy(Y0, Y1);
        fp->fpCopy(Z0, Z1);
        if (subtract) fp->fpNeg(Y0);
        return;
    }
    if (fp->fpIsZero(Z1)) return;
    LaWord *W = g.reg(3), *R = g.reg(4), *T = g.reg(5), *M = g.reg(6);
    // W = U1 = X1, R = S1 = +-Y1
    fp->fpCopy(W, X1);
    fp->fpCopy(R, Y1);
    if (subtract) fp->fpNeg(R);
    const bool z1IsOne = fp->fpIsOne(Z1);
    if (!z1IsOne) {
        fp->fpCopy(T, Z1);
        fp->fpSqr(T);
        fp->fpMul(X0, T);
        fp->fpMul(T, Z1);
        fp->fpMul(Y0, T);  // U0 = X0 Z1^2, S0 = Y0 Z1^3
    }
    fp->fpCopy(T, Z0);
    fp->fpSqr(T);
    fp->fpMul(W, T);
    fp->fpMul(T, Z0);
    fp->fpMul(R, T);  // U1 = X1 Z0^2, S1 = Y1 Z0^3
    fp->fpSub(W, X0);
    fp->fpNeg(W);  // W = U0 - U1
    fp->fpSub(R, Y0);
    fp->fpNeg(R);  // R = S0 - S1
    if (fp->fpIsZero(W)) {
        if (fp->fpIsZero(R)) {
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
    fp->fpCopy(T, X0);
    fp->fpAdd(T, X0);
    fp->fpSub(T, W);  // T = 2U0 - W
    fp->fpCopy(M, Y0);
    fp->fpAdd(M, Y0);
    fp->fpSub(M, R);  // M = 2S0 - R
    if (!z1IsOne) fp->fpMul(Z0, Z1);
    fp->fpMul(Z0, W);  // Z' = Z0 Z1 W
    // Y0 := W^2, then W^3
    fp->fpCopy(Y0, W);
    fp->fpSqr(Y0);
    fp->fpMul(T, Y0);  // T W^2
    fp->fpMul(Y0, W);  // W^3
    fp->fpMul(M, Y0);  // M W^3
    fp->fpCopy(X0, R);
    fp->fpSqr(X0);
    fp->fpSub(X0, T);  // X' = R^2 - T W^2
    fp->fpSub(T, X0);
    fp->fpSub(T, X0);  // V = T W^2 - 2X'
    fp->fpMul(T, R);
    fp->fpSub(T, M);
    fp->fpMul(T, half.data());
    fp->fpCopy(Y0, T);  // Y' = (R V - M W^3) / 2
}
