#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/labc.h"
#include "lasym/labcblockmode.h"

// Electronic codebook mode (ISO/IEC 10116) with padding. The IV is ignored.
// Decryption always keeps the last complete block for finish.
class LaEcb : public LaBcBlockMode {
public:
    // A clone of `cipher`, or a new cipher of the identifier (laBcCreateObject);
    // no key set flag, no session.
    LaEcb(const LaBc &cipher, int padding);
    LaEcb(int cipherId, int padding);

    // Same cipher (cloned), padding and buffers; needs setKey and init.
    LaEcb *clone() const override;
    void init(int direction, const LaOctet *iv, unsigned int ivOctets) override;
    unsigned int step(const LaOctet *input, unsigned int inputOctets, LaOctet *output) override;
    unsigned int finish(LaOctet *output) override;

    unsigned int getIvOctets() const override { return 0; }
    unsigned int getId() const override { return 2; }
    const char *getName() const override { return "ECB"; }
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;

protected:
    LaEcb(const LaEcb &other) = default;
    template <class T, class... Args>
    friend T *laNewObject(const char *file, const char *line, Args &&...args);

    void encryptBuffered(LaOctet *output) override;
    void decryptBuffered(LaOctet *output) override;
    void encryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) override;
    void decryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) override;
    bool holdsBackLastBlock() const override { return true; }
};
