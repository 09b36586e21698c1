#pragma once

#include <memory>

#include "labasic/latypes.h"
#include "lasym/lamac.h"

class LaBc;

// Base of the MACs built on a block cipher chosen by identifier
// (laBcCreateObject) with a message padding method (LA_MAC_PAD_*).
class LaBcMac : public LaMac {
public:
    ~LaBcMac() override;

    using LaMac::init;
    // Session start of LA_MAC_PAD_LENGTH_MSG_ZERO: the length block first.
    virtual void init(unsigned int messageOctets) = 0;

    // Replaces the cipher (both ciphers of a two-key MAC) by a new one of
    // `cipherId`, without a key; ends any session and the finished MAC.
    void setCipher(int cipherId);
    // Stores the method unchecked (an unknown one fails at finish); ends any session.
    void setPadding(int padding);
    // init(octets) for LA_MAC_PAD_LENGTH_MSG_ZERO, init() otherwise; step; finish.
    void compute(const LaOctet *data, unsigned int octets);

protected:
    LaBcMac(int cipherId, int padding);
    // A clone of the cipher, the same padding and block length; no session.
    LaBcMac(const LaBcMac &other);

    // setCipher's work: new cipher(s) of `cipherId` and buffers of their
    // block length. An unknown identifier leaves the object unchanged.
    virtual void installCipher(int cipherId) = 0;

    int padding;
    std::unique_ptr<LaBc> cipher;  // carries the (first) key; never null
    unsigned int blockOctets;
    bool emptyMessage = false;     // no octet stepped since init
};
