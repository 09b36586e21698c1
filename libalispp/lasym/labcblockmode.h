#pragma once

#include <cstddef>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/latypes.h"
#include "lasym/lasymenc.h"

// Block-wise buffering shared by the ECB and CBC modes: input of any length
// is cut into whole blocks that go straight from the caller's input to the
// caller's output; only a partial (or, when decrypting, a held-back) block
// is kept in the block buffer. The modes supply the block transforms and
// their own throw sites.
class LaBcBlockMode : public LaBcEnc {
public:
    unsigned int getBlockOctets() const override { return blockOctets; }

protected:
    LaBcBlockMode(LaBc *ownedCipher, int padding);
    // Buffers and counts copied; no key set flag and no session.
    LaBcBlockMode(const LaBcBlockMode &other) = default;

    // direction := `direction`, nothing pending, session started.
    void startSession(int direction);
    // The overlap rule of step: output < input + inputOctets and
    // input < output + block octets.
    bool overlaps(const LaOctet *input, unsigned int inputOctets, const LaOctet *output) const;
    // The buffering of step once its checks have passed.
    unsigned int stepBlocks(const LaOctet *input, unsigned int inputOctets, LaOctet *output);

    bool encrypting() const noexcept { return direction == 0; }
    // Whether finish can complete: encryption without padding needs nothing
    // pending; decryption needs a full block (or, without padding, nothing).
    bool canFinishEncrypt() const noexcept;
    bool canFinishDecrypt() const noexcept;
    // The last block of the message (call only when canFinish... holds).
    unsigned int finishEncrypt(LaOctet *output);
    unsigned int finishDecrypt(LaOctet *output);

    void resizeBuffers(unsigned int newBlockOctets) override;

    // Transform of the full block buffer into `output`, through the checked
    // single-block operations of the cipher (they throw without a key).
    virtual void encryptBuffered(LaOctet *output) = 0;
    virtual void decryptBuffered(LaOctet *output) = 0;
    // Transform of `blocks` whole blocks from `input` to `output` (disjoint
    // runs) through the bulk kernels; the schedule is already expanded.
    virtual void encryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) = 0;
    virtual void decryptRun(const LaOctet *input, LaOctet *output, std::size_t blocks) = 0;
    // Whether decryption keeps the last complete block for finish.
    virtual bool holdsBackLastBlock() const = 0;

    // The block buffer and the number of octets held in it (the free room
    // is the block length less these).
    LaOctMem block;
    std::uint32_t pending = 0;

private:
    void transformBuffered(LaOctet *output);
    void transformRun(const LaOctet *input, LaOctet *output, std::size_t blocks);
};
