#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/des_kernel.h"
#include "lasym/labc.h"

// True when any of `keyCount` consecutive 8-octet keys is one of the 4 weak
// or 12 semi-weak DES keys; the parity bit (low bit) of every octet is ignored.
bool laDesIsWeakKey(const LaOctet *keys, unsigned int keyCount);
// True when each of the 8 x `keyCount` octets has an odd number of one bits.
bool laDesHasOddParity(const LaOctet *keys, unsigned int keyCount);
// Sets the low bit of each of the 8 x `keyCount` octets for odd parity.
void laDesSetOddParity(LaOctet *keys, unsigned int keyCount);

// Single DES (FIPS 46-3): 8-octet block and key, one key schedule.
// Weak and semi-weak keys are refused by default; the parity check is off
// by default.
class LaDes : public LaBc {
public:
    LaDes() = default;
    LaDes(const LaDes &other) = default;
    LaDes &operator=(const LaDes &other) = default;
    ~LaDes() override;

    // A full copy: the clone encrypts at once with the same key.
    LaBc *clone() const override;
    unsigned int getId() const override { return LA_BC_DES; }
    const char *getName() const override { return "DES"; }
    unsigned int getBlockOctets() const override { return 8; }
    unsigned int getMinKeyOctets() const override { return 8; }
    unsigned int getMaxKeyOctets() const override { return 8; }
    unsigned int getStepKeyOctets() const override { return 0; }
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    void _encryptBlock(const LaOctet *input, LaOctet *output) override;
    void _decryptBlock(const LaOctet *input, LaOctet *output) override;
    bool hasSeparateDecryptionKey() const override { return false; }

    // The checks of the next setKey. The triple forms read only the weak-key check.
    void setCheckParity(bool on) noexcept { checkParity = on ? 1 : 0; }
    void setCheckWeakKeys(bool on) noexcept { checkWeakKeys = on ? 1 : 0; }

protected:
    void _setKey(const LaOctet *key, unsigned int keyOctets) override;
    void _expandKey() override;

    // Stores an accepted key into `key`.
    void storeKey(const LaOctet *externalKey, unsigned int keyOctets);

    LaOctet checkParity = 0;
    LaOctet checkWeakKeys = 1;
    std::uint32_t schedule[LA_DES_SCHEDULE_WORDS] = {};
};
