#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/labc.h"

// RC2 (RFC 2268): 8-octet block, keys of 1 to 128 octets, and an effective
// key length in bits (1 to 1024) that may be shorter than the key.
class LaRc2 : public LaBc {
public:
    LaRc2() = default;
    LaRc2(const LaRc2 &other) = default;
    LaRc2 &operator=(const LaRc2 &other) = default;
    ~LaRc2() override;

    // A full copy: key, flags, effective key bits and expanded key.
    LaBc *clone() const override;
    // Effective key bits := 8 x externalKeyOctets.
    void setKey(const LaOctet *externalKey, unsigned int externalKeyOctets,
                LaKeyExpansionOption expOption) override;
    // Effective key bits as given (1 to 1024; others throw LaBadKeyLengthException).
    void setKey(const LaOctet *externalKey, unsigned int externalKeyOctets,
                unsigned int externalEffKeyBits, LaKeyExpansionOption expOption);

    unsigned int getId() const override { return LA_BC_RC2; }
    const char *getName() const override { return "RC2"; }
    unsigned int getBlockOctets() const override { return 8; }
    unsigned int getMinKeyOctets() const override { return 1; }
    unsigned int getMaxKeyOctets() const override { return 128; }
    unsigned int getStepKeyOctets() const override { return 0; }
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    void _encryptBlock(const LaOctet *input, LaOctet *output) override;
    void _decryptBlock(const LaOctet *input, LaOctet *output) override;
    bool hasSeparateDecryptionKey() const override { return false; }

protected:
    // The key is stored by setKey itself.
    void _setKey(const LaOctet *, unsigned int) override {}
    void _expandKey() override;

    std::uint32_t effectiveKeyBits = 0;
    std::uint16_t K[64] = {};
};
