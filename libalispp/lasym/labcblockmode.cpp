/*
 * Cuts a stream of input into cipher blocks for a mode that supplies the transforms. startSession
 * sets the direction and empties the buffer; stepBlocks then completes the buffered block, sends
 * further whole blocks from input to output and keeps the rest in `block`, counted by `pending`.
 * finishEncrypt pads that rest into a last block, while finishDecrypt decrypts the held block and
 * strips its padding.
 */
#include "lasym/labcblockmode.h"

#include <cstdint>
#include <cstring>

namespace {

// The addresses are compared as integers because `<` on pointers into different arrays has no
// specified result. Ranges that merely touch count as disjoint.
bool disjoint(const LaOctet *a, const LaOctet *b, std::size_t octets) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x + octets <= y || y + octets <= x;
}

}  // namespace

LaBcBlockMode::LaBcBlockMode(LaBc *ownedCipher, int padding)
    : LaBcEnc(ownedCipher, padding), block(blockOctets) {}

void LaBcBlockMode::startSession(int newDirection) {
    direction = newDirection;
    pending = 0;
    sessionStarted = 1;
}

// Only the first output block is tested against the whole input; stepBlocks copes with later
// output blocks that reach into it. With `output` == `input` and a nonzero length the result is
// true.
bool LaBcBlockMode::overlaps(const LaOctet *input, unsigned int inputOctets,
                             const LaOctet *output) const {
    const auto in = reinterpret_cast<std::uintptr_t>(input);
    const auto out = reinterpret_cast<std::uintptr_t>(output);
    return out < in + inputOctets && in < out + blockOctets;
}

void LaBcBlockMode::transformBuffered(LaOctet *output) {
    if (encrypting()) {
        encryptBuffered(output);
    } else {
        decryptBuffered(output);
    }
}

void LaBcBlockMode::transformRun(const LaOctet *input, LaOctet *output, std::size_t blocks) {
    if (encrypting()) {
        encryptRun(input, output, blocks);
    } else {
        decryptRun(input, output, blocks);
    }
}

unsigned int LaBcBlockMode::stepBlocks(const LaOctet *input, unsigned int inputOctets,
                                       LaOctet *output) {
    const std::size_t b = blockOctets;
    const std::size_t total = std::size_t{pending} + inputOctets;
    std::size_t blocks = total / b;
    // The last complete block may carry the padding, so it waits for finish. With 16-octet blocks,
    // an empty buffer and 32 octets, `blocks` drops from 2 to 1 and `pending` ends at 16; 10 more
    // octets then give a total of 26, a `fill` of 0 and one block out.
    if (!encrypting() && total % b == 0 && holdsBackLastBlock()) --blocks;
    LaOctet *buf = block.getBuffer();
    if (blocks == 0) {
        std::memcpy(buf + pending, input, inputOctets);
        pending += inputOctets;
        return 0;
    }
    const unsigned int written = static_cast<unsigned int>(blocks * b);
    // The first block goes through the buffer and the checked cipher
    // operation, which also makes sure the schedule is there.
    const std::size_t fill = b - pending;
    std::memcpy(buf + pending, input, fill);
    input += fill;
    transformBuffered(output);
    output += b;
    --blocks;
    while (blocks > 0) {
        if (disjoint(input, output, blocks * b)) {
            transformRun(input, output, blocks);
            input += blocks * b;
            output += blocks * b;
            break;
        }
        // Output that runs into the input is produced block by block, each
        // block copied out before its result is written.
        std::memcpy(buf, input, b);
        transformBuffered(output);
        input += b;
        output += b;
        --blocks;
    }
    pending = static_cast<std::uint32_t>(total - written);
    std::memcpy(buf, input, pending);
    return written;
}

bool LaBcBlockMode::canFinishEncrypt() const noexcept {
    return padding != LA_SYM_PAD_NONE || pending == 0;
}

bool LaBcBlockMode::canFinishDecrypt() const noexcept {
    return pending == blockOctets || (padding == LA_SYM_PAD_NONE && pending == 0);
}

unsigned int LaBcBlockMode::finishEncrypt(LaOctet *output) {
    // canFinishEncrypt has ruled out a remainder here, so there is nothing left to write.
    if (padding == LA_SYM_PAD_NONE) return 0;
    laSymEncPad(padding, block.getBuffer(), blockOctets, pending);
    encryptBuffered(output);
    pending = 0;
    return blockOctets;
}

unsigned int LaBcBlockMode::finishDecrypt(LaOctet *output) {
    if (pending == 0) return 0;
    // Decrypted into the buffer itself, so that only data octets reach the output.
    decryptBuffered(block.getBuffer());
    const unsigned int n = laSymEncUnpad(padding, block.getBuffer(), blockOctets);
    std::memcpy(output, block.getBuffer(), n);
    pending = 0;
    return n;
}

void LaBcBlockMode::resizeBuffers(unsigned int newBlockOctets) {
    block.setLength(newBlockOctets);
    pending = 0;
}
