// Point addition and doubling on the registers of the target point, by the
// engine of the curve's prime (cryptoep_formulas.h).

#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"

void LaCryptoEp::dbl(LaCryptoEpPoint &g) const {
    g.dropTable();
    engine->dbl({a.data(), aIsMinus3}, g.regs.data(), stride);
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
    engine->add({a.data(), aIsMinus3}, g.regs.data(), stride, X1, Y1, Z1, subtract);
}
