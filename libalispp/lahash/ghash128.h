#pragma once

#include <cstddef>
#include <cstdint>

#include "lahash/ladhf.h"

struct LaGhashKernels;

// The multiplication data of one hash subkey H. The table-driven routine
// reads `entries`, the carry-less routines read `powers`; each fills only
// its own part (setKey of the chosen routine).
struct LaGhashTable {
    // entries[j][b] = b(x) * x^(8j) * H in GCM's field and bit order (the
    // top bit of b is the coefficient of x^0), its 16 octets in block
    // order held in two 64-bit words.
    alignas(64) std::uint64_t entries[16][256][2];
    // powers[i] = H^(16 - i) in the form the carry-less routines use.
    alignas(64) std::uint64_t powers[16][2];
};

// GHASH of GCM (NIST SP 800-38D) as a hash: keyed by H (setKey), it absorbs
// additional data (stepAAD, finishAAD), then data (step), and its 16-octet
// digest is GHASH_H(A || 0^v || D || 0^u || [len(A)]64 || [len(D)]64).
// The running value Y is kept in `digest`.
class LaGhash128 : public LaDhf {
public:
    // Keyless: setKey comes before the first init.
    LaGhash128();
    // Copies everything, the table and both lengths included.
    LaGhash128(const LaGhash128 &other) = default;
    ~LaGhash128() override;

    // Takes the 16 octets of H and fills the table for them; usable again
    // at any time for a new H.
    void setKey(const LaOctet *h);
    // Additional data; needs an open session.
    void stepAAD(const LaOctet *aad, unsigned int aadOctets);
    // Closes the additional data with zero padding; after the last stepAAD,
    // before the first step.
    void finishAAD(void);

    // For a mode that hashes whole data blocks in its own routine (GCM on
    // AES-NI): true between whole blocks of an open session, when the table
    // holds the carry-less powers (the routine chosen reads them).
    bool takesStitchedBlocks() const;
    const LaGhashTable &getTable() const { return table; }
    // The running value Y, 16 octets.
    LaOctet *runningValue() { return digest.getBuffer(); }
    // Counts `count` data blocks hashed by such a routine.
    void countDataBlocks(std::size_t count) { dataBits += 128 * std::uint64_t{count}; }

    LaHash *clone() const override;
    bool isApproved() const override;
    void init() override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    unsigned int getHashOctets() const override;
    unsigned int getBlockOctets() const override;

protected:
    void processBlock(const LaOctet *block) override;
    void processBlocks(const LaOctet *blocks, std::size_t count) override;
    void finalBlock() override;

    // Y = (Y xor B) * H for each of `count` blocks B.
    void absorbBlocks(const LaOctet *blocks, std::size_t count);
    // Zero-pads the buffered octets and absorbs them as one block.
    void absorbPartialBlock();

    // The entries are released without a separate wipe; the powers are wiped.
    LaGhashTable table;
    std::uint64_t aadBits = 0;
    std::uint64_t dataBits = 0;
    const LaGhashKernels *kernels;
};

// x = x * H in place, from the table-driven entries: the XOR of the 16
// entries [j][x_j].
void laGhashMulH(const LaGhashTable &table, LaOctet *x);
