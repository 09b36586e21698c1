/*
 * Turns a block cipher into an octet stream: init cuts the seed into V and the key, and fillOctets
 * drains a half-block buffer that generate refills. V and vCheck start equal; per refill V moves
 * one encryption and vCheck two, so finding them equal means the sequence repeats. setCipher and
 * init drop buffered octets, whereas reinit changes only the chaining state, so octets already
 * made still come out first.
 */
#include "larbg/larbgofb.h"

#include <algorithm>
#include <cstring>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/labadkeylength.h"
#include "lasym/labc.h"

namespace {

// A new cipher; no object is an allocation failure.
std::unique_ptr<LaBc> createCipher(unsigned int id) {
    std::unique_ptr<LaBc> cipher(laBcCreateObject(id));
    if (!cipher) LA_THROW_MEM(0);
    return cipher;
}

}  // namespace

// cipher is declared before out, so it exists when out asks for the block size.
LaRbgOfb::LaRbgOfb() : cipher(createCipher(LA_BC_AES)), out(cipher->getBlockOctets()) {}

// The cipher wipes its key; v, vCheck and out wipe themselves.
LaRbgOfb::~LaRbgOfb() = default;

void LaRbgOfb::setCipher(unsigned int id) {
    cipher = createCipher(id);
    out.setLength(cipher->getBlockOctets());
    available = 0;
    taken = 0;
    initialised = false;
}

unsigned int LaRbgOfb::getMinSeedOctets() const {
    return cipher->getMinKeyOctets() + cipher->getBlockOctets();
}

unsigned int LaRbgOfb::getMaxSeedOctets() const {
    return cipher->getBlockOctets() + cipher->getMaxKeyOctets();
}

unsigned int LaRbgOfb::getStepSeedOctets() const {
    return cipher->getStepKeyOctets();
}

const char *LaRbgOfb::getName() const {
    return "OFB";
}

void LaRbgOfb::init(const LaOctet *seed, unsigned int seedLen) {
    // Cleared first, so a throw below, also from setKey, leaves the generator refusing to run.
    initialised = false;
    const unsigned int b = cipher->getBlockOctets();
    if (seedLen < b) {
        LA_THROW_BAD_KEY_LENGTH_REASON("Zbyt krotkie ziarno.", seedLen, getMinSeedOctets(), getMaxSeedOctets(),
                                       getStepSeedOctets(), "LaRbgOfb::init");
    }
    // With AES, 60 seed octets give min(44, 32) = 32 key octets. A key that is too short is left
    // for setKey to refuse.
    const unsigned int keyOctets = std::min(seedLen - b, cipher->getMaxKeyOctets());
    cipher->setKey(seed + b, keyOctets, LA_EXPAND_ENCRYPT);
    v.setLength(b);
    std::memcpy(v.getBuffer(), seed, b);
    vCheck = v;
    available = 0;
    taken = 0;
    initialised = true;
}

void LaRbgOfb::reinit(const LaOctet *seed, unsigned int seedLen) {
    if (!initialised) LA_THROW(LaRbgNotInitialisedException, "Niezainicjowane RBG.", "LaRbgOfb::reinit");
    const unsigned int n = std::min(seedLen, v.getLength());
    LaOctet *chain = v.getBuffer();
    bool material = false;
    for (unsigned int i = 0; i < n; ++i) {
        chain[i] ^= seed[i];
        material |= seed[i] != 0;
    }
    // Changed V starts a new sequence, so the check copy restarts from it; all-zero material keeps
    // the cycle search going.
    if (material) vCheck = v;
}

void LaRbgOfb::uninit() {
    initialised = false;
}

void LaRbgOfb::generate() {
    const unsigned int b = v.getLength();
    cipher->encryptBlock(v.getBuffer(), nullptr);
    cipher->encryptBlock(vCheck.getBuffer(), nullptr);
    cipher->encryptBlock(vCheck.getBuffer(), nullptr);
    // Throwing before out is filled keeps available at 0, so the next request steps again.
    if (laConstTimeEqual(v.getBuffer(), vCheck.getBuffer(), b)) {
        LA_THROW(LaRbgCycleException, "Wykryto cykl RBG.", "LaRbgOfb::generate");
    }
    std::memcpy(out.getBuffer(), v.getBuffer(), b / 2);
    available = b / 2;
    taken = 0;
}

void LaRbgOfb::fillOctets(LaOctet *dst, unsigned int dstLen) {
    if (!initialised) LA_THROW(LaRbgNotInitialisedException, "Niezainicjowane RBG.", "LaRbgOfb::fillOctets");
    while (dstLen > 0) {
        if (available == 0) generate();
        const unsigned int n = std::min(available, dstLen);
        std::memcpy(dst, out.getBuffer() + taken, n);
        dst += n;
        dstLen -= n;
        available -= n;
        taken += n;
    }
}
