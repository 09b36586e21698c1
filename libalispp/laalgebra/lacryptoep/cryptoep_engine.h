#pragma once

// The point arithmetic of LaCryptoEp for one prime (an engine): the doubling
// and the addition in Jacobian coordinates with that prime's field
// operations inlined. A curve takes the engine of its prime once, when its
// field is set; P-256 and P-521 have a second engine for processors with
// BMI2 and ADX.
// On x86-64 both of P-256's engines run scalar multiplications in
// Montgomery form.

#include "labasic/latypes.h"
#include "laalgebra/lanumbers/lafixedprime.h"

class LaCryptoEp;

// The curve constants the formulas read: the words of a, and whether a = p - 3.
struct LaCryptoEpConstants {
    const LaWord *a;
    bool aIsMinus3;
};

struct LaCryptoEpEngine;

// Another representation of the field elements (Montgomery form) in which
// scalar multiplications run on curves with a = p - 3: the conversions of an
// element in place (its value words only), 1 in that form, the arithmetic on
// it, and its product without branches (r may be an operand). In Montgomery
// form the product is a*b/R, and with one operand in ordinary form it is in
// ordinary form.
struct LaCryptoEpDomain {
    void (*enter)(LaWord *x);
    void (*leave)(LaWord *x);
    const LaWord *one;
    const LaCryptoEpEngine *engine;
    void (*mul)(LaWord *r, const LaWord *a, const LaWord *b);
};

// `regs` holds a point's registers `stride` words apart: X, Y, Z, then four
// scratch registers.
struct LaCryptoEpEngine {
    // (X, Y, Z) := 2 (X, Y, Z).
    void (*dbl)(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride);
    // (X, Y, Z) := (X, Y, Z) + h, or - h when `subtract`; h = (X1, Y1, Z1)
    // lies outside the registers.
    void (*add)(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, const LaWord *X1, const LaWord *Y1,
                const LaWord *Z1, bool subtract);
    // The same for secret scalars, without branches on the values: the
    // doubling (`times` in a row) leaves a neutral point (Z = 0) neutral,
    // the addition takes
    // the sign and the neutral cases by masks (laJacobianAddSecret); a Z1
    // that is not null is followed by Z1^2 and Z1^3.
    void (*dblSecret)(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, unsigned int times);
    void (*addSecret)(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, const LaWord *X1,
                      const LaWord *Y1, const LaWord *Z1, LaWord negate, LaWord neutral1);
    // Null, or the representation for scalar multiplications.
    const LaCryptoEpDomain *domain;
    // The representation of the fixed windows for secret scalars: `domain`,
    // or another in which they run faster (P-521's radix 2^58).
    const LaCryptoEpDomain *fixedWindowDomain;
};

// The engine a curve over `prime` runs on this processor.
const LaCryptoEpEngine &laCryptoEpEngine(LaFixedPrime prime);

// For the tests: the portable engine of a prime, P-256's and P-521's engines
// for BMI2 and ADX (null where the processor lacks them), and a switch of a
// curve's engine.
const LaCryptoEpEngine &laCryptoEpPortableEngine(LaFixedPrime prime);
const LaCryptoEpEngine *laCryptoEpP256AdxEngine();
const LaCryptoEpEngine *laCryptoEpP521AdxEngine();
void laCryptoEpSetEngine(LaCryptoEp &curve, const LaCryptoEpEngine &engine);
