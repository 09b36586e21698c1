/*
 * Builds AES-CMAC on a CBC-MAC base class. setKey derives two subkeys from the encrypted zero
 * block, step passes the base only blocks known not to be the last, and finish masks the final
 * block with one subkey before the last chaining step. A key must be set before init, and init
 * must come before step and finish; the held block and its fill count carry over between steps.
 */
#include "lasym/aescmac.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/labadkeylength.h"
#include "lasym/labc.h"

namespace {

constexpr unsigned int BLOCK = LaAesCmac::AES_BLOCK;

// out = in doubled in GF(2^128): shift left one bit, and XOR 0x87 into the
// last octet when the bit shifted out was 1 (in constant time).
void doubleBlock(const LaOctet *in, LaOctet *out) {
    // Negating the top bit gives a mask of all zeros or all ones: for 0x80 followed by zeros, the
    // shift leaves nothing and the last octet becomes 0x87.
    const LaOctet reduce = LaOctet(-(in[0] >> 7) & 0x87);
    for (unsigned int i = 0; i + 1 < BLOCK; ++i) out[i] = LaOctet((in[i] << 1) | (in[i + 1] >> 7));
    out[BLOCK - 1] = LaOctet((in[BLOCK - 1] << 1) ^ reduce);
}

void xorInto(LaOctet *dst, const LaOctet *src) {
    for (unsigned int i = 0; i < BLOCK; ++i) dst[i] ^= src[i];
}

}  // namespace

// The base needs no padding mode, as its step gets whole blocks from here and finish pads the last
// one itself.
LaAesCmac::LaAesCmac() : LaCbcMac(LA_BC_AES, LA_MAC_PAD_NONE) {}

LaAesCmac::LaAesCmac(const LaAesCmac &other) : LaCbcMac(other), lastPending(other.lastPending) {
    std::memcpy(k1, other.k1, sizeof k1);
    std::memcpy(k2, other.k2, sizeof k2);
    std::memcpy(lastBlock, other.lastBlock, sizeof lastBlock);
}

LaAesCmac::~LaAesCmac() {
    laSecureZero(k1, sizeof k1);
    laSecureZero(k2, sizeof k2);
    laSecureZero(lastBlock, sizeof lastBlock);
}

LaAesCmac *LaAesCmac::clone() const {
    return LA_NEW_OBJECT(LaAesCmac, *this);
}

void LaAesCmac::installCipher(int cipherId) {
    if (cipherId != int(LA_BC_AES)) {
        LA_THROW(LaLibNotImplementedException, "AES-CMAC działa tylko z szyfrem AES.", "LaAesCmac::setCipher");
    }
    LaCbcMac::installCipher(cipherId);
    // The subkeys came from the key of the replaced cipher, so setKey has to derive them again.
    laSecureZero(k1, sizeof k1);
    laSecureZero(k2, sizeof k2);
}

void LaAesCmac::setKey(const LaOctet *key, unsigned int keyOctets) {
    if (keyOctets != 16 && keyOctets != 24 && keyOctets != 32) {
        LA_THROW_BAD_KEY_LENGTH_REASON("Długość klucza musi być równa 128, 192 lub 256 bitów.", keyOctets, 16, 32,
                                       8, "LaAesCmac::setKey");
    }
    std::unique_ptr<LaBc> aes(laBcCreateObject(LA_BC_AES));
    aes->setKey(key, keyOctets, LA_EXPAND_ENCRYPT);
    LaOctet l[BLOCK] = {};
    aes->encryptBlock(l, nullptr);
    cipher->setKey(key, keyOctets, LA_EXPAND_BOTH);
    doubleBlock(l, k1);
    doubleBlock(k1, k2);
    laSecureZero(l, sizeof l);
    // A session begun under the old key cannot go on; init must start a new one.
    processing = false;
    ready = false;
}

void LaAesCmac::init() {
    if (!isKeySet()) LA_THROW(LaNotInitException, "Nie wprowadzono klucza.", "LaAesCmac::init");
    resetSession();
    lastPending = 0;
}

void LaAesCmac::init(unsigned int messageOctets) {
    LaCbcMac::init(messageOctets);
    lastPending = 0;
}

void LaAesCmac::step(const LaOctet *data, unsigned int octets) {
    requireSession();
    if (octets == 0) return;
    emptyMessage = false;
    const unsigned int fill = std::min(BLOCK - lastPending, octets);
    std::memcpy(lastBlock + lastPending, data, fill);
    lastPending += fill;
    data += fill;
    octets -= fill;
    // A block that has just become full stays held, since it may turn out to be the last.
    if (octets == 0) return;
    // More data follows, so the held block is not the last one.
    LaCbcMac::step(lastBlock, BLOCK);
    // keep is 1 to 16, never 0, so finish has a block to mask. With 10 octets held and 30 given, 6
    // fill the block, 16 go to the base and 8 are kept.
    const unsigned int keep = octets % BLOCK == 0 ? BLOCK : octets % BLOCK;
    LaCbcMac::step(data, octets - keep);
    std::memcpy(lastBlock, data + octets - keep, keep);
    lastPending = keep;
}

void LaAesCmac::finish() {
    if (!processing) LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaAesCmac::finish");
    // An empty message also comes here, as 0x80 and fifteen zeros masked with k2. With 15 octets
    // held, only the 0x80 is added.
    if (lastPending < BLOCK) {
        lastBlock[lastPending] = 0x80;
        std::memset(lastBlock + lastPending + 1, 0, BLOCK - lastPending - 1);
        xorInto(lastBlock, k2);
    } else {
        xorInto(lastBlock, k1);
    }
    LaCbcMac::step(lastBlock, BLOCK);
    laSecureZero(lastBlock, sizeof lastBlock);
    std::memcpy(macValue().getBuffer(), chain.getBuffer(), BLOCK);
    pending = 0;
    free = BLOCK;
    completeMac();
}

unsigned int LaAesCmac::getId() const {
    return LA_MAC_AES_CMAC;
}

const char *LaAesCmac::getName() const {
    return "AES-CMAC";
}

unsigned int LaAesCmac::getMacOctets() const {
    return BLOCK;
}

unsigned int LaAesCmac::getMinKeyOctets() const {
    return 16;
}

unsigned int LaAesCmac::getMaxKeyOctets() const {
    return 32;
}

unsigned int LaAesCmac::getStepKeyOctets() const {
    return 8;
}
