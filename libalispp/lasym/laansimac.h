#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/laemac.h"

// The ANSI retail MAC (ANSI X9.19), ISO/IEC 9797-1 MAC algorithm 3: the
// CBC-MAC H under K1 (first half of the key) becomes E(K1, D(K2, H)).
// Classes outside the library derive from it and override the destructor.
class LaAnsiMac : public LaEMac {
public:
    LaAnsiMac(int cipherId, int padding);
    LaAnsiMac(const LaAnsiMac &other) = default;

    LaAnsiMac *clone() const override;
    void finish() override;
    unsigned int getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
};
