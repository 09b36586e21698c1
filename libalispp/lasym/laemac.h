#pragma once

#include <cstdint>
#include <memory>

#include "labasic/latypes.h"
#include "lasym/lacbcmac.h"

// EMAC, ISO/IEC 9797-1 MAC algorithm 2: the CBC-MAC under the first half of
// the key, encrypted once more under the second half.
class LaEMac : public LaCbcMac {
public:
    // AES, LA_MAC_PAD_ZERO.
    LaEMac();
    LaEMac(int cipherId, int padding);
    LaEMac(const LaEMac &other);

    LaEMac *clone() const override;
    // An even length: the first half keys `cipher`, the second `cipher2`.
    // A half either cipher refuses leaves both keys as they were.
    void setKey(const LaOctet *key, unsigned int keyOctets) override;
    void init() override;
    void init(unsigned int messageOctets) override;
    void finish() override;
    bool isKeySet() const override;
    unsigned int getId() const override;
    const char *getName() const override;
    unsigned int getMinKeyOctets() const override;
    unsigned int getMaxKeyOctets() const override;
    unsigned int getStepKeyOctets() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;

protected:
    void installCipher(int cipherId) override;

    std::unique_ptr<LaBc> cipher2;  // carries the second half of the key
};
