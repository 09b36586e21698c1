/*
 * Declares MD5 as a LaDhf64 hash with four chaining words. The overrides give the starting words,
 * the block compression and the identity; a copy is made member by member, and clone() builds on
 * that.
 */
#pragma once

#include <cstdint>

#include "lahash/ladhf64.h"

// MD5 (RFC 1321).
class LaMd5 : public LaDhf64<4, false> {
public:
    LaMd5();
    LaMd5(const LaMd5 &other) = default;
    LaMd5 &operator=(const LaMd5 &other) = default;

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
