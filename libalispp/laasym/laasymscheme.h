#pragma once

#include "laasym/laasym.h"

// Base of every scheme that works with keys (signature, encryption, key
// agreement, key encapsulation). `which` picks the key of a scheme that
// holds two: 0 = the public key when set, else the private key; 1 = the
// public key; 2 = the private key.
class LaAsymScheme : public LaAsym {
public:
    LaAsymScheme() = default;
    ~LaAsymScheme() override;

    virtual unsigned int getKeyBits(int which) const = 0;
    // (getKeyBits(which) + 7) >> 3.
    virtual unsigned int getKeyOctets(int which) const;
};
