#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/des_kernel.h"
#include "lasym/lades.h"

// The three-key DES kernels shared by LaTdes, LaDesEee and LaDesXeeex: one
// pass of 48 rounds through the schedules of K1, K2 and K3 (in reverse for
// decryption), with IP at the start and FP at the end only.
class LaDesTriple : public LaDes {
public:
    LaDesTriple(const LaDesTriple &) = delete;
    LaDesTriple &operator=(const LaDesTriple &) = delete;
    ~LaDesTriple() override;

    unsigned int getMinKeyOctets() const override { return 24; }
    unsigned int getMaxKeyOctets() const override { return 24; }
    void _encryptBlock(const LaOctet *input, LaOctet *output) override;
    void _decryptBlock(const LaOctet *input, LaOctet *output) override;

protected:
    LaDesTriple() = default;

    // Whether the weak-key check refuses one of the three DES keys at `keys`.
    bool refusesKeys(const LaOctet *keys) const;
    // The schedules of the three DES keys at `keys`; with `reverseMiddle` the
    // K2 subkeys run in decryption order (E-D-E), otherwise E-E-E.
    void expandSchedules(const LaOctet *keys, bool reverseMiddle);

    std::uint32_t schedules[3 * LA_DES_SCHEDULE_WORDS] = {};
};
