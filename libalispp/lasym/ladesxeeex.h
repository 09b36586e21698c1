#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/ladeseee.h"

// DES-EEE between two 64-bit whitening keys (40 octets: X1, K1, K2, K3, X2):
// C = X2 XOR E_K3(E_K2(E_K1(P XOR X1))). X1 and X2 are not checked.
class LaDesXeeex : public LaDesEee {
public:
    LaDesXeeex() = default;
    ~LaDesXeeex() override;

    // A new LaDesXeeex without key.
    LaBc *clone() const override;
    unsigned int getId() const override { return LA_BC_DES_XEEEX; }
    const char *getName() const override { return "DES-XEEEX"; }
    unsigned int getMinKeyOctets() const override { return 40; }
    unsigned int getMaxKeyOctets() const override { return 40; }
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    void _encryptBlock(const LaOctet *input, LaOctet *output) override;
    void _decryptBlock(const LaOctet *input, LaOctet *output) override;

protected:
    void _setKey(const LaOctet *key, unsigned int keyOctets) override;
    void _expandKey() override;

    LaOctet x1[8] = {};
    LaOctet x2[8] = {};
};
