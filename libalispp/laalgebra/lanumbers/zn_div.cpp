#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/znwords.h"

LaZn &LaZn::operator/=(LaZn a) {
    scratch.grow(2 * nWords);
    // The divisor is reduced below n first, so that an extended value equal
    // to n counts as zero.
    laReduceBelow(a.v.data(), redWords(), nWords);
    if (a.storedIsZero()) {
        if (storedIsZero()) return *this;
        LA_THROW(LaDivByZeroException, "Division by zero.", "LaZn& LaZn::operator /=(LaZn a)");
    }
    if (invertWords(a.v.data(), a.v.data(), n->getWords(), n->getWordLen()) != 0)
        LA_THROW(LaInvException, "There is no inversion of number a.v modulo number n->v.",
                 "LaZn& LaZn::operator /=(LaZn a)");
    // In Montgomery form a is stored as a*R, so its plain inverse is
    // a^-1*R^-1; R^3 restores the form: x*R * a^-1*R^-1 * R^-1 * R^3 * R^-1.
    multiply(a.v.data());
    if (kind == LA_REDUCTION_MONTGOMERY) multiply(n->r3ModN.data());
    if (kind == LA_REDUCTION_MONTGOMERY_EXT) multiply(n->extR3ModN.data());
    return *this;
}
