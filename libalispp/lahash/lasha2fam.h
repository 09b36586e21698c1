#pragma once

#include <cstdint>

#include "lahash/ladhf.h"
#include "lahash/laendian.h"

// The SHA-2 family (FIPS 180-4). A message may end in a partial octet: the
// last octet carries 1 to 7 final message bits in its top positions.
class LaSHA2Family : public LaDhf {
public:
    using LaDhf::finish;
    using LaDhf::hash;

    void init() override;
    void step(const LaOctet *data, unsigned int octets) override;
    // finish(0, 0).
    void finish() override;
    // Ends the message with `bitsLeft` (0 to 7) further bits, the top bits of `lastOctet`.
    void finish(LaOctet lastOctet, unsigned int bitsLeft);
    // hash(data, octets, 0).
    void hash(const LaOctet *data, unsigned int octets) override;
    // A message of 8 * (octets - 1) + bitsLeft bits when bitsLeft > 0 (the
    // last octet carries the bits in its top positions), else of 8 * octets.
    void hash(const LaOctet *data, unsigned int octets, unsigned int bitsLeft);

protected:
    explicit LaSHA2Family(unsigned int lengthFieldOctets);
    LaSHA2Family(const LaSHA2Family &other) = default;
    LaSHA2Family &operator=(const LaSHA2Family &other) = default;

    void processBlock(const LaOctet *block) override;
    void processBlocks(const LaOctet *blocks, std::size_t count) override;
    void finalBlock() override;

    // The compression of `count` consecutive blocks into the chaining words.
    virtual void compress(const LaOctet *blocks, std::size_t count) = 0;
    // The first getHashOctets() octets of the chaining words into `digest`.
    virtual void writeDigest() = 0;
    // Padding with `bitsLeft` extra message bits, the top bits of `lastOctet`.
    virtual void finalBlock(LaOctet lastOctet, unsigned int bitsLeft);

    unsigned int lengthFieldOctets;  // 8 (SHA-224/256) or 16 (SHA-384/512)
    std::uint64_t bitCount = 0;      // message bits processed
};

// SHA-256; the compression uses the processor's SHA extensions when present.
class LaSha256 : public LaSHA2Family {
public:
    LaSha256();
    LaSha256(const LaSha256 &other) = default;
    LaSha256 &operator=(const LaSha256 &other) = default;

    LaHash *clone() const override;
    bool isApproved() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    unsigned int getHashOctets() const override;
    unsigned int getBlockOctets() const override;

protected:
    void initState() override;
    void compress(const LaOctet *blocks, std::size_t count) override;
    void writeDigest() override;

    std::uint32_t stateWords[8] = {};
};

class LaSha224 : public LaSha256 {
public:
    LaSha224();
    LaSha224(const LaSha224 &other) = default;
    LaSha224 &operator=(const LaSha224 &other) = default;

    LaHash *clone() const override;
    bool isApproved() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    unsigned int getHashOctets() const override;

protected:
    void initState() override;
};

class LaSha512 : public LaSHA2Family {
public:
    LaSha512();
    LaSha512(const LaSha512 &other) = default;
    LaSha512 &operator=(const LaSha512 &other) = default;

    LaHash *clone() const override;
    bool isApproved() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    unsigned int getHashOctets() const override;
    unsigned int getBlockOctets() const override;

protected:
    void initState() override;
    void compress(const LaOctet *blocks, std::size_t count) override;
    void writeDigest() override;

    std::uint64_t stateWords[8] = {};
};

class LaSha384 : public LaSha512 {
public:
    LaSha384();
    LaSha384(const LaSha384 &other) = default;
    LaSha384 &operator=(const LaSha384 &other) = default;

    LaHash *clone() const override;
    bool isApproved() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    unsigned int getHashOctets() const override;

protected:
    void initState() override;
};
