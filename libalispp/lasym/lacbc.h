#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/latypes.h"
#include "lasym/labc.h"
#include "lasym/labcblockmode.h"

// Cipher block chaining mode (ISO/IEC 10116) with padding. The IV must
// have at least a block; its first block starts the chain. Decryption keeps
// the last complete block for finish unless there is no padding.
class LaCbc : public LaBcBlockMode {
public:
    // AES, padding 0 (PKCS#7).
    LaCbc();
    // A clone of `cipher`, or a new cipher of the identifier (laBcCreateObject);
    // no key set flag, no session.
    LaCbc(const LaBc &cipher, int padding);
    LaCbc(int cipherId, int padding);

    // Same cipher (cloned), padding, buffers and chaining block; needs setKey and init.
    LaCbc *clone() const override;
    void init(int direction, const LaOctet *iv, unsigned int ivOctets) override;
    unsigned int step(const LaOctet *input, unsigned int inputOctets, LaOctet *output) override;
    unsigned int finish(LaOctet *output) override;

    unsigned int getIvOctets() const override { return blockOctets; }
    unsigned int getId() const override { return 0; }
    const char *getName() const override { return "CBC"; }
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;

protected:
    LaCbc(const LaCbc &other) = default;
    template <class T, class... Args>
    friend T *laNewObject(const char *file, const char *line, Args &&...args);

    void encryptBuffered(LaOctet *output) override;
    void decryptBuffered(LaOctet *output) override;
    void encryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) override;
    void decryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) override;
    bool holdsBackLastBlock() const override { return padding != LA_SYM_PAD_NONE; }
    void resizeBuffers(unsigned int newBlockOctets) override;

    // The IV after init, then the last ciphertext block.
    LaOctMem chain;
};
