#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/ladestriple.h"

// Triple DES in E-E-E form (24 octets): C = E_K3(E_K2(E_K1(P))).
class LaDesEee : public LaDesTriple {
public:
    LaDesEee() = default;

    // A new LaDesEee without key.
    LaBc *clone() const override;
    unsigned int getId() const override { return LA_BC_DES_EEE; }
    const char *getName() const override { return "DES-EEE"; }
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;

protected:
    void _setKey(const LaOctet *key, unsigned int keyOctets) override;
    void _expandKey() override;
};
