// Point addition and doubling in Jacobian coordinates (IEEE 1363 A.10.4 and
// A.10.5), with the halving done as a multiplication by 1/2.

#include "laalgebra/laep/laep.h"

namespace {

void setNeutral(LaZn &X, LaZn &Y, LaZn &Z) {
    X = 1;
    Y = 1;
    Z = 0;
}

// x := 2x, with t as scratch.
void twice(LaZn &x, LaZn &t) {
    t = x;
    x += t;
}

}  // namespace

void LaEp::dbl(LaEpPoint &g) const {
    if (g.Z == 0) return;
    if (g.Y == 0) {
        setNeutral(g.X, g.Y, g.Z);
        return;
    }
    LaZn &M = g.s[0], &t = g.s[1], &u = g.s[2], &S = g.s[3];
    if (aIsMinus3) {
        // M = 3(X - Z^2)(X + Z^2)
        t = g.Z;
        t *= t;
        u = g.X;
        u -= t;
        t += g.X;
        t *= u;
        M = t;
        M += t;
        M += t;
    } else {
        // M = 3X^2 + aZ^4
        M = g.X;
        M *= M;
        u = M;
        M += u;
        M += u;
        t = g.Z;
        t *= t;
        t *= t;
        t *= a;
        M += t;
    }
    g.Z *= g.Y;
    twice(g.Z, u);  // Z' = 2YZ
    t = g.Y;
    t *= t;  // Y^2
    S = g.X;
    S *= t;
    twice(S, u);
    twice(S, u);  // S = 4XY^2
    t *= t;
    twice(t, u);
    twice(t, u);
    twice(t, u);  // T = 8Y^4
    g.X = M;
    g.X *= M;
    g.X -= S;
    g.X -= S;  // X' = M^2 - 2S
    S -= g.X;
    S *= M;
    S -= t;
    g.Y = S;  // Y' = M(S - X') - T
}

void LaEp::add(LaEpPoint &g, const LaEpPoint &h, bool subtract) const {
    if (h.Z == 0) return;
    if (g.Z == 0) {
        g = h;
        if (subtract) g.Y = -g.Y;
        return;
    }
    if (&g == &h) {
        if (subtract)
            setNeutral(g.X, g.Y, g.Z);
        else
            dbl(g);
        return;
    }
    LaZn &U0 = g.s[0], &S0 = g.s[1], &U1 = g.s[2], &S1 = g.s[3], &t = g.s[4], &W = g.s[5], &R = g.s[6];
    const bool z1IsOne = h.Z == 1;
    U0 = g.X;
    S0 = g.Y;
    if (!z1IsOne) {
        t = h.Z;
        t *= t;
        U0 *= t;
        t *= h.Z;
        S0 *= t;  // U0 = X0 Z1^2, S0 = Y0 Z1^3
    }
    t = g.Z;
    t *= t;
    U1 = h.X;
    U1 *= t;
    t *= g.Z;
    S1 = h.Y;
    S1 *= t;  // U1 = X1 Z0^2, S1 = Y1 Z0^3
    if (subtract) S1 = -S1;
    W = U0;
    W -= U1;
    R = S0;
    R -= S1;
    if (W == 0) {
        if (R != 0) {
            setNeutral(g.X, g.Y, g.Z);
            return;
        }
        g = h;
        if (subtract) g.Y = -g.Y;
        dbl(g);
        return;
    }
    LaZn &T = U0, &M = S0;
    T += U1;
    M += S1;
    if (!z1IsOne) g.Z *= h.Z;
    g.Z *= W;  // Z' = Z0 Z1 W
    t = W;
    t *= t;  // W^2
    T *= t;  // T W^2
    g.X = R;
    g.X *= R;
    g.X -= T;  // X' = R^2 - T W^2
    T -= g.X;
    T -= g.X;  // V = T W^2 - 2X'
    t *= W;    // W^3
    T *= R;
    M *= t;
    T -= M;
    T *= half;
    g.Y = T;  // Y' = (V R - M W^3) / 2
}
