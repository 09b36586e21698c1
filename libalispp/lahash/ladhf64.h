#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/lasecure.h"
#include "lahash/ladhf.h"
#include "lahash/laendian.h"
#include "lahash/lapad.h"

// Iterated hash of 64-octet blocks with `Words` 32-bit chaining words and a
// 64-bit octet count, the length field and the digest words big- or
// little-endian (SHA-1; MD5 and RIPEMD). The chaining words and counts are
// wiped on destruction.
template <unsigned int Words, bool BigEndian>
class LaDhf64 : public LaDhf {
public:
    ~LaDhf64() override {
        laSecureZero(stateWords, sizeof stateWords);
        laSecureZero(&countLow, sizeof countLow);
        laSecureZero(&countHigh, sizeof countHigh);
    }

    unsigned int getBlockOctets() const override { return 64; }

protected:
    explicit LaDhf64(unsigned int digestOctets) {
        digest.setLength(digestOctets);
        block.setLength(64);
    }
    LaDhf64(const LaDhf64 &other) = default;

    // The compression of `count` consecutive 64-octet blocks into stateWords.
    virtual void compressBlocks(const LaOctet *blocks, std::size_t count) = 0;

    void processBlock(const LaOctet *data) override { processBlocks(data, 1); }

    void processBlocks(const LaOctet *blocks, std::size_t count) override {
        compressBlocks(blocks, count);
        addToCount(64 * std::uint64_t(count));
    }

    void finalBlock() override {
        addToCount(buffered);
        const std::uint64_t bits = ((std::uint64_t(countHigh) << 32) | countLow) << 3;
        laPadFinalBlock(block.getBuffer(), 64, buffered, 0x80, 8, bits, BigEndian,
                        [this](const LaOctet *b) { compressBlocks(b, 1); });
        LaOctet *out = digest.getBuffer();
        if constexpr (BigEndian) {
            laStoreBE32(out, stateWords, getHashOctets());
        } else {
            for (unsigned int i = 0; i < getHashOctets() / 4; ++i) laStoreLE32(out + 4 * i, stateWords[i]);
        }
    }

    void resetCounts() { countLow = countHigh = 0; }

    std::uint32_t stateWords[Words] = {};
    std::uint32_t countLow = 0;   // octets processed, low half
    std::uint32_t countHigh = 0;  // octets processed, high half

private:
    void addToCount(std::uint64_t octets) {
        const std::uint64_t total = ((std::uint64_t(countHigh) << 32) | countLow) + octets;
        countLow = std::uint32_t(total);
        countHigh = std::uint32_t(total >> 32);
    }
};
