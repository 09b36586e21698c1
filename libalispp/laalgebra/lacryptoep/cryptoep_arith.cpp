// Point addition and doubling on the registers of the target point, by the
// engine of the curve's prime (cryptoep_formulas.h).

#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"

void LaCryptoEp::dbl(LaCryptoEpPoint &g) const { dbl(*engine, g); }

void LaCryptoEp::dbl(const LaCryptoEpEngine &arith, LaCryptoEpPoint &g) const {
    // dropTable comes before the registers change, here as in addWords.
    g.dropTable();
    arith.dbl({a.data(), aIsMinus3}, g.regs.data(), stride);
}

void LaCryptoEp::add(LaCryptoEpPoint &g, const LaCryptoEpPoint &h, bool subtract) const {
    // With g and h the same object, the source words would be the very registers being written. So
    // g + g becomes a doubling and g - g the neutral element.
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
    addWords(*engine, g, X1, Y1, Z1, subtract);
}

void LaCryptoEp::addWords(const LaCryptoEpEngine &arith, LaCryptoEpPoint &g, const LaWord *X1, const LaWord *Y1,
                          const LaWord *Z1, bool subtract) const {
    g.dropTable();
    arith.add({a.data(), aIsMinus3}, g.regs.data(), stride, X1, Y1, Z1, subtract);
}

// Null means that scalar multiplication stays in the curve's own representation; arithmeticOf,
// enterDomain and leaveDomain accept it as such.
const LaCryptoEpDomain *LaCryptoEp::scalarDomain() const noexcept { return aIsMinus3 ? engine->domain : nullptr; }

const LaCryptoEpDomain *LaCryptoEp::fixedWindowDomain() const noexcept {
    return aIsMinus3 ? engine->fixedWindowDomain : nullptr;
}

// Use the engine for the same domain the point has entered: coordinates converted for one
// representation are meaningless to the engine of another.
const LaCryptoEpEngine &LaCryptoEp::arithmeticOf(const LaCryptoEpDomain *domain) const noexcept {
    return domain != nullptr ? *domain->engine : *engine;
}

void LaCryptoEp::enterDomain(const LaCryptoEpDomain *domain, LaCryptoEpPoint &g) const {
    if (domain == nullptr) return;
    g.dropTable();
    for (int c = 0; c < 3; ++c) domain->enter(g.reg(c));
}

void LaCryptoEp::leaveDomain(const LaCryptoEpDomain *domain, LaCryptoEpPoint &g) const {
    if (domain == nullptr) return;
    for (int c = 0; c < 3; ++c) domain->leave(g.reg(c));
    // A point with Z = 0 is neutral whatever X and Y hold. The test uses the curve's own field
    // routines, so it must follow the conversion.
    if (fp->fpIsZero(g.Z())) g.setNeutral();
}
