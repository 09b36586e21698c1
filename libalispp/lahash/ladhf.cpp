/*
 * Runs the session and buffering of block hashes: init resets the state, step feeds absorb, and
 * finish has the concrete class pad and write the digest. absorb cuts the input into whole blocks
 * for processBlocks and keeps the rest in block until more data or finish arrives.
 */
#include "lahash/ladhf.h"

#include <cstring>

#include "labasic/laexception.h"

LaDhf::LaDhf() = default;

LaDhf::~LaDhf() = default;

void LaDhf::init() {
    LaHash::init();
    initState();
    buffered = 0;
    blockOctets = getBlockOctets();
    processing = true;
    ready = false;
}

void LaDhf::step(const LaOctet *data, unsigned int octets) {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaDhf::step");
    absorb(data, octets);
}

void LaDhf::absorb(const LaOctet *data, unsigned int octets) {
    // With 64-octet blocks, 60 octets waiting and 70 arriving, 4 complete the buffer, 64 go
    // straight from data and 2 are kept. So buffered stays below blockOctets between calls.
    if (buffered > 0 && octets >= blockOctets - buffered) {
        const unsigned int fill = blockOctets - buffered;
        std::memcpy(block.getBuffer() + buffered, data, fill);
        processBlock(block.getBuffer());
        buffered = 0;
        data += fill;
        octets -= fill;
    }
    if (octets >= blockOctets) {
        const unsigned int whole = octets / blockOctets;
        processBlocks(data, whole);
        data += std::size_t(whole) * blockOctets;
        octets -= whole * blockOctets;
    }
    if (octets > 0) {
        std::memcpy(block.getBuffer() + buffered, data, octets);
        buffered += octets;
    }
}

void LaDhf::finish() {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaDhf::finish");
    finalBlock();
    processing = false;
    ready = true;
}

void LaDhf::hash(const LaOctet *data, unsigned int octets) {
    init();
    step(data, octets);
    finish();
}

int LaDhf::getRevision() const { return 1; }

const char *LaDhf::getType() const { return "DHF"; }

// A concrete class must override this, since absorb divides by the value.
unsigned int LaDhf::getBlockOctets() const { return 0; }

void LaDhf::initState() {}

void LaDhf::processBlocks(const LaOctet *blocks, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) processBlock(blocks + i * blockOctets);
}
