#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/ladestriple.h"

// Triple DES, E-D-E with three independent keys K1, K2, K3 (24 octets):
// C = E_K3(D_K2(E_K1(P))). No parity check.
class LaTdes : public LaDesTriple {
public:
    LaTdes() = default;

    // A new LaTdes without key.
    LaBc *clone() const override;
    unsigned int getId() const override { return LA_BC_TDES; }
    const char *getName() const override { return "TDES"; }
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;

protected:
    void _setKey(const LaOctet *key, unsigned int keyOctets) override;
    void _expandKey() override;
};
