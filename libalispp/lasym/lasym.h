#pragma once

#include <cstdint>

#include "labasic/lacommon/laoctmem.h"

// Root of the symmetric mechanisms: block ciphers, encryption modes, MACs,
// mask generation and key derivation. `key` is the mechanism's secret buffer
// (a block cipher keeps the caller's key in it); it wipes itself when released.
class LaSym {
public:
    LaSym() = default;
    LaSym(const LaSym &other) = default;
    LaSym &operator=(const LaSym &other) = default;
    virtual ~LaSym() = default;

protected:
    // Free for the owner of the object; full copies carry it over.
    std::uint32_t attribute = 0;
    LaOctMem key;
};
