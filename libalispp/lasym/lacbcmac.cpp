/*
 * Computes a MAC by running the message through CBC encryption and keeping just the last chaining
 * block. init or init(messageOctets) opens a session, step XORs each whole block into `chain` and
 * encrypts it, and finish pads the remainder and copies the chain into the MAC value. Between
 * calls `pending` and `free` describe the partly filled `block` and add up to blockOctets. The
 * checks and the closing work sit in helpers that take their error texts as arguments, so that
 * other MACs can reuse them.
 */
#include "lasym/lacbcmac.h"

#include <algorithm>
#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "lasym/labc.h"

namespace {

constexpr std::uint32_t CBC_MAC_OID_ARCS[] = {6, 1, 0, 9797, 1, 3, 1};
constexpr LaOctet CBC_MAC_OID_DER[] = {0x06, 0x06, 0x28, 0xCC, 0x45, 0x01, 0x03, 0x01};

}  // namespace

bool LaCbcMac::hasKey(LaBc &cipher) {
    return cipher.isKeySet();
}

LaCbcMac::LaCbcMac(int cipherId, int padding)
    : LaBcMac(cipherId, padding), chain(blockOctets), block(blockOctets), free(blockOctets) {
    chain.clear();
    block.clear();
    macValue().setLength(blockOctets);
    macValue().clear();
}

// The buffers and counts are copied, but the session is not: the LaBcMac copy starts from a fresh
// LaMac, so the clone needs init before step. Its MAC value is sized and zeroed rather than
// copied.
LaCbcMac::LaCbcMac(const LaCbcMac &other)
    : LaBcMac(other), chain(other.chain), block(other.block), pending(other.pending), free(other.free) {
    macValue().setLength(blockOctets);
    macValue().clear();
}

LaCbcMac *LaCbcMac::clone() const {
    return LA_NEW_OBJECT(LaCbcMac, *this);
}

void LaCbcMac::installCipher(int cipherId) {
    // The cipher is created first, so an unknown identifier throws while the buffers and the old
    // cipher are still untouched.
    std::unique_ptr<LaBc> fresh(laBcCreateObject(cipherId));
    const unsigned int octets = fresh->getBlockOctets();
    chain.setLength(octets);
    block.setLength(octets);
    macValue().setLength(octets);
    chain.clear();
    block.clear();
    macValue().clear();
    cipher = std::move(fresh);
    blockOctets = octets;
    pending = 0;
    free = octets;
}

void LaCbcMac::setKey(const LaOctet *key, unsigned int keyOctets) {
    // If the cipher throws on the key, the two lines below do not run and an open session goes on.
    cipher->setKey(key, keyOctets, LA_EXPAND_BOTH);
    processing = false;
    ready = false;
}

bool LaCbcMac::isKeySet() const {
    return hasKey(*cipher);
}

// `block` is not cleared, because with `pending` at 0 its old octets are overwritten before they
// are used.
void LaCbcMac::resetSession() {
    chain.clear();
    pending = 0;
    free = blockOctets;
    emptyMessage = true;
    ready = false;
    processing = true;
}

void LaCbcMac::openSession(const SessionTexts &texts) {
    if (!isKeySet()) texts.noKey.raise();
    if (padding == LA_MAC_PAD_LENGTH_MSG_ZERO) texts.lengthPadding.raise();
    resetSession();
}

void LaCbcMac::openLengthSession(unsigned int messageOctets, const LengthSessionTexts &texts) {
    if (!isKeySet()) texts.noKey.raise();
    if (padding != LA_MAC_PAD_LENGTH_MSG_ZERO) texts.otherPadding.raise();
    // The length in bits, kept in 64 bits so that no message length wraps.
    std::uint64_t bits = std::uint64_t(messageOctets) * 8;
    unsigned int lengthOctets = 0;
    // Counts the octets needed for the bit length: 300 octets are 2400 bits, 0x0960, so the count
    // is 2. An empty message gives 0 and its length block stays all zeros.
    for (std::uint64_t rest = bits; rest != 0; rest >>= 8) ++lengthOctets;
    if (lengthOctets > blockOctets) texts.lengthTooLong.raise();
    resetSession();
    LaOctet *lengthBlock = block.getBuffer();
    std::memset(lengthBlock, 0, blockOctets);
    // Written backwards from the end of the block, which makes the number big-endian: 0x0960 puts
    // 0x60 in the last octet and 0x09 before it.
    for (unsigned int i = blockOctets; bits != 0; bits >>= 8) lengthBlock[--i] = LaOctet(bits);
    // Encrypting straight into the chain equals absorbing the block, since XOR with a zero chain
    // changes nothing. `pending` stays 0, so `block` is free for message data, and emptyMessage
    // stays true because the length is not message data.
    cipher->encryptBlock(lengthBlock, chain.getBuffer());
}

void LaCbcMac::init() {
    static constexpr SessionTexts texts{
        LA_SITE(LaNotInitException, "Nie wprowadzony klucz.", "LaCbcMac::init"),
        LA_SITE(LaFsmException,
                "Przy metodzie dopełnienia LA_MAC_PAD_LENGTH_MSG_ZERO należy użyć funkcji init z parametrem.",
                "LaCbcMac::init"),
    };
    openSession(texts);
}

void LaCbcMac::init(unsigned int messageOctets) {
    static constexpr LengthSessionTexts texts{
        LA_SITE(LaNotInitException, "Nie wprowadzony klucz.", "LaCbcMac::init"),
        LA_SITE(LaFsmException,
                "Przy dopełnieniu innym niż LA_MAC_PAD_LENGTH_MSG_ZERO należy korzystać z innej instancji "
                "funkcji init.",
                "LaCbcMac::init"),
        LA_SITE(LaArgumentRangeException, "Za długa reprezentacja długości wiadomości.", "LaCbcMac::init"),
    };
    openLengthSession(messageOctets, texts);
}

void LaCbcMac::requireSession() const {
    if (!processing) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaCbcMac::step");
}

void LaCbcMac::absorb(const LaOctet *in) {
    LaOctet *c = chain.getBuffer();
    for (unsigned int i = 0; i < blockOctets; ++i) c[i] ^= in[i];
    cipher->encryptBlock(c, nullptr);
}

// With 16-octet blocks and 10 octets pending, a step of 30 takes 6 to fill the block, absorbs it,
// absorbs 16 more directly and leaves 8 pending. A complete block is not held back, so a message
// of whole blocks reaches finish with nothing pending.
void LaCbcMac::step(const LaOctet *data, unsigned int octets) {
    requireSession();
    if (octets == 0) return;
    emptyMessage = false;
    if (pending > 0) {
        const unsigned int n = std::min(free, octets);
        std::memcpy(block.getBuffer() + pending, data, n);
        pending += n;
        free -= n;
        data += n;
        octets -= n;
        // The input is used up at this point. Going on would reach the copy at the end, which
        // resets `pending` to 0 and loses the partial block.
        if (free > 0) return;
        absorb(block.getBuffer());
        pending = 0;
        free = blockOctets;
    }
    for (; octets >= blockOctets; data += blockOctets, octets -= blockOctets) absorb(data);
    std::memcpy(block.getBuffer(), data, octets);
    pending = octets;
    free = blockOctets - octets;
}

// The session stays open on return, so a caller can work further on the returned octets before
// completeMac. A partial block without padding is refused before anything changes, so its octets
// stay pending.
LaOctet *LaCbcMac::closeChain(const FinishTexts &texts) {
    if (!processing) texts.noSession.raise();
    if (padding == LA_MAC_PAD_NONE && pending > 0) texts.partialBlock.raise();
    const unsigned int n = laMacPad(padding, block.getBuffer(), blockOctets, pending, emptyMessage);
    // laMacPad returns the number of octets to process: a full block is absorbed, 0 means that the
    // chain is already final, and other lengths raise an error.
    if (n == blockOctets) {
        absorb(block.getBuffer());
    } else if (n != 0) {
        texts.badPadLength.raise();
    }
    LaOctet *mac = macValue().getBuffer();
    std::memcpy(mac, chain.getBuffer(), blockOctets);
    pending = 0;
    free = blockOctets;
    return mac;
}

void LaCbcMac::completeMac() {
    ready = true;
    processing = false;
}

void LaCbcMac::finish() {
    static constexpr FinishTexts texts{
        LA_SITE(LaFsmException, "Nie rozpoczęta sesja.", "LaCbcMac::finish"),
        LA_SITE(LaEncryptionDecryptionException,
                "Wybrano brak dopełnienia ale dane nie są wielokrotnością długości bloku.", "LaCbcMac::finish"),
        LA_SITE(LaInternalErrorException, "Nieprawidłowa długość dopełnienia.", "LaCbcMac::finish"),
    };
    closeChain(texts);
    completeMac();
}

unsigned int LaCbcMac::getId() const {
    return LA_MAC_CBC_MAC;
}

const char *LaCbcMac::getName() const {
    return "CBC-MAC";
}

// The MAC is the whole chaining block without truncation, so it has 16 octets with AES and 8 with
// DES.
unsigned int LaCbcMac::getMacOctets() const {
    return blockOctets;
}

unsigned int LaCbcMac::getMinKeyOctets() const {
    return cipher->getMinKeyOctets();
}

unsigned int LaCbcMac::getMaxKeyOctets() const {
    return cipher->getMaxKeyOctets();
}

unsigned int LaCbcMac::getStepKeyOctets() const {
    return cipher->getStepKeyOctets();
}

const std::uint32_t *LaCbcMac::getOidArcs() const {
    return CBC_MAC_OID_ARCS;
}

const LaOctet *LaCbcMac::getOidDer() const {
    return CBC_MAC_OID_DER;
}
