/*
 * Drives a SHA-2 message from init() through step() to finish(), with compress() and writeDigest()
 * left to the subclasses. Whole blocks are counted as they are compressed, and the octets still
 * buffered are added at the end, so bitCount holds the full message length when the padding is
 * written.
 */
#include "lahash/lasha2fam.h"

#include "labasic/laexception.h"
#include "lahash/lapad.h"

LaSHA2Family::LaSHA2Family(unsigned int lengthFieldOctets) : lengthFieldOctets(lengthFieldOctets) {}

void LaSHA2Family::init() {
    LaDhf::init();
    bitCount = 0;
}

void LaSHA2Family::step(const LaOctet *data, unsigned int octets) {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaSHA2Family::step");
    absorb(data, octets);
}

void LaSHA2Family::finish() { finish(0, 0); }

void LaSHA2Family::finish(LaOctet lastOctet, unsigned int bitsLeft) {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaSHA2Family::finish");
    if (bitsLeft > 7) LA_THROW(LaFsmException, "bitsLeft musi być z przedziału <0,7>", "LaSHA2Family::finish");
    finalBlock(lastOctet, bitsLeft);
    processing = false;
    ready = true;
}

void LaSHA2Family::hash(const LaOctet *data, unsigned int octets) { hash(data, octets, 0); }

void LaSHA2Family::hash(const LaOctet *data, unsigned int octets, unsigned int bitsLeft) {
    // Without this check octets - 1 would wrap round to the largest unsigned value.
    if (bitsLeft > 0 && octets == 0)
        LA_THROW(LaArgumentRangeException, "Brak oktetu z ostatnimi bitami wiadomości.", "LaSHA2Family::hash");
    init();
    if (bitsLeft > 0) {
        step(data, octets - 1);
        finish(data[octets - 1], bitsLeft);
    } else {
        step(data, octets);
        finish(0, 0);
    }
}

void LaSHA2Family::processBlock(const LaOctet *data) { processBlocks(data, 1); }

void LaSHA2Family::processBlocks(const LaOctet *blocks, std::size_t count) {
    compress(blocks, count);
    // The cast makes the product 64 bits wide.
    bitCount += 8 * std::uint64_t(blockOctets) * count;
}

void LaSHA2Family::finalBlock() { finalBlock(0, 0); }

void LaSHA2Family::finalBlock(LaOctet lastOctet, unsigned int bitsLeft) {
    bitCount += 8 * std::uint64_t(buffered);
    LaOctet padOctet = 0x80;
    // For 3 bits of 0xaf, the mask keeps 0xa0 and the 1 bit adds 0x10, giving 0xb0.
    if (bitsLeft > 0) {
        // The top `bitsLeft` bits of the last octet, then the 1 bit.
        padOctet = LaOctet((lastOctet & ~(0xff >> bitsLeft)) | (0x80 >> bitsLeft));
        bitCount += bitsLeft;
    }
    // Calls compress() and not processBlocks(), so padding is never counted as message.
    laPadFinalBlock(block.getBuffer(), blockOctets, buffered, padOctet, lengthFieldOctets, bitCount, true,
                    [this](const LaOctet *b) { compress(b, 1); });
    writeDigest();
}
