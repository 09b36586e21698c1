#pragma once

#include "lahash/lahash.h"

// Marker base of asymmetric keys, key domains and schemes.
class LaAsym : public LaCryptoMech {
public:
    LaAsym() : LaCryptoMech(0, 0, 0) {}
    ~LaAsym() override = default;
};
