#pragma once

#include "labasic/latypes.h"
#include "lasym/lacbcmac.h"

// AES-CMAC (NIST SP 800-38B, RFC 4493) with keys of 128, 192 or 256 bits.
// The last 1 to 16 octets stepped are held back until finish, which pads
// them (or not) and masks them with a subkey before the last CBC step.
class LaAesCmac : public LaCbcMac {
public:
    static constexpr unsigned int AES_BLOCK = 16;

    LaAesCmac();
    LaAesCmac(const LaAesCmac &other);
    ~LaAesCmac() override;

    LaAesCmac *clone() const override;
    void setKey(const LaOctet *key, unsigned int keyOctets) override;
    void init() override;
    void init(unsigned int messageOctets) override;
    void step(const LaOctet *data, unsigned int octets) override;
    void finish() override;
    unsigned int getId() const override;
    const char *getName() const override;
    unsigned int getMacOctets() const override;
    unsigned int getMinKeyOctets() const override;
    unsigned int getMaxKeyOctets() const override;
    unsigned int getStepKeyOctets() const override;

protected:
    // Only AES: the subkeys and the held-back block are 16 octets.
    void installCipher(int cipherId) override;

private:
    LaOctet k1[AES_BLOCK] = {};
    LaOctet k2[AES_BLOCK] = {};
    unsigned int lastPending = 0;
    LaOctet lastBlock[AES_BLOCK] = {};
};
