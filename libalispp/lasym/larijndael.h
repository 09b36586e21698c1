#pragma once

#include <cstddef>
#include <cstdint>

#include "lasym/labc.h"

struct LaAesKernels;

// Rijndael with a block of 4 to 8 32-bit words and keys of 16 to 32 octets
// in steps of 4. Words hold four octets little-endian (octet 4i is the low
// octet of word i); state word j is column j. Separate encryption and
// decryption schedules (the equivalent inverse cipher).
class LaRijndael : public LaBc {
public:
    // Block length in words, 4 to 8 (LaArgumentRangeException otherwise).
    explicit LaRijndael(unsigned int blockWords);
    LaRijndael(const LaRijndael &other) = default;
    LaRijndael &operator=(const LaRijndael &other) = default;
    ~LaRijndael() override;

    LaBc *clone() const override;
    unsigned int getId() const override;
    const char *getName() const override;
    unsigned int getBlockOctets() const override;
    unsigned int getMinKeyOctets() const override;
    unsigned int getMaxKeyOctets() const override;
    unsigned int getStepKeyOctets() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    void _encryptBlock(const LaOctet *input, LaOctet *output) override;
    void _decryptBlock(const LaOctet *input, LaOctet *output) override;
    bool hasSeparateDecryptionKey() const override;

    // Number of rounds of the present key (0 before the first key).
    unsigned int getRounds() const noexcept { return Nr; }
    // The expanded schedules: Nb x (Nr + 1) words, round key r at words
    // r x Nb .. r x Nb + Nb - 1. Decryption round key r is encryption round
    // key Nr - r, passed through InvMixColumns except for r = 0 and r = Nr.
    // With Nb = 4 on a little-endian host the octets of round key r are,
    // in memory order, those AESENC / AESDEC take. Valid once expanded.
    const std::uint32_t *encryptionRoundKeys() const noexcept { return encSchedule; }
    const std::uint32_t *decryptionRoundKeys() const noexcept { return decSchedule; }

protected:
    void _setKey(const LaOctet *externalKey, unsigned int keyOctets) override;
    void _expandEncryptionKey() override;
    void _expandDecryptionKey() override;

    static constexpr unsigned int MAX_SCHEDULE_WORDS = 120;
    static constexpr unsigned int MAX_BLOCK_WORDS = 8;

    unsigned int Nb;
    unsigned int Nr = 0;
    unsigned int Nk = 0;
    std::uint32_t encSchedule[MAX_SCHEDULE_WORDS] = {};
    std::uint32_t decSchedule[MAX_SCHEDULE_WORDS] = {};

private:
    // One generic round function for both directions.
    void cryptBlock(const std::uint32_t *schedule, const unsigned int *offsets, bool decrypt,
                    const LaOctet *input, LaOctet *output);

    // Every state word j is held at j and j + Nb, so the row shift needs no
    // reduction modulo Nb; the two buffers swap roles each round.
    std::uint32_t state[2][2 * MAX_BLOCK_WORDS] = {};
    // Row-shift offsets C1, C2, C3 and Nb - C1, Nb - C2, Nb - C3.
    unsigned int encOffsets[3];
    unsigned int decOffsets[3];
};

// AES (FIPS 197): Rijndael with a block of 4 words and keys of 16, 24 and
// 32 octets, with fixed-block kernels. Uses AES-NI (and VAES for the bulk
// kernels) when the processor has it, else table-driven kernels; both give
// the same results.
class LaAes : public LaRijndael {
public:
    LaAes();
    LaAes(const LaAes &other) = default;
    LaAes &operator=(const LaAes &other) = default;
    ~LaAes() override = default;

    LaBc *clone() const override;
    unsigned int getId() const override;
    const char *getName() const override;
    unsigned int getBlockOctets() const override;
    unsigned int getMinKeyOctets() const override;
    unsigned int getMaxKeyOctets() const override;
    unsigned int getStepKeyOctets() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    void _encryptBlock(const LaOctet *input, LaOctet *output) override;
    void _decryptBlock(const LaOctet *input, LaOctet *output) override;

    void _encryptBlocks(const LaOctet *in, LaOctet *out, std::size_t blocks) override;
    void _decryptBlocks(const LaOctet *in, LaOctet *out, std::size_t blocks) override;
    void _cbcEncryptBlocks(LaOctet *iv, const LaOctet *in, LaOctet *out, std::size_t blocks) override;
    void _cbcDecryptBlocks(LaOctet *iv, const LaOctet *in, LaOctet *out, std::size_t blocks) override;
    void _ctr32EncryptBlocks(LaOctet *counter, const LaOctet *in, LaOctet *out,
                             std::size_t blocks) override;
    bool _gcmCryptBlocks(bool decrypt, LaOctet *counter, const LaGhashTable &table, LaOctet *y,
                         const LaOctet *in, LaOctet *out, std::size_t blocks) override;

private:
    const LaAesKernels *kernels;
};
