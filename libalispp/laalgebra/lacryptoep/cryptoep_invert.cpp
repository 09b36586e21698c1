/*
 * Inverts x in place in the domain's representation, or returns false with x untouched if the
 * domain offers no inversion.
 */
#include "laalgebra/lacryptoep/cryptoep_engine.h"

bool laCryptoEpInvert(const LaCryptoEpDomain *domain, LaWord *x) {
    if (domain == nullptr || domain->invert == nullptr) return false;
    domain->enter(x);
    domain->invert(x, x);
    domain->leave(x);
    return true;
}
