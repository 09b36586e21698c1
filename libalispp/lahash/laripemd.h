/*
 * Declares the two RIPEMD hashes as siblings on LaDhf64, with four chaining words for RIPEMD-128
 * and five for RIPEMD-160. Neither derives from the other, so each has its own starting words,
 * identity and approval rule, although both compressBlocks overrides lead to the same template.
 * The chaining words are not declared here but come from the base, and initState() must set them
 * before any block is compressed.
 */
#pragma once

#include <cstdint>

#include "lahash/ladhf64.h"

// RIPEMD-128 (ISO/IEC 10118-3).
class LaRipemd128 : public LaDhf64<4, false> {
public:
    LaRipemd128();
    LaRipemd128(const LaRipemd128 &other) = default;
    LaRipemd128 &operator=(const LaRipemd128 &other) = default;

    LaHash *clone() const override;
    bool isApproved() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    unsigned int getHashOctets() const override;

protected:
    void initState() override;
    void compressBlocks(const LaOctet *blocks, std::size_t count) override;
};

// RIPEMD-160 (ISO/IEC 10118-3).
class LaRipemd160 : public LaDhf64<5, false> {
public:
    LaRipemd160();
    LaRipemd160(const LaRipemd160 &other) = default;
    LaRipemd160 &operator=(const LaRipemd160 &other) = default;

    LaHash *clone() const override;
    bool isApproved() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    unsigned int getHashOctets() const override;

protected:
    void initState() override;
    void compressBlocks(const LaOctet *blocks, std::size_t count) override;
};
