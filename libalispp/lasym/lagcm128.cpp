/*
 * Authenticated encryption in GCM: data is combined with a counter keystream while GHASH digests
 * the ciphertext. init derives the hash key and the starting counter and puts E_K(J0) into tag;
 * associated data goes straight to GHASH, step handles the message, and finish XORs the GHASH
 * result into tag. The tag is therefore meaningful only after finish. Direction 0 encrypts and any
 * other value decrypts. Input short of a block waits in partialBlock until more arrives or finish
 * is called.
 */
#include "lasym/lagcm128.h"

#include <algorithm>
#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"

namespace {

constexpr unsigned int BLOCK = 16;
constexpr unsigned int STANDARD_IV_OCTETS = 12;
// Blocks encrypted before their GHASH, so that both passes find them in the cache.
constexpr std::size_t CHUNK_BLOCKS = 128;

bool overlaps(const LaOctet *input, unsigned int inputOctets, const LaOctet *output) {
    const auto in = reinterpret_cast<std::uintptr_t>(input);
    const auto out = reinterpret_cast<std::uintptr_t>(output);
    // Two ranges meet when each starts before the other ends, so equal pointers with some input
    // count as overlap. Addresses are compared as integers because ordering pointers into
    // different arrays is unspecified.
    return out < in + inputOctets && in < out + BLOCK;
}

}  // namespace

LaGcm128::LaGcm128()
    : partialBlock(BLOCK), H(BLOCK), tag(BLOCK), counterBlock(BLOCK), ghash(LA_NEW_OBJECT(LaGhash128)) {
    partialBlock.clear();
    H.clear();  // the new GHASH table is that of H = 0
    tag.clear();
    counterBlock.clear();
}

// ghash is a raw owning pointer and is cloned, since a shared one would be deleted by both
// destructors.
LaGcm128::LaGcm128(const LaGcm128 &other)
    : LaBcEnc(other),
      partialBlock(other.partialBlock),
      pending(other.pending),
      H(other.H),
      tag(other.tag),
      counterBlock(other.counterBlock),
      ghash(static_cast<LaGhash128 *>(other.ghash->clone())),
      dataOctets(other.dataOctets) {}

LaGcm128::~LaGcm128() { delete ghash; }

LaSymEnc *LaGcm128::clone() const { return LA_NEW_OBJECT(LaGcm128, *this); }

void LaGcm128::init(int direction, const LaOctet *iv, unsigned int ivOctets) {
    // The local block, the counter and the tag are all 16 octets, so a cipher with 8-octet blocks
    // cannot be used.
    if (cipher->getBlockOctets() != BLOCK)
        LA_THROW(LaArgumentRangeException, "Wrong block size or uninitiated block cipher.",
                 "LaGcm128::step(const LaOctet *input, unsigned int inputOctets, LaOctet *output)");
    // J0 of an empty IV is 0, so E_K(J0) would be H itself.
    if (ivOctets == 0)
        LA_THROW(LaArgumentRangeException, "An IV of 0 octets is not allowed.",
                 "LaGcm128::init(int direction, const LaOctet *iv, unsigned int ivOctets)");

    LaOctet h[BLOCK] = {};
    // The hash key H is the encryption of the zero block; the result is read back from h itself.
    cipher->encryptBlock(h, nullptr);
    // The table is rebuilt only for a new key.
    if (!laConstTimeEqual(h, H.getBuffer(), BLOCK)) {
        std::memcpy(H.getBuffer(), h, BLOCK);
        ghash->setKey(h);
    }
    laSecureZero(h, BLOCK);

    LaOctet *counter = counterBlock.getBuffer();
    if (ivOctets == STANDARD_IV_OCTETS) {
        // A 12-octet IV is used directly: J0 is the IV followed by the 32-bit counter value 1.
        std::memcpy(counter, iv, STANDARD_IV_OCTETS);
        counter[12] = 0;
        counter[13] = 0;
        counter[14] = 0;
        counter[15] = 1;
    } else {
        // An IV of another length is hashed down to 16 octets. This needs the table for the
        // current H, so it must come after the key comparison above.
        ghash->hash(iv, ivOctets);
        std::memcpy(counter, ghash->getHashPtr(), BLOCK);
    }
    // Tag := E_K(J0); the counter then names the first keystream block, inc32(J0).
    cipher->encryptBlock(counter, tag.getBuffer());
    // Only the last four octets count, with the carry moving left: 00 00 00 FF becomes 00 00 01
    // 00, and FF FF FF FF wraps to zero without touching octet 11.
    for (int i = BLOCK - 1; i >= 12; --i)
        if (++counter[i] != 0) break;
    // The IV may just have been hashed with the same object, so the message hash starts afresh.
    ghash->init();
    partialBlock.clear();
    pending = 0;
    dataOctets = 0;
    LaBcEnc::init(direction, iv, ivOctets);
}

void LaGcm128::stepAAD(const LaOctet *aad, unsigned int aadOctets) { ghash->stepAAD(aad, aadOctets); }

void LaGcm128::finishAAD() { ghash->finishAAD(); }

unsigned int LaGcm128::step(const LaOctet *input, unsigned int inputOctets, LaOctet *output) {
    if (!sessionStarted)
        LA_THROW(LaFsmException, "Session is not initiated.",
                 "LaGcm128::step(const LaOctet *input, unsigned int inputOctets, LaOctet *output)");
    if (overlaps(input, inputOctets, output))
        LA_THROW(LaBufferOverlapException, "Overlaped buffers.",
                 "LaGcm128::step(const LaOctet *input, unsigned int inputOctets, LaOctet *output)");
    // Subtracting from the limit avoids a sum that could wrap. Accepted lengths have passed this
    // test, so dataOctets stays within the limit and the difference is not negative.
    if (inputOctets > MAX_DATA_OCTETS - dataOctets)
        LA_THROW(LaArgumentRangeException, "Too much data under one IV: the limit is 2^32 - 2 blocks.",
                 "LaGcm128::step(const LaOctet *input, unsigned int inputOctets, LaOctet *output)");
    dataOctets += inputOctets;

    // In decryption every input octet goes to GHASH as it arrives; in
    // encryption every output octet as it is written.
    const bool decrypting = direction != 0;
    unsigned int written = 0;
    // Completes a block left by an earlier call. With 10 octets pending and 30 arriving, 6 fill
    // the block, 16 go through cryptBlocks and 8 are kept, so 32 are written.
    if (pending > 0) {
        const unsigned int take = std::min(BLOCK - pending, inputOctets);
        std::memcpy(partialBlock.getBuffer() + pending, input, take);
        if (decrypting) ghash->step(input, take);
        pending += take;
        input += take;
        inputOctets -= take;
        // The input ran out before the block was full, so output stays untouched.
        if (pending < BLOCK) return 0;
        cipher->_ctr32EncryptBlocks(counterBlock.getBuffer(), partialBlock.getBuffer(), output, 1);
        if (!decrypting) ghash->step(output, BLOCK);
        partialBlock.clear();
        pending = 0;
        output += BLOCK;
        written = BLOCK;
    }
    const unsigned int blocks = inputOctets / BLOCK;
    cryptBlocks(input, output, blocks);
    written += blocks * BLOCK;
    input += std::size_t{blocks} * BLOCK;
    inputOctets -= blocks * BLOCK;
    if (inputOctets > 0) {
        std::memcpy(partialBlock.getBuffer(), input, inputOctets);
        if (decrypting) ghash->step(input, inputOctets);
        pending = inputOctets;
    }
    return written;
}

void LaGcm128::cryptBlocks(const LaOctet *input, LaOctet *output, std::size_t blocks) {
    const bool encrypting = direction == 0;
    // The combined routine encrypts and hashes in one pass and works on the running GHASH value
    // directly, so only the block count remains to be reported. When it returns false, the loop
    // below does the work.
    if (blocks > 0 && ghash->takesStitchedBlocks() &&
        cipher->_gcmCryptBlocks(!encrypting, counterBlock.getBuffer(), ghash->getTable(), ghash->runningValue(),
                                input, output, blocks)) {
        ghash->countDataBlocks(blocks);
        return;
    }
    while (blocks > 0) {
        // A run of 300 blocks is split into 128, 128 and 44.
        const std::size_t n = std::min(blocks, CHUNK_BLOCKS);
        const auto octets = static_cast<unsigned int>(n * BLOCK);
        if (!encrypting) ghash->step(input, octets);
        cipher->_ctr32EncryptBlocks(counterBlock.getBuffer(), input, output, n);
        // GHASH covers the ciphertext in both directions; when encrypting, that exists only after
        // the counter step has written it.
        if (encrypting) ghash->step(output, octets);
        input += octets;
        output += octets;
        blocks -= n;
    }
}

unsigned int LaGcm128::finish(LaOctet *output) {
    if (!sessionStarted)
        LA_THROW(LaFsmException, "Session is not initiated.",
                 "LaGcm128::step(const LaOctet *input, unsigned int inputOctets, LaOctet *output)");
    // Ending the session first makes a second finish throw instead of XORing a GHASH value into
    // the tag again.
    sessionStarted = 0;
    const unsigned int last = pending;
    if (last > 0) {
        LaOctet *partial = partialBlock.getBuffer();
        // The full block is encrypted in place, but only the first `last` octets are message data
        // and reach output.
        cipher->_ctr32EncryptBlocks(counterBlock.getBuffer(), partial, partial, 1);
        std::memcpy(output, partial, last);
        partialBlock.clear();
        pending = 0;
        // When decrypting, step has already hashed these octets on arrival, so adding them here
        // would count them twice.
        if (direction == 0) ghash->step(output, last);
    }
    ghash->finish();
    const LaOctet *s = ghash->getHashPtr();
    LaOctet *t = tag.getBuffer();
    // The tag has held E_K(J0) since init, and this XOR turns it into the final value.
    for (unsigned int i = 0; i < BLOCK; ++i) t[i] ^= s[i];
    return last;
}

LaOctMem LaGcm128::getTag() const { return tag; }

bool LaGcm128::verifyTag(const LaOctet *expected, unsigned int tagOctets) const {
    // Only a full 16-octet tag can match; for another length the result is false and expected is
    // not read.
    return tagOctets == BLOCK && laConstTimeEqual(expected, tag.getBuffer(), BLOCK);
}

unsigned int LaGcm128::getBlockOctets() const { return BLOCK; }

unsigned int LaGcm128::getIvOctets() const { return BLOCK; }

unsigned int LaGcm128::getId() const { return 7; }

const char *LaGcm128::getName() const { return "GCM-128"; }

// A null pointer here means that this mode reports no object identifier.
const std::uint32_t *LaGcm128::getOidArcs() const { return nullptr; }

const LaOctet *LaGcm128::getOidDer() const { return nullptr; }
